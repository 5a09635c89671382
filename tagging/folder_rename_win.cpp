#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>

#include "fsquery/call_faults.h"
#include "fsquery/win_path.h"
#include "tagging/folder_rename.h"
#include "tagging/folder_rename_seam.h"
#include "text/scoped_handle.h"

namespace fenmarrow {
namespace {

bool IsAllowedInName(wchar_t c) {
  return c >= 0x20 && std::wstring_view(L"<>:\"/\\|?*").find(c) == std::wstring_view::npos;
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
    case ERROR_ACCESS_DENIED:
      return RenameResult::kAccessDenied;
    case ERROR_WRITE_PROTECT:
      return RenameResult::kWriteProtected;
    // What a brief lock looks like, worth another try. (Access denied may be
    // one too: see TellDeniedRename.)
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

// MoveFileExW, or the failure a test injected in its place.
BOOL MoveFolder(const std::wstring& source, const std::wstring& target) {
  if (const std::uint32_t injected = TakeCallFailure(FaultyCall::kMoveFileEx)) {
    SetLastError(injected);
    return FALSE;
  }
  return MoveFileExW(source.c_str(), target.c_str(), 0);
}

// Opens the folder `path` for `access`, with full sharing so that no
// program holding it is disturbed; INVALID_HANDLE_VALUE and the error when
// it cannot. A test may inject the failure.
HANDLE OpenFolder(const std::wstring& path, DWORD access) {
  if (const std::uint32_t injected = TakeCallFailure(FaultyCall::kCreateFile)) {
    SetLastError(injected);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The folder that holds `path` (a \\?\ path, as LongPath makes it) as
// CreateFileW opens it: \\?\C: alone would be the volume, and \\?\UNC\srv\share
// is the share's root only with its backslash; any other folder goes
// without. L"\\\\?\\C:\\sets\\Summer" → L"\\\\?\\C:\\sets";
// L"\\\\?\\S:\\Summer" → L"\\\\?\\S:\\".
std::wstring ParentFolder(const std::wstring& path) {
  std::wstring parent = path.substr(0, path.find_last_of(L'\\'));
  constexpr std::wstring_view kUnc = L"\\\\?\\UNC\\";
  const bool drive_root = parent.size() == 6 && parent[5] == L':';
  const bool share_root = parent.rfind(kUnc, 0) == 0 &&
                          std::count(parent.begin() + kUnc.size(), parent.end(), L'\\') == 1;
  if (drive_root || share_root) parent += L'\\';
  return parent;
}

// Whether an open refused with `error` tells a refusal that stays.
std::optional<RenameResult> LastingRefusal(DWORD error) {
  if (error == ERROR_ACCESS_DENIED) return RenameResult::kAccessDenied;
  if (error == ERROR_WRITE_PROTECT) return RenameResult::kWriteProtected;
  return std::nullopt;
}

// The rename was denied. That is how Windows answers both a folder with a
// file held open inside it, which goes in a moment, and a refusal that stays:
// Controlled Folder Access guarding Pictures, a security suite, a deny rule,
// a share that lets no one add a folder. A rename needs DELETE on the folder
// and the right to add a subfolder to the folder that holds it; opening
// each for that right tells them apart. Both allowed, the folder may move
// and something inside holds it (kInUse, worth waiting for); either denied,
// the rename never will be (reported at once). Any other failure of an open
// (a sharing violation: another program has the folder open; a folder gone
// meanwhile) is taken for a lock, and the next try looks again.
RenameResult TellDeniedRename(const std::wstring& source) {
  {
    const ScopedHandle folder(OpenFolder(source, DELETE));
    if (!folder.is_valid()) return LastingRefusal(GetLastError()).value_or(RenameResult::kInUse);
  }
  const ScopedHandle parent(OpenFolder(ParentFolder(source), FILE_ADD_SUBDIRECTORY));
  if (!parent.is_valid()) return LastingRefusal(GetLastError()).value_or(RenameResult::kInUse);
  return RenameResult::kInUse;
}

// Why MoveFileExW failed with `error`, the source having been found just
// before.
RenameResult WhyMoveFailed(DWORD error, const std::wstring& source) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
      return TellDeniedRename(source);
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      // Either the folder went meanwhile, or the new path is one the volume
      // cannot hold: a share with a shorter limit on names answers so.
      return GetFileAttributesW(source.c_str()) == INVALID_FILE_ATTRIBUTES
                 ? RenameResult::kSourceMissing
                 : RenameResult::kNewNameRefused;
    default:
      return FromLastError(error);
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
      NameKey(old_name) != NameKey(new_name)) {
    return RenameResult::kTargetExists;
  }
  if (MoveFolder(source, target)) return RenameResult::kRenamed;
  return WhyMoveFailed(GetLastError(), source);
}

}  // namespace fenmarrow
