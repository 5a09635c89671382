// The Windows window. Windows files only; no windows.h here.
#pragma once

#include "app/library.h"

namespace fenmarrow {

class RenameJournal;

// Shows the window on `library` (the monitor under the mouse, at its DPI)
// with `show` (the nCmdShow of wWinMain), runs its message loop until it
// closes and returns the loop's exit code; 1 when the window cannot be
// made. `instance` is the program's HINSTANCE; `journal` outlives the
// window.
int RunMainWindow(void* instance, int show, const BaseFolderState& library, RenameJournal& journal);

}  // namespace fenmarrow
