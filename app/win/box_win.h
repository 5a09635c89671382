// The program's box on Windows: modal, with the program's caption, and
// recorded in the box log first (box_log.h). Windows files
// only; no windows.h here.
#pragma once

#include <string>

namespace fenmarrow {

// Shows `text` under `caption` with an OK button and returns once it is
// dismissed. It has no owner and is task-modal: the main window takes no
// input while it shows.
void ShowBox(const std::u16string& text, const std::u16string& caption);

}  // namespace fenmarrow
