#include <windows.h>
// After windows.h:
#include <knownfolders.h>
#include <objbase.h>
#include <sddl.h>
#include <shlobj.h>
#include <winioctl.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "test_support/platform_fixture.h"

namespace fenmarrow::test {
namespace {

namespace fs = std::filesystem;
using ::testing::AssertionFailure;
using ::testing::AssertionSuccess;

// The failure of a call that set the last error.
AssertionResult Failed(const char* what) {
  return AssertionFailure() << what << " failed, error " << GetLastError();
}

constexpr char kNoRights[] =
    "the fixture takes rights away the POSIX way only (and Wine enforces no folder rights)";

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

// The UTF-8 text of a name, nullopt when it holds a lone surrogate.
std::optional<std::string> Utf8OfName(const std::wstring& name) {
  if (name.empty()) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, name.data(),
                                       static_cast<int>(name.size()), nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::nullopt;
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, name.data(), static_cast<int>(name.size()),
                      text.data(), size, nullptr, nullptr);
  return text;
}

bool IsReparsePoint(const std::wstring& literal) {
  const DWORD attributes = GetFileAttributesW(literal.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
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
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  RemoveDirectoryW(path.c_str());
}

class ScopedHandle : public Scoped {
 public:
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ~ScopedHandle() override { CloseHandle(handle_); }

 private:
  HANDLE handle_;
};

}  // namespace

bool IsWindowsBuild() { return true; }

bool RunningUnderWine() {
  // Only Wine's ntdll exports this; real Windows has no such entry.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

fs::path Literal(const fs::path& path) { return fs::path(LiteralText(path)); }

AssertionResult MakeFolderExact(const fs::path& path) {
  if (CreateDirectoryW(LiteralText(path).c_str(), nullptr)) return AssertionSuccess();
  return Failed("CreateDirectoryW");
}

AssertionResult MakeFileExact(const fs::path& path, std::string_view content) {
  HANDLE file = CreateFileW(LiteralText(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failed("CreateFileW");
  DWORD written = 0;
  const bool ok =
      content.empty() ||
      (WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
       written == content.size());
  AssertionResult result = ok ? AssertionSuccess() : Failed("WriteFile");
  if (!CloseHandle(file)) return Failed("CloseHandle");
  return result;
}

AssertionResult MakeSparseFile(const fs::path& path, std::uintmax_t size) {
  HANDLE file = CreateFileW(LiteralText(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failed("CreateFileW");
  DWORD returned = 0;
  // Not every file system (nor Wine) takes the mark; the size is what counts.
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  const bool sized = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
  AssertionResult result = sized ? AssertionSuccess() : Failed("SetEndOfFile");
  if (!CloseHandle(file)) return Failed("CloseHandle");
  return result;
}

AssertionResult ListFolder(const fs::path& folder, std::vector<FolderEntry>* entries) {
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW((LiteralText(folder) + L"\\*").c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return Failed("FindFirstFileW");
  entries->clear();
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    EntryKind kind = EntryKind::kFile;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      kind = EntryKind::kLink;
    } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      kind = EntryKind::kFolder;
    }
    entries->push_back({name, kind, Utf8OfName(name)});
  } while (FindNextFileW(search, &data));
  const DWORD end = GetLastError();
  FindClose(search);
  if (end != ERROR_NO_MORE_FILES) {
    SetLastError(end);
    return Failed("FindNextFileW");
  }
  return AssertionSuccess();
}

AssertionResult ReadFileExact(const fs::path& path, std::string* content) {
  HANDLE file = CreateFileW(LiteralText(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failed("CreateFileW");
  content->clear();
  char buffer[65536];
  DWORD read = 0;
  bool ok = true;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &read, nullptr)) && read > 0) {
    content->append(buffer, read);
  }
  AssertionResult result = ok ? AssertionSuccess() : Failed("ReadFile");
  CloseHandle(file);
  return result;
}

NativeName LinkTarget(const fs::path&) { return L""; }

void RemoveTree(const fs::path& path) {
  // "dir\" names dir: a literal path takes no trailing separator.
  RemoveLiteral(LiteralText(path.has_filename() ? path : path.parent_path()));
}

AssertionResult MakeLink(const fs::path& target, const fs::path& link, LinkTo kind) {
  // Unprivileged creation needs developer mode on Windows 10 and later.
  constexpr DWORD kAllowUnprivileged = 0x2;
  const DWORD flags = (kind == LinkTo::kFolder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
  CreateSymbolicLinkW(link.c_str(), target.c_str(), flags | kAllowUnprivileged);
  // Wine may answer success without making a reparse point: look.
  if (!IsReparsePoint(LiteralText(link))) {
    return Failed("CreateSymbolicLinkW (no reparse point made)");
  }
  return AssertionSuccess();
}

AssertionResult MakeFifo(const fs::path&) {
  return AssertionFailure() << "Windows keeps no FIFOs in its file system";
}

namespace {

// A mount-point reparse buffer for the folder `target` (C:\...): the tag,
// the lengths, then the NT name (\??\C:\...) and the name to print, each
// ended by a zero unit.
std::vector<unsigned char> MountPointBuffer(const std::wstring& target) {
  const std::wstring substitute = L"\\??\\" + target;
  const WORD substitute_bytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  const WORD print_bytes = static_cast<WORD>(target.size() * sizeof(wchar_t));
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
  std::memcpy(buffer.data() + 16 + substitute_bytes + sizeof(wchar_t), target.c_str(), print_bytes);
  return buffer;
}

}  // namespace

AssertionResult MakeJunction(const fs::path& target, const fs::path& link) {
  const std::wstring link_text = LiteralText(link);
  if (!CreateDirectoryW(link_text.c_str(), nullptr)) return Failed("CreateDirectoryW");
  HANDLE handle = CreateFileW(link_text.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const AssertionResult failed = Failed("CreateFileW on the new junction");
    RemoveDirectoryW(link_text.c_str());
    return failed;
  }
  std::vector<unsigned char> buffer = MountPointBuffer(LiteralText(target).substr(4));
  DWORD returned = 0;
  AssertionResult result =
      DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(),
                      static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr)
          ? AssertionSuccess()
          : Failed("DeviceIoControl(FSCTL_SET_REPARSE_POINT)");
  CloseHandle(handle);
  if (result && !IsReparsePoint(link_text)) {
    result = AssertionFailure() << "FSCTL_SET_REPARSE_POINT answered success but made no reparse "
                                   "point";
  }
  if (!result) RemoveDirectoryW(link_text.c_str());
  return result;
}

AssertionResult MarkHidden(const fs::path& path, Mark mark) {
  const std::wstring literal = LiteralText(path);
  const DWORD before = GetFileAttributesW(literal.c_str());
  if (before == INVALID_FILE_ATTRIBUTES) return Failed("GetFileAttributesW");
  const DWORD wanted = mark == Mark::kHidden ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_SYSTEM;
  if (!SetFileAttributesW(literal.c_str(), (before & ~FILE_ATTRIBUTE_DIRECTORY) | wanted)) {
    return Failed("SetFileAttributesW");
  }
  // Wine keeps the attributes in an extended attribute, which some file
  // systems refuse without an error: look.
  const DWORD after = GetFileAttributesW(literal.c_str());
  if (after == INVALID_FILE_ATTRIBUTES || (after & wanted) != wanted) {
    return AssertionFailure() << "SetFileAttributesW answered success but the attribute did not "
                                 "stick";
  }
  return AssertionSuccess();
}

AssertionResult MakeBrokenName(const fs::path& folder, std::string_view ascii_tail, EntryKind kind,
                               fs::path* made) {
  const fs::path path =
      folder / (std::wstring(L"bad\xD800") + std::wstring(ascii_tail.begin(), ascii_tail.end()));
  const AssertionResult result =
      kind == EntryKind::kFolder ? MakeFolderExact(path) : MakeFileExact(path, "");
  if (!result) return result;
  // Some file systems (Wine's, which keeps names as UTF-8) store a lone
  // surrogate as something else: only a name that holds one is wanted.
  std::vector<FolderEntry> entries;
  if (AssertionResult listed = ListFolder(folder, &entries); !listed) return listed;
  for (const FolderEntry& entry : entries) {
    if (entry.name == path.filename().native()) {
      *made = path;
      return AssertionSuccess();
    }
  }
  for (const FolderEntry& entry : entries) {
    if (entry.name.starts_with(L"bad")) RemoveTree(folder / entry.name);
  }
  return AssertionFailure() << "the file system did not keep a lone surrogate in a name (Wine "
                               "keeps names as UTF-8, which cannot hold one)";
}

AssertionResult GiveToUnprivilegedUser(const fs::path&) { return AssertionFailure() << kNoRights; }

AssertionResult RunUnprivileged(const std::function<std::string()>&, std::string*) {
  return AssertionFailure() << kNoRights;
}

AssertionResult LockFolder(const fs::path&) { return AssertionFailure() << kNoRights; }
void UnlockFolder(const fs::path&) {}

AssertionResult MountTmpfs(const fs::path&) {
  return AssertionFailure() << "Windows has no tmpfs mounts";
}
AssertionResult BindReadOnly(const fs::path&, const fs::path&) {
  return AssertionFailure() << "Windows has no read-only bind mounts";
}
void Unmount(const fs::path&) {}

AssertionResult MountExfat(const fs::path&, std::unique_ptr<Scoped>*) {
  return AssertionFailure() << "the tests mount no volumes on Windows";
}
AssertionResult ForgetLookedUpNames() {
  return AssertionFailure() << "Windows keeps no cache of names that outlives a rename";
}

AssertionResult HoldAgainstRename(const fs::path& path, std::unique_ptr<Scoped>* held) {
  // FILE_FLAG_BACKUP_SEMANTICS opens a folder too. Sharing read and write but
  // not delete is what an image viewer or an indexer holds.
  HANDLE handle =
      CreateFileW(LiteralText(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Failed("CreateFileW");
  *held = std::make_unique<ScopedHandle>(handle);
  return AssertionSuccess();
}

namespace {

// Sets a folder's access rules, given in SDDL; back to everyone's full
// rights when it goes, so that the tree can be removed.
class ScopedAccessRules : public Scoped {
 public:
  explicit ScopedAccessRules(std::wstring path) : path_(std::move(path)) {}
  ~ScopedAccessRules() override { Set(L"D:(A;OICI;FA;;;WD)"); }

  AssertionResult Set(const wchar_t* sddl) {
    PSECURITY_DESCRIPTOR rules = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &rules,
                                                              nullptr)) {
      return Failed("ConvertStringSecurityDescriptorToSecurityDescriptorW");
    }
    const BOOL set = SetFileSecurityW(path_.c_str(), DACL_SECURITY_INFORMATION, rules);
    LocalFree(rules);
    return set ? AssertionSuccess() : Failed("SetFileSecurityW");
  }

 private:
  std::wstring path_;
};

}  // namespace

AssertionResult DenyAddingSubfolders(const fs::path& folder, std::unique_ptr<Scoped>* rule) {
  auto rules = std::make_unique<ScopedAccessRules>(LiteralText(folder));
  // FILE_ADD_SUBDIRECTORY (0x4) denied on the folder itself, everything
  // else allowed to everyone.
  if (AssertionResult set = rules->Set(L"D:(D;;0x4;;;WD)(A;OICI;FA;;;WD)"); !set) return set;
  *rule = std::move(rules);
  return AssertionSuccess();
}

namespace {

constexpr wchar_t kUserShellFolders[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr wchar_t kPicturesValue[] = L"My Pictures";

constexpr wchar_t kDesktopValue[] = L"Desktop";

std::wstring KnownFolder(const KNOWNFOLDERID& id) {
  PWSTR path = nullptr;
  std::wstring text;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path != nullptr) {
    text = path;
  }
  CoTaskMemFree(path);
  return text;
}

// Points a known folder (its value in User Shell Folders) elsewhere, and
// back when it goes.
class ScopedKnownFolder : public Scoped {
 public:
  explicit ScopedKnownFolder(const wchar_t* value) : value_(value) {}

  AssertionResult Point(const std::wstring& folder) {
    wchar_t old[32768];
    DWORD size = sizeof(old);
    had_value_ = RegGetValueW(HKEY_CURRENT_USER, kUserShellFolders, value_,
                              RRF_RT_REG_EXPAND_SZ | RRF_RT_REG_SZ | RRF_NOEXPAND, nullptr, old,
                              &size) == ERROR_SUCCESS;
    if (had_value_) old_ = old;
    const LSTATUS set =
        RegSetKeyValueW(HKEY_CURRENT_USER, kUserShellFolders, value_, REG_EXPAND_SZ, folder.c_str(),
                        static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
    if (set != ERROR_SUCCESS) return AssertionFailure() << "RegSetKeyValueW failed, error " << set;
    changed_ = true;
    return AssertionSuccess();
  }
  ~ScopedKnownFolder() override {
    if (!changed_) return;
    if (had_value_) {
      RegSetKeyValueW(HKEY_CURRENT_USER, kUserShellFolders, value_, REG_EXPAND_SZ, old_.c_str(),
                      static_cast<DWORD>((old_.size() + 1) * sizeof(wchar_t)));
    } else {
      RegDeleteKeyValueW(HKEY_CURRENT_USER, kUserShellFolders, value_);
    }
  }

 private:
  const wchar_t* value_;
  bool changed_ = false;
  bool had_value_ = false;
  std::wstring old_;
};

}  // namespace

namespace {

AssertionResult PointKnownFolderAt(const wchar_t* value, const KNOWNFOLDERID& id,
                                   const char* id_name, const fs::path& folder,
                                   std::unique_ptr<Scoped>* change) {
  auto known = std::make_unique<ScopedKnownFolder>(value);
  const std::wstring text = LiteralText(folder).substr(4);
  if (AssertionResult pointed = known->Point(text); !pointed) return pointed;
  const std::wstring now = KnownFolder(id);
  if (CompareStringOrdinal(now.c_str(), -1, text.c_str(), -1, TRUE) != CSTR_EQUAL) {
    return AssertionFailure() << "SHGetKnownFolderPath(" << id_name
                              << ") does not follow the registry value here";
  }
  *change = std::move(known);
  return AssertionSuccess();
}

}  // namespace

AssertionResult PointPicturesAt(const fs::path& folder, const fs::path&,
                                std::unique_ptr<Scoped>* change) {
  return PointKnownFolderAt(kPicturesValue, FOLDERID_Pictures, "FOLDERID_Pictures", folder, change);
}

AssertionResult PointDesktopAt(const fs::path& folder, const fs::path&,
                               std::unique_ptr<Scoped>* change) {
  return PointKnownFolderAt(kDesktopValue, FOLDERID_Desktop, "FOLDERID_Desktop", folder, change);
}

std::optional<std::string> GetEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void SetEnv(const char* name, const std::optional<std::string>& value) {
  // An empty value removes the variable from the C runtime's environment.
  _putenv_s(name, value ? value->c_str() : "");
}

}  // namespace fenmarrow::test
