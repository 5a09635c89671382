// Qt's own texts (a box's buttons, the folder chooser) in the user's
// language, from the translations Qt ships (Debian: qt6-translations-l10n).
// Linux program only.
#pragma once

class QCoreApplication;
class QLocale;

namespace fenmarrow {

// Loads Qt's translations for `locale` into `application`; false when Qt
// has none for it (an English locale) or they are not installed, and Qt
// then speaks English. (app, zh_CN) → true, and a box's OK reads "确定".
bool LoadQtTranslations(QCoreApplication& application, const QLocale& locale);

}  // namespace fenmarrow
