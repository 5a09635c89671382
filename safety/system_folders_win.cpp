#include <windows.h>
// After windows.h:
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "fsquery/path_key.h"
#include "fsquery/win_path.h"
#include "safety/system_folders.h"
#include "text/scoped_handle.h"

namespace fenmarrow {
namespace {

struct KnownFolder {
  const KNOWNFOLDERID* id;
  BaseRefusal as_base;  // kNone: only kept where it turns up as a set
  bool tree = false;    // what lies below is refused too
};

// The folders the system and the desktop rely on. The profile and its
// children are redirected by policy or by the user, so they are asked for,
// never derived from one another. An .exe saved into one of the trees (the
// Windows folder, Program Files, ProgramData, AppData) would rename the
// folders of some program beside it.
const KnownFolder kKnownFolders[] = {
    {&FOLDERID_Profile, BaseRefusal::kUserHome},
    {&FOLDERID_Desktop, BaseRefusal::kNone},
    {&FOLDERID_Documents, BaseRefusal::kNone},
    {&FOLDERID_Downloads, BaseRefusal::kNone},
    {&FOLDERID_Pictures, BaseRefusal::kNone},
    {&FOLDERID_Music, BaseRefusal::kNone},
    {&FOLDERID_Videos, BaseRefusal::kNone},
    {&FOLDERID_RoamingAppData, BaseRefusal::kSystemFolder, true},
    {&FOLDERID_LocalAppData, BaseRefusal::kSystemFolder, true},
    {&FOLDERID_SavedGames, BaseRefusal::kNone},
    {&FOLDERID_Windows, BaseRefusal::kSystemFolder, true},
    {&FOLDERID_ProgramFiles, BaseRefusal::kSystemFolder, true},
    {&FOLDERID_ProgramFilesX86, BaseRefusal::kSystemFolder, true},
    {&FOLDERID_ProgramData, BaseRefusal::kSystemFolder, true},
    {&FOLDERID_UserProfiles, BaseRefusal::kSystemFolder},
    // Inside Pictures, where libraries live: Win+PrtScn, the Snipping Tool
    // and the Camera app write here and make a new empty folder should the
    // old one be renamed, while Explorer keeps showing the localised name.
    // A Windows without one of them (7 has no Screenshots) answers nothing.
    {&FOLDERID_Screenshots, BaseRefusal::kNone},
    {&FOLDERID_CameraRoll, BaseRefusal::kNone},
    {&FOLDERID_SavedPictures, BaseRefusal::kNone},
    // OneDrive's own folder and the ones it syncs for the phone.
    {&FOLDERID_SkyDrive, BaseRefusal::kNone},
    {&FOLDERID_SkyDriveCameraRoll, BaseRefusal::kNone},
    {&FOLDERID_SkyDrivePictures, BaseRefusal::kNone},
    {&FOLDERID_SkyDriveDocuments, BaseRefusal::kNone},
    {&FOLDERID_LocalAppDataLow, BaseRefusal::kSystemFolder, true},
    // Shared with every user of the PC.
    {&FOLDERID_Public, BaseRefusal::kNone},
    {&FOLDERID_PublicDesktop, BaseRefusal::kNone},
    {&FOLDERID_PublicDocuments, BaseRefusal::kNone},
    {&FOLDERID_PublicDownloads, BaseRefusal::kNone},
    {&FOLDERID_PublicPictures, BaseRefusal::kNone},
    {&FOLDERID_PublicMusic, BaseRefusal::kNone},
    {&FOLDERID_PublicVideos, BaseRefusal::kNone},
};

// The folder's path, or "" where this system has none (a 32-bit system has
// no Program Files (x86); a virtual folder has no path).
std::u16string KnownFolderPath(const KNOWNFOLDERID& id) {
  PWSTR path = nullptr;
  // Not verified: a folder redirected to a place that is gone still names
  // the folder the desktop expects there.
  const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path);
  std::u16string text;
  if (SUCCEEDED(result) && path != nullptr) text.assign(reinterpret_cast<const char16_t*>(path));
  CoTaskMemFree(path);  // owed whether the call succeeded or not
  return text;
}

std::u16string WindowsFolder() {
  wchar_t buffer[MAX_PATH + 1];
  const UINT length = GetSystemWindowsDirectoryW(buffer, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return u"";
  return std::u16string(reinterpret_cast<const char16_t*>(buffer), length);
}

// Calls `fill(buffer, size)` until the buffer is big enough; "" on failure.
template <typename Fill>
std::wstring GrowingCall(Fill fill) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD length = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return L"";
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(length);  // the size needed, terminator included
  }
  return L"";
}

