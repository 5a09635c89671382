#include <cstdlib>
#include <string>

#include "app/window/box_log.h"

namespace fenmarrow {

std::optional<std::filesystem::path> PathInEnvironment(const char* name) {
  // The wide environment: a path in the ANSI one loses what its code page
  // lacks.
  const std::wstring wide_name(name, name + std::char_traits<char>::length(name));
  const wchar_t* value = _wgetenv(wide_name.c_str());
  if (value == nullptr || *value == L'\0') return std::nullopt;
  return std::filesystem::path(value);
}

}  // namespace fenmarrow
