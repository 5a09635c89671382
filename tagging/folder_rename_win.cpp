#include <windows.h>

#include <optional>
#include <string>

#include "fsquery/win_path.h"
#include "tagging/folder_rename.h"
#include "tagging/folder_rename_seam.h"

namespace fenmarrow {
namespace {

bool IsAllowedInName(wchar_t c) {
  return c >= 0x20 && std::wstring_view(L"<>:\"/\\|?*").find(c) == std::wstring_view::npos;
}

bool SameNameIgnoringCase(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// base + "\\" + name, without a second separator after a drive root.
std::wstring JoinPath(const std::wstring& base, const std::wstring& name) {
  return base.back() == L'\\' || base.back() == L'/' ? base + name : base + L'\\' + name;
}

RenameResult FromLastError(DWORD error) {
  switch (error) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return RenameResult::kTargetExists;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return RenameResult::kSourceMissing;
    case ERROR_WRITE_PROTECT:
      return RenameResult::kAccessDenied;
    // A folder with a file held open without delete sharing refuses to move
    // with access denied, not only with a sharing violation: all three are
    // what a brief lock looks like, and are worth another try.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return RenameResult::kInUse;
    case ERROR_FILENAME_EXCED_RANGE:
      return RenameResult::kNameTooLong;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return RenameResult::kNameInvalid;
    default:
      return RenameResult::kFailed;
  }
}

}  // namespace

// MAX_PATH: the longest path, terminator included, that the ANSI and
// classic wide calls of most programs (Explorer among them) accept.
const std::size_t kShortPathLimit = MAX_PATH;

// MoveFileExW without MOVEFILE_REPLACE_EXISTING is the only way here, and
// the check before it runs always.
void SimulateRenameWithoutNoReplace(bool) {}

RenameResult RenameFolder(const FilePath& base_folder, NativeStringView old_name,
                          NativeStringView new_name) {
  const std::wstring base = Wide(base_folder.value());
  const std::wstring from = Wide(old_name);
  const std::wstring to = Wide(new_name);
  if (base.empty() || from.empty()) return RenameResult::kSourceMissing;
  if (to.size() > 255) return RenameResult::kNameTooLong;
  for (wchar_t c : to) {
    if (!IsAllowedInName(c)) return RenameResult::kNameInvalid;
  }
  if (to.empty() || to.back() == L'.' || to.back() == L' ') return RenameResult::kNameInvalid;

  // The extended-length form: no 260-character limit, and no silent loss of
  // a trailing dot or space from an old name.
  const std::wstring source = LongPath(JoinPath(base, from));
  const std::wstring target = LongPath(JoinPath(base, to));
  const DWORD attributes = GetFileAttributesW(source.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FromLastError(GetLastError());
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return RenameResult::kSourceMissing;
  if (from == to) return RenameResult::kRenamed;
  // Windows refuses an existing target by itself, but Wine replaces an empty
  // folder, so look first. A name that differs only in letter case is the
  // folder itself on a case-insensitive volume.
  if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES &&
      !SameNameIgnoringCase(from, to)) {
    return RenameResult::kTargetExists;
  }
  if (MoveFileExW(source.c_str(), target.c_str(), 0)) return RenameResult::kRenamed;
  return FromLastError(GetLastError());
}

}  // namespace fenmarrow
