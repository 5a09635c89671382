#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>

#include "fsquery/call_faults.h"
#include "fsquery/path_key.h"
#include "fsquery/win_path.h"
#include "tagging/folder_rename.h"
#include "tagging/folder_rename_seam.h"
#include "text/scoped_handle.h"

namespace fenmarrow {
namespace {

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

// GetFileAttributesW, counted, or the failure a test injected in its place.
DWORD AttributesOf(const std::wstring& path) {
  if (const std::uint32_t injected = TakeCallFailure(FaultyCall::kGetFileAttributes)) {
    SetLastError(injected);
    return INVALID_FILE_ATTRIBUTES;
  }
  return GetFileAttributesW(path.c_str());
}

// The name that the entry `name` of `folder` has on disk, in its own letter
// case; nullopt when the system cannot tell. The folder is listed whole:
// asked for one name, Wine answers with the name as asked.
std::optional<std::wstring> NameOnDisk(const std::wstring& folder, NativeStringView name) {
  WIN32_FIND_DATAW found;
  if (const std::uint32_t injected = TakeCallFailure(FaultyCall::kFindFirstFile)) {
    SetLastError(injected);
    return std::nullopt;
  }
  const HANDLE search = FindFirstFileExW(JoinPath(folder, L"*").c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  const NativeString key = NameKey(name);
  std::optional<std::wstring> on_disk;
  do {
    const std::wstring listed = found.cFileName;
    if (NameKey(NativeString(listed.begin(), listed.end())) == key) {
      on_disk = listed;
      break;
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return on_disk;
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
// CreateFileW opens it: a drive's or a share's root keeps its backslash,
// without which \\?\C: would be the volume itself.
// L"\\\\?\\C:\\sets\\Summer" → L"\\\\?\\C:\\sets"; L"\\\\?\\S:\\Summer" → L"\\\\?\\S:\\".
std::wstring ParentFolder(const std::wstring& path) {
  const std::u16string parent =
      DirNameOf(std::u16string(path.begin(), path.end()), PathStyle::kWindows);
  return std::wstring(parent.begin(), parent.end());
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
      return AttributesOf(source) == INVALID_FILE_ATTRIBUTES ? RenameResult::kSourceMissing
                                                             : RenameResult::kNewNameRefused;
    default:
      return FromLastError(error);
  }
}

}  // namespace

// MAX_PATH: the longest path, terminator included, that the ANSI and
// classic wide calls of most programs (Explorer among them) accept.
const bool kRenamesInAFolderGoOneAtATime = false;
const std::size_t kShortPathLimit = MAX_PATH;

// MoveFileExW without MOVEFILE_REPLACE_EXISTING is the only way here, and
// the check before it runs always.
void SimulateRenameWithoutNoReplace(bool) {}

namespace {

// Whether the program runs under Wine, whose host file system takes names
// of at most 255 UTF-8 bytes, whatever the volume reports.
bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The root of the volume that holds `folder` ("C:\", "\\srv\share\",
// a mount point's folder); "" when the system cannot tell.
std::wstring VolumeRootOf(const std::wstring& folder) {
  std::wstring root(folder.size() + 2, L'\0');
  if (!GetVolumePathNameW(folder.c_str(), root.data(), static_cast<DWORD>(root.size()))) {
    return L"";
  }
  root.resize(wcslen(root.c_str()));
  return root;
}

// Whether the two paths name one entry: the same volume and file id where
// the volume vouches for its ids, else the same final path. A volume that
// answers every id with zero would otherwise make any two folders one.
bool SameEntry(const std::wstring& a, const std::wstring& b) {
  const auto open = [](const std::wstring& path) {
    CountCall(FaultyCall::kCreateFile);
    return ScopedHandle(
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  };
  const ScopedHandle first = open(a);
  const ScopedHandle second = open(b);
  if (!first.is_valid() || !second.is_valid()) return false;
  const FolderIdentity one = IdentityOfHandle(first.get());
  const FolderIdentity two = IdentityOfHandle(second.get());
  if (one.known && two.known) return one == two;
  // The final path is normalized to the case on disk, so two spellings of
  // one folder give one text and two folders two.
  const std::wstring first_path = FinalPathOfHandle(first.get());
  return !first_path.empty() && first_path == FinalPathOfHandle(second.get());
}

// kSourceMissing, or what the system answered, when `source` is no folder
// now: MoveFileExW would rename a file that took a set's name as readily.
std::optional<RenameResult> NoFolderAt(const std::wstring& source) {
  const DWORD attributes = AttributesOf(source);
  if (attributes == INVALID_FILE_ATTRIBUTES) return FromLastError(GetLastError());
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return RenameResult::kSourceMissing;
  return std::nullopt;
}

// Whether another entry than the folder `source` holds `target`.
bool TargetTaken(const std::wstring& source, const std::wstring& target) {
  return AttributesOf(target) != INVALID_FILE_ATTRIBUTES && !SameEntry(source, target);
}

// Whether MoveFileExW without MOVEFILE_REPLACE_EXISTING replaces an empty
// folder under the new name, tried once in a folder of the probe's own in
// the temporary folder, never in a library. Anything that keeps the probe
// from being made answers yes, so that the renames look first.
bool MoveReplacesEmptyFolder() {
  std::wstring temp(MAX_PATH + 1, L'\0');
  const DWORD length = GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());
  if (length == 0 || length >= temp.size()) return true;
  temp.resize(length);
  const std::wstring probe =
      JoinPath(temp, L"fenmarrow-rename-probe-" + std::to_wstring(GetCurrentProcessId()));
  const std::wstring from = probe + L"\\a";
  const std::wstring to = probe + L"\\b";
  if (!CreateDirectoryW(probe.c_str(), nullptr)) return true;
  bool replaces = true;
  if (CreateDirectoryW(from.c_str(), nullptr) && CreateDirectoryW(to.c_str(), nullptr)) {
    replaces = MoveFileExW(from.c_str(), to.c_str(), 0) != FALSE;
  }
  RemoveDirectoryW(from.c_str());
  RemoveDirectoryW(to.c_str());
  RemoveDirectoryW(probe.c_str());
  return replaces;
}

// Whether a rename must look at its new name itself. MoveFileExW without
// MOVEFILE_REPLACE_EXISTING refuses an existing entry on Windows, as
// documented. Wine checks on its host's file system and then renames
// there; Wine 8 refuses too, but a Wine that replaced an empty folder
// would need the look, so Wine is asked once, by the probe.
bool TargetNeedsLook() {
  static const bool needs = UnderWine() && MoveReplacesEmptyFolder();
  return needs;
}

// The refusal of renaming `source` (a full path) to `target`, before it is
// tried; `to` is the new name alone.
std::optional<RenameResult> RefusedAt(const std::wstring& source, const std::wstring& target,
                                      NativeStringView to, const NameLimits& limits,
                                      NameOrigin origin) {
  if (const std::optional<RenameResult> refused = NameRefused(to, limits, origin)) return refused;
  if (const std::optional<RenameResult> gone = NoFolderAt(source)) return gone;
  if (source == target) return std::nullopt;
  // Windows refuses an existing target by itself; looking is for the dry
  // run, which renames nothing, and for Wine (TargetNeedsLook). On a
  // volume that ignores letter case the folder itself holds a name that
  // differs only in case.
  if (TargetTaken(source, target)) return RenameResult::kTargetExists;
  return std::nullopt;
}

}  // namespace

bool RenameLooksAtNewNameFirst() { return TargetNeedsLook(); }

NameLimits NameLimitsOf(const FilePath& folder, std::span<const NativeString>) {
  return NameLimitsOf(folder);
}

NameLimits NameLimitsOf(const FilePath& folder) {
  NameLimits limits;
  limits.units = 255;
  limits.ignores_case = true;
  const std::wstring root = VolumeRootOf(Wide(folder.value()));
  DWORD most = 0;
  if (!root.empty() &&
      GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, &most, nullptr, nullptr, 0) &&
      most > 0 && most < limits.units) {
    limits.units = most;
  }
  // Most NAS boxes keep their names on Linux, 255 bytes each: a name of 100
  // Chinese characters is 100 units here but 300 bytes there. Asked of the
  // server, such a rename fails in ways a client reads as a dropped share.
  const std::u16string plain =
      WithoutLongPathPrefix(std::u16string(root.begin(), root.end()), PathStyle::kWindows);
  const bool remote = plain.rfind(u"\\\\", 0) == 0 ||
                      (!root.empty() && GetDriveTypeW(root.c_str()) == DRIVE_REMOTE);
  if (remote || UnderWine()) limits.utf8_bytes = 255;
  return limits;
}

std::optional<RenameResult> RefusedBeforeTrying(const FilePath& base_folder,
                                                NativeStringView old_name,
                                                NativeStringView new_name, const NameLimits& limits,
                                                NameOrigin origin) {
  const std::wstring base = Wide(base_folder.value());
  if (base.empty() || old_name.empty()) return RenameResult::kSourceMissing;
  return RefusedAt(LongPath(JoinPath(base, Wide(old_name))),
                   LongPath(JoinPath(base, Wide(new_name))), new_name, limits, origin);
}

bool RenameHappened(const FilePath& base_folder, NativeStringView old_name,
                    NativeStringView new_name) {
  const std::wstring base = Wide(base_folder.value());
  if (base.empty()) return false;
  const std::wstring source = LongPath(JoinPath(base, Wide(old_name)));
  const std::wstring target = LongPath(JoinPath(base, Wide(new_name)));
  const DWORD attributes = AttributesOf(target);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return false;
  }
  if (AttributesOf(source) != INVALID_FILE_ATTRIBUTES) {
    return SameEntry(source, target);  // one folder under two spellings of case
  }
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

RenameResult RenameFolder(const FilePath& base_folder, NativeStringView old_name,
                          NativeStringView new_name, const NameLimits& limits, NameOrigin origin,
                          std::optional<SeenInListing> seen) {
  const std::wstring base = Wide(base_folder.value());
  if (base.empty() || old_name.empty()) return RenameResult::kSourceMissing;
  // The extended-length form: no 260-character limit, and no silent loss of
  // a trailing dot or space from an old name.
  const std::wstring source = LongPath(JoinPath(base, Wide(old_name)));
  const std::wstring target = LongPath(JoinPath(base, Wide(new_name)));
  if (!seen || source == target) {
    if (const std::optional<RenameResult> refused =
            RefusedAt(source, target, new_name, limits, origin)) {
      return *refused;
    }
  } else {
    // One look, at the old name: a set replaced by a file since the listing
    // must not have the file renamed. MoveFileExW refuses what holds the
    // new name; only under Wine is it looked at first. A new name that
    // differs in letter case alone is the folder itself here.
    if (const std::optional<RenameResult> refused = NameRefused(new_name, limits, origin)) {
      return *refused;
    }
    if (const std::optional<RenameResult> gone = NoFolderAt(source)) return *gone;
    if (TargetNeedsLook() && NameKey(old_name) != NameKey(new_name) &&
        TargetTaken(source, target)) {
      return RenameResult::kTargetExists;
    }
  }
  if (old_name == new_name) return RenameResult::kRenamed;
  if (!MoveFolder(source, target)) return WhyMoveFailed(GetLastError(), source);
  // FAT and exFAT (on Windows 10, as reported) and Wine answer success to a
  // change of letter case alone and keep the old case.
  if (NameKey(old_name) == NameKey(new_name) &&
      NameOnDisk(LongPath(base), new_name).value_or(Wide(new_name)) != Wide(new_name)) {
    return RenameResult::kCaseUnchanged;
  }
  return RenameResult::kRenamed;
}

}  // namespace fenmarrow
