// windows.h first: the others build on its types.
#include <windows.h>

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <ctime>

#include "tagging/state_file.h"

namespace fenmarrow {
namespace {

const wchar_t* Wide(const FilePath& path) {
  return reinterpret_cast<const wchar_t*>(path.value().c_str());
}

class UniqueHandle {
 public:
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  ~UniqueHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  HANDLE get() const { return handle_; }
  bool Close() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
};

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

bool IsFolder(const FilePath& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

std::optional<FilePath> UserStateFolder() {
  PWSTR found = nullptr;
  // The memory is the caller's to free even when the call fails.
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &found);
  std::optional<FilePath> folder;
  if (SUCCEEDED(result) && found != nullptr && found[0] != L'\0') {
    const NativeString path(reinterpret_cast<const char16_t*>(found));
    folder = FilePath(path).Append(u"Fenmarrow");
  }
  CoTaskMemFree(found);
  return folder;
}

bool MakeFolders(const FilePath& folder) {
  const NativeString& path = folder.value();
  if (path.empty()) return false;
  if (IsFolder(folder)) return true;
  if (CreateDirectoryW(Wide(folder), nullptr)) return true;
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS) return IsFolder(folder);
  if (error != ERROR_PATH_NOT_FOUND) return false;
  // A parent is missing: make it, then try again. A drive root always exists,
  // so the cut never reaches an empty or a bare "X:" parent that needs making.
  const std::size_t cut = path.find_last_of(u"\\/");
  if (cut == NativeString::npos || cut == 0) return false;
  if (!MakeFolders(FilePath(path.substr(0, cut)))) return false;
  return CreateDirectoryW(Wide(folder), nullptr) != 0 || IsFolder(folder);
}

FileBytes ReadFileBytes(const FilePath& file) {
  FileBytes result;
  UniqueHandle handle(CreateFileW(Wide(file), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (handle.get() == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    result.status = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                        ? FileBytes::Status::kMissing
                        : FileBytes::Status::kFailed;
    return result;
  }
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(handle.get(), buffer, sizeof(buffer), &got, nullptr)) {
      result.bytes.clear();
      return result;
    }
    if (got == 0) break;
    result.bytes.append(buffer, got);
  }
  result.status = FileBytes::Status::kOk;
  return result;
}

bool AppendDurably(const FilePath& file, std::string_view bytes) {
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at the end.
  UniqueHandle handle(CreateFileW(Wide(file), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (handle.get() == INVALID_HANDLE_VALUE) return false;
  if (!WriteAll(handle.get(), bytes) || !FlushFileBuffers(handle.get())) return false;
  return handle.Close();
}

bool ReplaceDurably(const FilePath& file, std::string_view bytes) {
  const FilePath fresh(file.value() + u".new");
  {
    UniqueHandle handle(CreateFileW(Wide(fresh), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (handle.get() == INVALID_HANDLE_VALUE) return false;
    if (!WriteAll(handle.get(), bytes) || !FlushFileBuffers(handle.get()) || !handle.Close()) {
      DeleteFileW(Wide(fresh));
      return false;
    }
  }
  if (!MoveFileExW(Wide(fresh), Wide(file), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(Wide(fresh));
    return false;
  }
  return true;
}

std::string LocalTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_s(&local, &now);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
  return std::string(text, length);
}

}  // namespace fenmarrow
