#include <windows.h>

#include <string>

#include "fsquery/file_path.h"
#include "fsquery/win_path.h"

namespace fenmarrow {

std::optional<FilePath> MakeAbsolute(const FilePath& path) {
  const std::wstring given = Wide(path.value());
  if (given.empty()) return std::nullopt;
  // The size asked for includes the terminating zero, the length returned
  // does not; the current directory may change in between, hence the loop.
  std::wstring full(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD length =
        GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) break;
    if (length < full.size()) {
      full.resize(length);
      return FilePath(Native(full));
    }
    full.resize(length);
  }
  // Only a relative path needs the current directory.
  const bool full_already =
      (given.size() >= 3 && given[1] == L':' && (given[2] == L'\\' || given[2] == L'/')) ||
      given.rfind(L"\\\\", 0) == 0;
  if (full_already) return path;
  return std::nullopt;
}

}  // namespace fenmarrow
