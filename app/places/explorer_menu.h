// Explorer's right-click menu, for the current user only (HKCU, no
// administrator): an item on a folder and inside one that opens the window
// on that folder. Nothing is renamed before the click, so the preview and
// undo serve there as everywhere. The keys are made and read by the Windows
// file; on Linux there is no such menu (the desktop entry offers the
// program for folders instead).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fenmarrow {

// The keys under HKEY_CURRENT_USER: on a folder, and on a folder's
// background (inside it).
inline constexpr std::u16string_view kFolderMenuKey =
    u"Software\\Classes\\Directory\\shell\\Fenmarrow";
inline constexpr std::u16string_view kBackgroundMenuKey =
    u"Software\\Classes\\Directory\\Background\\shell\\Fenmarrow";

// The command Explorer runs: the program, quoted, and the folder.
// u"C:\\工具\\fenmarrow.exe" → u"\"C:\\工具\\fenmarrow.exe\" \"%V\"".
std::u16string ExplorerMenuCommand(std::u16string_view exe);

// The program a command names: the quoted first word, or the first word.
// u"\"C:\\a b\\f.exe\" \"%V\"" → u"C:\\a b\\f.exe"; u"" → nullopt.
std::optional<std::u16string> ProgramOfCommand(std::u16string_view command);

// The icon value: the program's first icon. → u"\"C:\\工具\\fenmarrow.exe\",0".
std::u16string ExplorerMenuIcon(std::u16string_view exe);

// What a change of the menu answered. Not done: the key under HKCU the
// registry refused, with the system's own words and code, or, where there
// is no registry (Linux), no key.
// {false, u"Software\\Classes\\Directory\\shell\\Fenmarrow", u"拒绝访问。 (5)"}.
struct MenuChange {
  bool done = false;
  std::u16string key;
  std::u16string system_words;
};

// Makes both keys point at `exe` (replacing what they held), with `label`
// as the item's text. Not done when the registry refuses a key or a value;
// what was made is then removed.
MenuChange RegisterExplorerMenu(std::u16string_view exe, std::u16string_view label);

// Removes both keys and everything below them; done also when there were
// none.
MenuChange UnregisterExplorerMenu();

// The program the folder item's command names now; nullopt when there is no
// item (or no registry: Linux).
std::optional<std::u16string> RegisteredProgram();

// Whether `registered` names the program `running` (letter case ignored, as
// Windows compares paths). The window offers to point the menu at itself
// when it does not and `registered` is gone or elsewhere.
bool IsSameProgram(std::u16string_view registered, std::u16string_view running);

}  // namespace fenmarrow
