#include <windows.h>
// After windows.h:
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#include <winioctl.h>

#include <cstring>
#include <vector>

#include "faults/fault_fixture.h"

namespace fenmarrow::faults {
namespace {

namespace fs = std::filesystem;

std::string Why(const char* what) {
  return std::string(what) + " failed, error " + std::to_string(GetLastError());
}

std::wstring LiteralText(const fs::path& path) {
  // fs::absolute goes through GetFullPathNameW, which gives up past MAX_PATH.
  std::wstring text = (path.is_absolute() ? path : fs::current_path() / path).wstring();
  for (wchar_t& c : text) {
    if (c == L'/') c = L'\\';
  }
  if (text.rfind(L"\\\\?\\", 0) == 0) return text;
  if (text.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + text.substr(2);
  return L"\\\\?\\" + text;
}

void RemoveLiteral(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
    return;
  }
  // A link to a folder goes as a link; what it points at stays.
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") RemoveLiteral(path + L"\\" + name);
      } while (FindNextFileW(search, &data));
      FindClose(search);
    }
  }
  RemoveDirectoryW(path.c_str());
}

class WinHandle : public Holder {
 public:
  explicit WinHandle(HANDLE handle) : handle_(handle) {}
  ~WinHandle() override { CloseHandle(handle_); }

 private:
  HANDLE handle_;
};

}  // namespace

bool IsWindowsBuild() { return true; }

fs::path Literal(const fs::path& path) { return fs::path(LiteralText(path)); }

bool MakeFolderExact(const fs::path& path) {
  return CreateDirectoryW(LiteralText(path).c_str(), nullptr) != 0;
}

bool MakeFileExact(const fs::path& path, const std::string& content) {
  HANDLE file = CreateFileW(LiteralText(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      content.empty() ||
      (WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
       written == content.size());
  return CloseHandle(file) && ok;
}

std::optional<std::vector<FolderEntry>> ListFolder(const fs::path& folder) {
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW((LiteralText(folder) + L"\\*").c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  std::vector<FolderEntry> entries;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    EntryKind kind = EntryKind::kFile;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      kind = EntryKind::kLink;
    } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      kind = EntryKind::kFolder;
    }
    entries.push_back({name, kind});
  } while (FindNextFileW(search, &data));
  const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(search);
  if (!complete) return std::nullopt;
  return entries;
}

std::optional<std::string> ReadFileExact(const fs::path& path) {
  HANDLE file = CreateFileW(LiteralText(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string content;
  char buffer[65536];
  DWORD read = 0;
  bool ok = true;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &read, nullptr)) && read > 0) {
    content.append(buffer, read);
  }
  CloseHandle(file);
  if (!ok) return std::nullopt;
  return content;
}

fs::path::string_type LinkTarget(const fs::path&) { return L""; }

void RemoveTree(const fs::path& path) { RemoveLiteral(LiteralText(path)); }

