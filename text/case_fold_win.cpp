#include <windows.h>

#include <string>

#include "text/case_fold.h"

namespace fenmarrow {

std::u16string UpperCaseForNames(std::u16string_view text) {
  std::u16string upper(text);
  if (upper.empty()) return upper;
  // LCMAP_UPPERCASE maps unit for unit, so the length stays; the invariant
  // locale is the one the file system's comparison follows, whatever the
  // user's language. It fails only for arguments this call never passes
  // (ERROR_INVALID_PARAMETER, ERROR_INSUFFICIENT_BUFFER): then the portable
  // mapping, which agrees for every script users name folders in.
  const int length = static_cast<int>(upper.size());
  const int mapped =
      LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, reinterpret_cast<LPCWSTR>(text.data()),
                    length, reinterpret_cast<LPWSTR>(upper.data()), length, nullptr, nullptr, 0);
  if (mapped != length) {
    upper.assign(text);
    for (char16_t& unit : upper) unit = SimpleUpperCase(unit);
  }
  return upper;
}

}  // namespace fenmarrow
