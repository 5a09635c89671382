/*
 * On POSIX, the three locale variables decide, in their order of precedence.
 */
#include <cstdlib>

#include "app/start/user_language.h"

namespace fenmarrow {

Language UserLanguage() {
  return LanguageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

}  // namespace fenmarrow
