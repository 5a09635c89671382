// The preview window of the Windows program: a list of what a click would
// do to each subfolder, filled as the sets are read. Windows files only; no
// windows.h here (a window is a void*, an HWND; a message a void*, an MSG*).
#pragma once

#include <functional>

#include "app/preview/shown_names.h"
#include "app/window/taskbar_progress.h"

namespace fenmarrow {

struct BaseFolderState;

// Opens the preview of `library`, owned by the main window `owner` and on
// its monitor at that monitor's DPI; it reads the library at once. Its
// "执行" closes it and then calls `run_pass` with what it showed, which runs
// the pass as the main window's button does. One preview at a time: opening it again
// closes the one before and reads afresh. False when the window could not
// be made. While it reads, `show_taskbar` is given its progress for the
// owner's taskbar button, and nothing once it has read or closes.
// `instance` is the program's HINSTANCE.
// (instance, main window, {kEntered, u"D:\\图库"}, click) → true, a window
// "预览" over the main one listing D:\图库.
bool OpenPreviewWindow(void* instance, void* owner, const BaseFolderState& library,
                       std::function<void(ShownNames)> run_pass,
                       std::function<void(const TaskbarProgress&)> show_taskbar);

// For the message loop: the open preview's keyboard (Tab between the list
// and the button, Enter for "执行", Esc, Ctrl+C). True when the message
// was the preview's and has been handled. (Esc in the preview's list) →
// true, the preview closes; (a click on the main window) → false.
bool PreviewDialogMessage(void* message);

}  // namespace fenmarrow
