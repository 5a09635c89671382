// The main window's menus on Windows beyond the undo item it always had:
// "预览(&P)…" in the system menu, and the context menu of the window and its
// button. Windows files only; no windows.h here (a window is a void*).
#pragma once

namespace fenmarrow {

// Puts `text` (with its shortcut after a tab) as the item `id` at the end of
// the system menu of `window`, so that it lists its items in the order of
// the context menu. False when the menu cannot take it.
// (main, 0x0020, L"预览(&P)…\tCtrl+P") → true, right below 撤销上次重命名(&U).
bool AddToSystemMenu(void* window, unsigned id, const wchar_t* text);

// Puts `text` as the item `id` into the system menu of `window`, right
// above the item `above`; a null `text` puts a separator there. False when
// the menu cannot take it (there is no item `above`).
// (main, 0x0030, L"计数设置…", 0x0010) → true, right above 撤销上次重命名(&U).
bool InsertIntoSystemMenu(void* window, unsigned id, const wchar_t* text, unsigned above);

// The context menu of WM_CONTEXTMENU: `undo_id` and `preview_id` with their
// texts, at the point in `packed_point` (its lParam) or, when the keyboard
// asked (Shift+F10, the menu key: the point is -1, -1), below the window
// `anchor` (the button). Returns the id chosen; 0 when none was or the menu
// could not be shown. (main, button, Shift+F10's point, 101, 102), then
// Down Down Enter → 102.
int TrackContextMenu(void* window, void* anchor, long long packed_point, int undo_id,
                     int preview_id);

}  // namespace fenmarrow
