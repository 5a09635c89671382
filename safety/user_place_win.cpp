#include <windows.h>
// After windows.h:
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include "safety/user_place.h"

namespace fenmarrow {
namespace {

struct KnownPlace {
  UserPlace place;
  const KNOWNFOLDERID* id;
};

const KnownPlace kKnownPlaces[] = {
    {UserPlace::kDesktop, &FOLDERID_Desktop},
    {UserPlace::kDownloads, &FOLDERID_Downloads},
    {UserPlace::kDocuments, &FOLDERID_Documents},
};

}  // namespace

std::vector<UserPlaceFolder> UserPlaceFolders() {
  std::vector<UserPlaceFolder> folders;
  for (const KnownPlace& known : kKnownPlaces) {
    PWSTR path = nullptr;
    // Not verified: a folder moved to a place that is gone still names the
    // folder the user thinks of as that place.
    const HRESULT result = SHGetKnownFolderPath(*known.id, KF_FLAG_DONT_VERIFY, nullptr, &path);
    if (SUCCEEDED(result) && path != nullptr && path[0] != L'\0') {
      folders.push_back(
          {known.place, FilePath(NativeString(reinterpret_cast<const char16_t*>(path)))});
    }
    // Owed whether the call succeeded or not; a null pointer is fine.
    CoTaskMemFree(path);
  }
  return folders;
}

}  // namespace fenmarrow