std::optional<fs::path> MakeBrokenNameFolder(const fs::path& base, const std::string& ascii_tail) {
  const fs::path path =
      base / (std::wstring(L"bad\xD800") + std::wstring(ascii_tail.begin(), ascii_tail.end()));
  if (!MakeFolderExact(path)) return std::nullopt;
  // Some file systems store a lone surrogate as something else; only a name
  // that really holds one is the fault wanted.
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW((LiteralText(base) + L"\\bad*").c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  FindClose(search);
  if (std::wstring(data.cFileName).find(L'\xD800') == std::wstring::npos) return std::nullopt;
  return path;
}

std::string MakeFolderLink(const fs::path& target, const fs::path& link) {
  constexpr DWORD kAllowUnprivileged = 0x2;
  CreateSymbolicLinkW(link.c_str(), target.c_str(),
                      SYMBOLIC_LINK_FLAG_DIRECTORY | kAllowUnprivileged);
  // Wine may answer success without making a reparse point; look.
  const DWORD attributes = GetFileAttributesW(link.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return Why("CreateSymbolicLinkW (no reparse point made)");
  }
  return "";
}

std::string MakeFifo(const fs::path&) { return "Windows keeps no FIFOs in its file system"; }

std::string MountTmpfs(const fs::path&) { return "Windows has no tmpfs mounts"; }
std::string BindReadOnly(const fs::path&, const fs::path&) {
  return "Windows has no read-only bind mounts";
}
void Unmount(const fs::path&) {}

std::string GiveToUnprivilegedUser(const fs::path&) {
  return "Wine does not enforce folder rights";
}

std::optional<std::string> RunUnprivileged(const std::function<std::string()>&,
                                           std::string& why_not) {
  why_not = "Wine does not enforce folder rights";
  return std::nullopt;
}

void LockFolder(const fs::path&) {}
void UnlockFolder(const fs::path&) {}

std::unique_ptr<Holder> HoldAgainstRename(const fs::path& path, std::string& why_not) {
  // FILE_FLAG_BACKUP_SEMANTICS opens a folder too. Sharing read and write but
  // not delete is what an image viewer or an indexer holds.
  HANDLE handle =
      CreateFileW(LiteralText(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    why_not = Why("CreateFileW");
    return nullptr;
  }
  return std::make_unique<WinHandle>(handle);
}

std::string MarkFolder(const fs::path& path, bool hidden, bool system) {
  const std::wstring literal = LiteralText(path);
  const DWORD wanted = (hidden ? FILE_ATTRIBUTE_HIDDEN : 0) | (system ? FILE_ATTRIBUTE_SYSTEM : 0);
  if (!SetFileAttributesW(literal.c_str(), wanted)) return Why("SetFileAttributesW");
  // Wine keeps the attributes in an extended attribute, which some file
  // systems refuse without an error: look.
  const DWORD attributes = GetFileAttributesW(literal.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & wanted) != wanted) {
    return "SetFileAttributesW answered success but the attribute did not stick";
  }
  return "";
}

std::string MakeJunction(const fs::path& target, const fs::path& link) {
  const std::wstring link_text = LiteralText(link);
  std::wstring target_text = LiteralText(target).substr(4);  // C:\...
  if (!CreateDirectoryW(link_text.c_str(), nullptr)) return Why("CreateDirectoryW");
  HANDLE handle = CreateFileW(link_text.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const std::string why = Why("CreateFileW on the new junction");
    RemoveDirectoryW(link_text.c_str());
    return why;
  }
  // A mount-point reparse buffer: the tag, the lengths, then the NT name
  // (\??\C:\...) and the name to print, each ended by a zero unit.
  const std::wstring substitute = L"\\??\\" + target_text;
  const std::wstring print = target_text;
  const WORD substitute_bytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  const WORD print_bytes = static_cast<WORD>(print.size() * sizeof(wchar_t));
  const WORD path_bytes = static_cast<WORD>(substitute_bytes + print_bytes + 2 * sizeof(wchar_t));
  const WORD data_length = static_cast<WORD>(4 * sizeof(WORD) + path_bytes);
  std::vector<unsigned char> buffer(8 + data_length, 0);
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  const WORD header[] = {data_length, 0};
  const WORD names[] = {0, substitute_bytes, static_cast<WORD>(substitute_bytes + sizeof(wchar_t)),
                        print_bytes};
  std::memcpy(buffer.data(), &tag, sizeof(tag));
  std::memcpy(buffer.data() + 4, header, sizeof(header));
  std::memcpy(buffer.data() + 8, names, sizeof(names));
  std::memcpy(buffer.data() + 16, substitute.c_str(), substitute_bytes);
  std::memcpy(buffer.data() + 16 + substitute_bytes + sizeof(wchar_t), print.c_str(), print_bytes);
  DWORD returned = 0;
  const BOOL made =
      DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(),
                      static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
  const std::string why = made ? "" : Why("DeviceIoControl(FSCTL_SET_REPARSE_POINT)");
  CloseHandle(handle);
  const DWORD attributes = GetFileAttributesW(link_text.c_str());
  if (why.empty() &&
      (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))) {
    RemoveDirectoryW(link_text.c_str());
    return "FSCTL_SET_REPARSE_POINT answered success but made no reparse point";
  }
  if (!why.empty()) RemoveDirectoryW(link_text.c_str());
  return why;
}

namespace {

constexpr wchar_t kUserShellFolders[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr wchar_t kPicturesValue[] = L"My Pictures";

std::wstring PicturesKnownFolder() {
  PWSTR path = nullptr;
  std::wstring text;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DONT_VERIFY, nullptr, &path)) &&
      path != nullptr) {
    text = path;
  }
  CoTaskMemFree(path);
  return text;
}

// Points the Pictures known folder elsewhere, and back when it goes.
class ScopedPictures : public ScopedChange {
 public:
  bool Point(const std::wstring& folder, std::string& why_not) {
    wchar_t old[32768];
    DWORD size = sizeof(old);
    had_value_ = RegGetValueW(HKEY_CURRENT_USER, kUserShellFolders, kPicturesValue,
                              RRF_RT_REG_EXPAND_SZ | RRF_RT_REG_SZ | RRF_NOEXPAND, nullptr, old,
                              &size) == ERROR_SUCCESS;
    if (had_value_) old_ = old;
    const LSTATUS set =
        RegSetKeyValueW(HKEY_CURRENT_USER, kUserShellFolders, kPicturesValue, REG_EXPAND_SZ,
                        folder.c_str(), static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
    if (set != ERROR_SUCCESS) {
      why_not = "RegSetKeyValueW failed, error " + std::to_string(set);
      return false;
    }
    changed_ = true;
    return true;
  }
  ~ScopedPictures() override {
    if (!changed_) return;
    if (had_value_) {
      RegSetKeyValueW(HKEY_CURRENT_USER, kUserShellFolders, kPicturesValue, REG_EXPAND_SZ,
                      old_.c_str(), static_cast<DWORD>((old_.size() + 1) * sizeof(wchar_t)));
    } else {
      RegDeleteKeyValueW(HKEY_CURRENT_USER, kUserShellFolders, kPicturesValue);
    }
  }

 private:
  bool changed_ = false;
  bool had_value_ = false;
  std::wstring old_;
};

}  // namespace

std::unique_ptr<ScopedChange> PointPicturesAt(const fs::path& folder, const fs::path&,
                                              std::string& why_not) {
  auto change = std::make_unique<ScopedPictures>();
  const std::wstring text = LiteralText(folder).substr(4);
  if (!change->Point(text, why_not)) return nullptr;
  const std::wstring now = PicturesKnownFolder();
  if (CompareStringOrdinal(now.c_str(), -1, text.c_str(), -1, TRUE) != CSTR_EQUAL) {
    why_not = "SHGetKnownFolderPath(FOLDERID_Pictures) does not follow the registry value here";
    return nullptr;
  }
  return change;
}

}  // namespace fenmarrow::faults
