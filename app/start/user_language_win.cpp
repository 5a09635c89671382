#include <windows.h>

#include "app/start/user_language.h"

namespace fenmarrow {

// GetUserDefaultUILanguage has no failure to report: it answers the
// system's UI language for a user who chose none.
Language UserLanguage() { return LanguageOfLangId(GetUserDefaultUILanguage()); }

}  // namespace fenmarrow