// The long final path of the folder at `path`: GetTempPathW gives TMP or
// TEMP as they are set, often in 8.3 form (C:\Users\ADMINI~1\...), while a
// library is judged by its final path, whose names are long. "" when the
// folder cannot be opened (it does not exist) or its path not be had.
std::u16string FinalPathOf(const std::wstring& path) {
  const ScopedHandle folder(CreateFileW(LongPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                        nullptr));
  if (!folder.is_valid()) return u"";
  const std::wstring final_path = FinalPathOfHandle(folder.get());
  return std::u16string(final_path.begin(), final_path.end());
}

}  // namespace

SystemFolders ReadSystemFolders() {
  SystemFolders facts;
  facts.rules = PathStyle::kWindows;
  std::u16string windows;
  for (const KnownFolder& known : kKnownFolders) {
    const std::u16string path = KnownFolderPath(*known.id);
    if (path.empty()) continue;
    facts.kept.push_back(path);
    if (known.as_base != BaseRefusal::kNone) {
      facts.refused.push_back({path, known.as_base, known.tree});
    }
    if (IsEqualGUID(*known.id, FOLDERID_Windows)) windows = path;
  }
  if (windows.empty()) {
    windows = WindowsFolder();
    if (!windows.empty()) facts.refused.push_back({windows, BaseRefusal::kSystemFolder, true});
  }
  // The user's temporary folder lies in AppData, and its folders are other
  // programs' work; but what lies below one of them, such as a zip opened in
  // Explorer, is the user's.
  const std::wstring temp =
      GrowingCall([](wchar_t* buffer, DWORD size) { return GetTempPathW(size, buffer); });
  if (!temp.empty()) {
    // Both spellings: as set, and as the folder's final path, the one a
    // library's final path is compared with.
    const std::u16string as_set(temp.begin(), temp.end());
    const std::u16string final_path = FinalPathOf(temp);
    std::vector<std::u16string> spellings = {as_set};
    if (!final_path.empty() &&
        PathKey(final_path, PathStyle::kWindows) != PathKey(as_set, PathStyle::kWindows)) {
      spellings.push_back(final_path);
    }
    for (const std::u16string& temp_path : spellings) {
      facts.refused.push_back({temp_path, BaseRefusal::kSystemFolder});
      facts.allowed_trees.push_back(temp_path);
      facts.temp_folders.push_back(temp_path);
    }
  }
  // The root of the drive that holds Windows: "C:\".
  const std::u16string key = PathKey(windows, PathStyle::kWindows);
  if (key.size() >= 3 && key[1] == u':' && key[2] == u'\\') {
    facts.refused.push_back({key.substr(0, 3), BaseRefusal::kSystemRoot});
  }
  return facts;
}

HiddenMark ReadHiddenMark(std::u16string_view path) {
  const DWORD attributes =
      GetFileAttributesW(LongPath(std::wstring(path.begin(), path.end())).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return HiddenMark::kNone;
  if (attributes & FILE_ATTRIBUTE_HIDDEN) return HiddenMark::kHidden;
  if (attributes & FILE_ATTRIBUTE_SYSTEM) return HiddenMark::kSystem;
  return HiddenMark::kNone;
}

}  // namespace fenmarrow
