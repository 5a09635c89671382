// The question before tagging on Windows: a task dialog with the buttons
// 是(Y) / 否(N) / 预览(P)…, recorded in the box log like every box
// and followed there by the answer. Windows files only; no windows.h here
// (a window is a void*, an HWND).
#pragma once

#include <string>

#include "app/window/tag_question.h"

namespace fenmarrow {

// Asks `text` under `caption` over `owner` (the main window) and returns
// the button chosen; Esc and the close button answer kNo. Where comctl32
// has no task dialog (no version 6 loaded), a plain box asks 是 / 否
// instead, where Esc does nothing, and its text says that Ctrl+P opens the
// preview after 否.
// (main, u"要加标签的 40 个文件夹中，只有 3 个含有图片或视频。…", u"Fenmarrow") → kNo
// when the user presses N.
AskAnswer AskBox(void* owner, const std::u16string& text, const std::u16string& caption);

}  // namespace fenmarrow
