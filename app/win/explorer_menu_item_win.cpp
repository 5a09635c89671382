#include <windows.h>

#include <optional>
#include <string>

#include "app/places/explorer_menu.h"
#include "app/start/program_folder.h"
#include "app/win/box_win.h"
#include "app/win/explorer_menu_item_win.h"
#include "app/win/window_menus_win.h"
#include "app/window/box_log.h"
#include "app/window/reasons.h"
#include "app/window/tag_question.h"
#include "fsquery/win_path.h"

namespace fenmarrow {
namespace {

std::u16string Caption() { return std::u16string(Text(Say::kExplorerTitle).chinese); }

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
  if (change.done) return;
  ShowBox(Fill(Text(Say::kExplorerRefused).chinese, {change.key, change.system_words}), Caption());
}

MenuChange PointAt(const std::u16string& program) {
  return RegisterExplorerMenu(program, Text(Say::kExplorerVerb).chinese);
}

}  // namespace

void AddExplorerMenuItem(void* window, unsigned id, unsigned above) {
  // Without the item there is nothing to check; the command line still
  // adds and removes the menu.
  if (!InsertIntoSystemMenu(window, id, Wide(Text(Say::kMenuExplorer).chinese).c_str(), above)) {
    return;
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
    ShowBox(std::u16string(Text(Say::kExplorerNoProgramPath).chinese), Caption());
    return;
  }
  TellRefusal(PointAt(*running));
}

void OfferToRepointExplorerMenu(void* window) {
  const std::optional<std::u16string> registered = RegisteredProgram();
  const std::optional<std::u16string> running = ReadProgramPath();
  if (!registered || !running || IsSameProgram(*registered, *running) || Exists(*registered)) {
    return;
  }
  const std::u16string question = Fill(Text(Say::kExplorerMoved).chinese, {*registered, *running});
  const std::u16string caption = Caption();
  LogBox(question, caption);
  const int answer = MessageBoxW(static_cast<HWND>(window), Wide(question).c_str(),
                                 Wide(caption).c_str(), MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL);
  // 0: no box could be shown; like 否, nothing changes.
  LogAnswer(answer == IDYES ? AskAnswer::kYes : AskAnswer::kNo);
  if (answer == IDYES) TellRefusal(PointAt(*running));
}

}  // namespace fenmarrow
