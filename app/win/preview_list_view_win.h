// The preview's list view on Windows: a virtual report list over a
// PreviewList, its columns, its sort arrow, its selection across a sort, and
// the clipboard Ctrl+C fills. Windows files only; no windows.h here (a
// window is a void*, an HWND).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/preview/preview_list.h"

namespace fenmarrow {

// Makes the list view, a child of `parent` with the control id `id`, with
// the columns at `dpi`. Null when the system makes none.
// (preview, 200, 144) → a list whose 文件夹 column is 285 pixels wide.
void* MakePreviewListView(void* parent, int id, int dpi);

// The columns' widths from `old_dpi` to `new_dpi`, as the user left them.
// (list, 96, 144) → a column the user made 100 wide becomes 150.
void ScaleListColumns(void* list_view, int old_dpi, int new_dpi);

// The last column to the list's right edge, as the width left over; no
// narrower than it was made. (a list 760 wide, the others 580 wide) → the
// last one 180 wide, less the list's border.
void StretchLastColumn(void* list_view, int dpi);

// The rows selected, by where they are shown (0 at the top): the second
// and fourth selected → {1, 3}.
std::vector<std::size_t> SelectedShownRows(void* list_view);

// Shows `list` as it is now: its row count, its sort arrow, and the rows
// `selected` (by where they stand, 0 at the top) selected.
// ({B, A} sorted by folder, {1}) → two rows, B, shown second, selected.
void ShowRows(void* list_view, const PreviewList& list, const std::vector<std::size_t>& selected);

// Answers the list view's request for a cell's text (an NMLVDISPINFOW).
// (row 0, sub-item 2, Summer with 120 pictures shown first) → u"120".
void FillCell(void* display_info, const PreviewList& list);

// Puts `text` on the clipboard for `owner`; false when the clipboard could
// not be had (another program holds it) or the memory not be found.
// (preview, u"文件夹\t新名称…") → true, and Notepad pastes that text.
bool CopyToClipboard(void* owner, const std::u16string& text);

}  // namespace fenmarrow
