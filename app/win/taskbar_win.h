// The window's taskbar button as a progress bar (ITaskbarList3, Windows 7
// and later). Windows files only; no windows.h here (a window is a void*).
#pragma once

#include "app/window/taskbar_progress.h"

namespace fenmarrow {

class TaskbarButton {
 public:
  explicit TaskbarButton(void* window) : window_(window) {}
  ~TaskbarButton();
  TaskbarButton(const TaskbarButton&) = delete;
  TaskbarButton& operator=(const TaskbarButton&) = delete;

  // Shows `progress` on the button. Where the system has no such button
  // (before Windows 7, Wine, Explorer not running) it shows nothing: the
  // progress is also on the window's own button.
  void Show(const TaskbarProgress& progress);

 private:
  void* window_;
  void* list_ = nullptr;  // ITaskbarList3*, made on first use
  bool tried_ = false;
};

}  // namespace fenmarrow
