#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/program_folder.h"

namespace fenmarrow {

const PathStyle kNativePathStyle = PathStyle::kWindows;

std::optional<std::u16string> ReadProgramPath() {
  // The path may be longer than MAX_PATH (long paths, \\?\ names): grow the
  // buffer until the path fits rather than take a truncated one.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
    if (length == 0) return std::nullopt;
    if (length < size) {
      return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), length);
    }
    if (buffer.size() >= 32768) return std::nullopt;  // beyond any Windows path
    buffer.resize(buffer.size() * 2);
  }
}

bool EnterFolder(std::u16string_view folder) {
  if (folder.empty()) return false;
  const std::wstring wide(folder.begin(), folder.end());
  return SetCurrentDirectoryW(wide.c_str()) != FALSE;
}

bool HasSubfolders(std::u16string_view folder) {
  if (folder.empty()) return false;
  std::wstring pattern(folder.begin(), folder.end());
  if (pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                   FindExSearchLimitToDirectories, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool any = false;
  do {
    const std::wstring_view name = found.cFileName;
    // The search limit is only a hint: the attribute decides.
    any = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
          (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && name != L"." &&
          name != L"..";
  } while (!any && FindNextFileW(search, &found));
  FindClose(search);
  return any;
}

}  // namespace fenmarrow
