#include "app/qt/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace fenmarrow {

bool LoadQtTranslations(QCoreApplication& application, const QLocale& locale) {
  // Owned by the application, which uses it for as long as it lives.
  auto* translator = new QTranslator(&application);
  // qtbase_zh_CN.qm holds the texts of the widgets and dialogs.
  if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace fenmarrow
