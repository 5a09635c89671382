#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "app/places/explorer_menu.h"
#include "app/start/program_folder.h"
#include "app/win/box_win.h"
#include "app/win/explorer_menu_item_win.h"
#include "app/window/box_log.h"
#include "fsquery/win_path.h"

namespace fenmarrow {
namespace {

constexpr std::u16string_view kCaption = u"资源管理器右键菜单";

// Whether Explorer's menu names this very program.
bool NamesThisProgram() {
  const std::optional<std::u16string> registered = RegisteredProgram();
  const std::optional<std::u16string> running = ReadProgramPath();
  return registered && running && IsSameProgram(*registered, *running);
}

bool Exists(const std::u16string& path) {
  // INVALID_FILE_ATTRIBUTES: gone, or not to be reached from here; either
  // way the menu no longer starts it.
  return GetFileAttributesW(LongPath(Wide(path)).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void TellRefusal(const MenuChange& change) {
  if (!change.done)
    ShowBox(u"无法更改资源管理器的右键菜单：" + change.why, std::u16string(kCaption));
}

}  // namespace

void AddExplorerMenuItem(void* window, unsigned id, unsigned before) {
  HMENU system = GetSystemMenu(static_cast<HWND>(window), FALSE);
  if (system == nullptr) return;
  const wchar_t* text = L"加入资源管理器右键菜单";
  if (!InsertMenuW(system, before, MF_BYCOMMAND | MF_STRING, id, text)) {
    AppendMenuW(system, MF_STRING, id, text);
  }
  ShowExplorerMenuState(window, id);
}

void ShowExplorerMenuState(void* window, unsigned id) {
  HMENU system = GetSystemMenu(static_cast<HWND>(window), FALSE);
  if (system == nullptr) return;
  // CheckMenuItem answers -1 when there is no such item: nothing to show.
  CheckMenuItem(system, id, MF_BYCOMMAND | (NamesThisProgram() ? MF_CHECKED : MF_UNCHECKED));
}

void ToggleExplorerMenu() {
  if (NamesThisProgram()) {
    TellRefusal(UnregisterExplorerMenu());
    return;
  }
  const std::optional<std::u16string> running = ReadProgramPath();
  if (!running) {
    ShowBox(u"找不到程序自身的路径，无法加入右键菜单。", std::u16string(kCaption));
    return;
  }
  TellRefusal(RegisterExplorerMenu(*running));
}

void OfferToRepointExplorerMenu(void* window) {
  const std::optional<std::u16string> registered = RegisteredProgram();
  const std::optional<std::u16string> running = ReadProgramPath();
  if (!registered || !running || IsSameProgram(*registered, *running) || Exists(*registered)) {
    return;
  }
  const std::u16string question = u"资源管理器右键菜单中的 Fenmarrow 指向 " + *registered +
                                  u"，那里已没有这个程序。\n\n让菜单改为打开这个程序（" + *running +
                                  u"）吗？";
  const wchar_t* log = _wgetenv(L"FENMARROW_BOX_LOG");
  if (log != nullptr && *log != L'\0') AppendBoxToLog(log, question, std::u16string(kCaption));
  const int answer = MessageBoxW(static_cast<HWND>(window), Wide(question).c_str(),
                                 Wide(kCaption).c_str(), MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL);
  // 0: no box could be shown; like 否, nothing changes.
  if (log != nullptr && *log != L'\0') {
    AppendBoxToLog(log, answer == IDYES ? u"是" : u"否", std::u16string(kAnswerLogCaption));
  }
  if (answer == IDYES) TellRefusal(RegisterExplorerMenu(*running));
}

}  // namespace fenmarrow
