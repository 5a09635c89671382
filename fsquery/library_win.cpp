#include <windows.h>

#include <array>
#include <atomic>
#include <string>

#include "fsquery/call_faults.h"
#include "fsquery/library.h"
#include "fsquery/path_key.h"
#include "fsquery/win_path.h"
#include "text/scoped_handle.h"

namespace fenmarrow {
namespace {

std::atomic<std::int64_t> resolutions{0};

// The folder, opened only to ask what it is: no right beyond its
// attributes, every kind of sharing, so that no program holding it is
// disturbed. A junction or a link is followed, as the pass follows it.
HANDLE OpenToAsk(const std::wstring& folder) {
  return CreateFileW(LongPath(folder).c_str(), FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

// The 128-bit file id with its 64-bit volume serial where the system has
// them (Windows 8 and later; ReFS needs them), else the 32-bit serial and
// the 64-bit index, judged by what the volume is: FILE_ID_INFO says "If the
// file system does not support 128-bit identifiers, FileId is 0", and a
// WinFsp mount answers zero for the older pair too.
FolderIdentity IdentityOfHandle(void* handle) {
  const HANDLE folder = handle;
  std::uint64_t volume = 0;
  std::array<std::uint8_t, 16> file{};
  const bool zero_ids = TakeCallFailure(FaultyCall::kFileId) != 0;
  FILE_ID_INFO id = {};
  BY_HANDLE_FILE_INFORMATION basic = {};
  if (zero_ids) {
    // As such a mount answers: success, and nothing to tell folders apart.
  } else if (GetFileInformationByHandleEx(folder, FileIdInfo, &id, sizeof(id))) {
    volume = id.VolumeSerialNumber;
    for (int i = 0; i < 16; ++i) file[i] = id.FileId.Identifier[i];
  } else if (GetFileInformationByHandle(folder, &basic)) {
    volume = basic.dwVolumeSerialNumber;
    const std::uint64_t index =
        (static_cast<std::uint64_t>(basic.nFileIndexHigh) << 32) | basic.nFileIndexLow;
    for (int i = 0; i < 8; ++i) file[15 - i] = static_cast<std::uint8_t>(index >> (8 * i));
  } else {
    return {};
  }
  // The file system's name says whether its ids last (FAT's do not). Where
  // it cannot be asked, the ids are judged by themselves.
  wchar_t file_system[MAX_PATH + 1] = {};
  if (!GetVolumeInformationByHandleW(folder, nullptr, 0, nullptr, nullptr, nullptr, file_system,
                                     MAX_PATH + 1)) {
    file_system[0] = L'\0';
  }
  const std::wstring name(file_system);
  return IdentityFromIds(volume, file, std::u16string(name.begin(), name.end()));
}

// A volume with no drive letter answers ERROR_PATH_NOT_FOUND for a DOS name:
// its GUID name serves then.
std::wstring FinalPathOfHandle(void* handle) {
  const HANDLE folder = handle;
  for (const DWORD volume_name : {VOLUME_NAME_DOS, VOLUME_NAME_GUID}) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
      const DWORD length =
          GetFinalPathNameByHandleW(folder, buffer.data(), static_cast<DWORD>(buffer.size()),
                                    FILE_NAME_NORMALIZED | volume_name);
      if (length == 0) break;
      if (length < buffer.size()) {
        buffer.resize(length);
        const std::u16string plain = WithoutLongPathPrefix(
            std::u16string(buffer.begin(), buffer.end()), PathStyle::kWindows);
        return std::wstring(plain.begin(), plain.end());
      }
      buffer.resize(length);  // the size needed, terminator included
    }
  }
  return L"";
}

std::int64_t LibraryResolutions() { return resolutions.load(); }

FolderIdentity IdentityOf(const FilePath& folder) {
  if (folder.empty()) return {};
  const ScopedHandle handle(OpenToAsk(Wide(folder.value())));
  return handle.is_valid() ? IdentityOfHandle(handle.get()) : FolderIdentity{};
}

std::optional<Library> Library::Open(const FilePath& folder) {
  if (folder.empty()) return std::nullopt;
  // Every call that asks the system counts, whatever it answers.
  resolutions.fetch_add(1);
  const std::optional<FilePath> absolute = MakeAbsolute(folder);
  if (!absolute) return std::nullopt;
  const std::wstring path = Wide(absolute->value());
  const ScopedHandle handle(OpenToAsk(path));
  if (!handle.is_valid()) {
    // A folder that will not even show its attributes through a handle (a
    // deny rule on them, some shares) is still the folder the user named:
    // it is judged and locked by its path alone.
    const DWORD attributes = GetFileAttributesW(LongPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return std::nullopt;
    }
    return Library(*absolute, *absolute, FolderIdentity{});
  }
  BY_HANDLE_FILE_INFORMATION basic = {};
  if (GetFileInformationByHandle(handle.get(), &basic) &&
      !(basic.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return std::nullopt;
  }
  const std::wstring final_path = FinalPathOfHandle(handle.get());
  return Library(*absolute, final_path.empty() ? *absolute : FilePath(Native(final_path)),
                 IdentityOfHandle(handle.get()));
}

bool Library::Holds(const FilePath& file) const {
  // Up the folders of the path as written, asking each what it is: a subst
  // drive or a mapped letter reaches the same folder as the library's own
  // path. Where no identity can be had, the keys decide.
  for (FilePath folder = file.DirName(); !folder.empty();) {
    const ScopedHandle handle(OpenToAsk(Wide(folder.value())));
    if (handle.is_valid() && identity_.known && IdentityOfHandle(handle.get()) == identity_) {
      return true;
    }
    const FilePath parent = folder.DirName();
    if (parent.value() == folder.value()) break;
    folder = parent;
  }
  if (!key_) return false;
  const std::u16string file_key = PathKey(file.ForDisplay(), PathStyle::kWindows);
  return IsAtOrBelow(file_key, *key_, PathStyle::kWindows) ||
         IsAtOrBelow(file_key, PathKey(path_.ForDisplay(), PathStyle::kWindows),
                     PathStyle::kWindows);
}

}  // namespace fenmarrow
