// The preview window of the Linux program, in Qt 6 Widgets: a table of what
// a click would do to each subfolder, filled as the sets are read. The
// header includes no Qt: a widget is passed as a pointer.
#pragma once

#include <functional>

#include "app/preview/shown_names.h"

class QWidget;

namespace fenmarrow {

struct BaseFolderState;

// Opens the preview of `library` beside `owner`, a window of its own that
// reads the library at once. Its "执行" closes it and then calls `run_pass`
// with what it showed, which runs the pass as the main window's button does. One preview at a
// time: opening it again closes the one before and reads afresh.
// (window, {kEntered, "/sets"}, click) → a window "预览" listing /sets.
void OpenPreview(QWidget* owner, const BaseFolderState& library,
                 std::function<void(ShownNames)> run_pass);

}  // namespace fenmarrow
