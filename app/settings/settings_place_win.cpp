#include <windows.h>
// After windows.h:
#include <knownfolders.h>
#include <shlobj.h>

#include "app/settings/counting_settings.h"
#include "app/start/program_folder.h"
#include "fsquery/win_path.h"

namespace fenmarrow {

std::optional<FilePath> SettingsFile() {
  // Beside the program first: a copy carried on a USB stick keeps its own.
  if (const std::optional<std::u16string> program = ReadProgramPath()) {
    const std::u16string folder = ProgramFolder(*program, PathStyle::kWindows);
    if (!folder.empty()) {
      const FilePath beside = FilePath(NativeString(folder)).Append(u"fenmarrow.ini");
      const DWORD attributes = GetFileAttributesW(LongPath(Wide(beside.value())).c_str());
      // INVALID_FILE_ATTRIBUTES: missing, or not to be looked at; either way
      // the user's own folder is the place.
      if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return beside;
      }
    }
  }
  PWSTR found = nullptr;
  // The memory is the caller's to free even when the call fails.
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &found);
  std::optional<FilePath> file;
  if (SUCCEEDED(result) && found != nullptr && found[0] != L'\0') {
    const NativeString path(reinterpret_cast<const char16_t*>(found));
    file = FilePath(path).Append(u"Fenmarrow").Append(u"fenmarrow.ini");
  }
  CoTaskMemFree(found);
  return file;
}

}  // namespace fenmarrow
