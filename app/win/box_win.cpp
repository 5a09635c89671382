#include <windows.h>

#include "app/win/box_win.h"
#include "app/window/box_log.h"
#include "fsquery/win_path.h"

namespace fenmarrow {

void ShowBox(const std::u16string& text, const std::u16string& caption) {
  LogBox(text, caption);
  // No owner and task-modal: the main window takes no input while it shows.
  MessageBoxW(nullptr, Wide(text).c_str(), Wide(caption).c_str(), MB_OK | MB_TASKMODAL);
}

}  // namespace fenmarrow
