#include <windows.h>
// After windows.h:
#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "app/preview/preview_layout.h"
#include "app/win/preview_list_view_win.h"
#include "fsquery/win_path.h"

namespace fenmarrow {

void* MakePreviewListView(void* parent_handle, int id, int dpi) {
  const HWND parent = static_cast<HWND>(parent_handle);
  // Virtual (LVS_OWNERDATA): the rows stay in the PreviewList, which asks
  // for no copy of thousands of rows and sorts them itself.
  HWND list = CreateWindowExW(
      WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
      WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS, 0, 0, 0,
      0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
      reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr);
  if (list == nullptr) return nullptr;
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER,
               LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  for (std::size_t i = 0; i < std::size(kPreviewColumns); ++i) {
    std::wstring title = Wide(ColumnTitle(kPreviewColumns[i]));
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    column.fmt = IsNumberColumn(kPreviewColumns[i]) ? LVCFMT_RIGHT : LVCFMT_LEFT;
    column.cx = ScaleToDpi(kPreviewColumnWidths[i], dpi);
    column.pszText = title.data();
    column.iSubItem = static_cast<int>(i);
    // -1 when it cannot be added: the list goes on with the columns it has.
    SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
  return list;
}

void ScaleListColumns(void* list_view, int old_dpi, int new_dpi) {
  const HWND list = static_cast<HWND>(list_view);
  if (list == nullptr || old_dpi <= 0) return;
  for (std::size_t i = 0; i < std::size(kPreviewColumns); ++i) {
    const int width = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, i, 0));
    if (width <= 0) continue;  // no such column
    SendMessageW(list, LVM_SETCOLUMNWIDTH, i, MAKELPARAM(MulDiv(width, new_dpi, old_dpi), 0));
  }
}

void StretchLastColumn(void* list_view, int dpi) {
  const HWND list = static_cast<HWND>(list_view);
  RECT client;
  if (list == nullptr || !GetClientRect(list, &client)) return;
  const std::size_t last = std::size(kPreviewColumns) - 1;
  int others = 0;
  for (std::size_t i = 0; i < last; ++i) {
    others += static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, i, 0));
  }
  const int least = ScaleToDpi(kPreviewColumnWidths[last], dpi);
  SendMessageW(list, LVM_SETCOLUMNWIDTH, last,
               MAKELPARAM(std::max(least, static_cast<int>(client.right) - others), 0));
}

std::vector<std::size_t> SelectedShownRows(void* list_view) {
  const HWND list = static_cast<HWND>(list_view);
  std::vector<std::size_t> rows;
  if (list == nullptr) return rows;  // no list view could be made
  int item = -1;
  while ((item = static_cast<int>(
              SendMessageW(list, LVM_GETNEXTITEM, item, MAKELPARAM(LVNI_SELECTED, 0)))) >= 0) {
    rows.push_back(static_cast<std::size_t>(item));
  }
  return rows;
}

namespace {

// The header's arrow on the sorted column, none on the others.
void ShowSortArrow(HWND list, const PreviewList& sorted) {
  const HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  if (header == nullptr) return;
  for (std::size_t i = 0; i < std::size(kPreviewColumns); ++i) {
    HDITEMW item = {};
    item.mask = HDI_FORMAT;
    if (!SendMessageW(header, HDM_GETITEMW, i, reinterpret_cast<LPARAM>(&item))) continue;
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (sorted.sort_column() == kPreviewColumns[i]) {
      item.fmt |= sorted.ascending() ? HDF_SORTUP : HDF_SORTDOWN;
    }
    SendMessageW(header, HDM_SETITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
}

}  // namespace

void ShowRows(void* list_view, const PreviewList& list, const std::vector<std::size_t>& selected) {
  const HWND view = static_cast<HWND>(list_view);
  if (view == nullptr) return;
  // Keeps the scroll position as rows come; fails only without memory, and
  // the list then shows the rows it had.
  SendMessageW(view, LVM_SETITEMCOUNT, list.size(), LVSICF_NOSCROLL);
  LVITEMW state = {};
  state.stateMask = LVIS_SELECTED;
  state.state = 0;
  SendMessageW(view, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
  state.state = LVIS_SELECTED;
  for (std::size_t row : selected) {
    if (row >= list.size()) continue;
    SendMessageW(view, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
  }
  ShowSortArrow(view, list);
  InvalidateRect(view, nullptr, FALSE);
}

void FillCell(void* display_info, const PreviewList& list) {
  auto* info = static_cast<NMLVDISPINFOW*>(display_info);
  LVITEMW& item = info->item;
  if ((item.mask & LVIF_TEXT) == 0 || item.pszText == nullptr || item.cchTextMax <= 0) return;
  item.pszText[0] = L'\0';
  if (item.iItem < 0 || static_cast<std::size_t>(item.iItem) >= list.size() || item.iSubItem < 0 ||
      static_cast<std::size_t>(item.iSubItem) >= std::size(kPreviewColumns)) {
    return;
  }
  const std::u16string text =
      list.Cell(static_cast<std::size_t>(item.iItem), kPreviewColumns[item.iSubItem]);
  // The list view's buffer, cut to fit as the list view cuts what it shows.
  const std::size_t length = std::min(text.size(), static_cast<std::size_t>(item.cchTextMax - 1));
  std::memcpy(item.pszText, text.data(), length * sizeof(wchar_t));
  item.pszText[length] = L'\0';
}

namespace {

// Opens the clipboard for `owner`, which another program may hold for a
// moment (a clipboard manager reading what was just copied).
bool OpenClipboardFor(HWND owner) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (OpenClipboard(owner)) return true;
    Sleep(20);
  }
  return false;
}

}  // namespace

bool CopyToClipboard(void* owner, const std::u16string& text) {
  // The owner must be a window: with none, EmptyClipboard leaves the
  // clipboard without an owner, and SetClipboardData fails.
  if (owner == nullptr || !OpenClipboardFor(static_cast<HWND>(owner))) return false;
  bool copied = false;
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  if (EmptyClipboard()) {
    // Movable, as the clipboard requires.
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes); memory != nullptr) {
      if (void* locked = GlobalLock(memory); locked != nullptr) {
        std::memcpy(locked, text.c_str(), bytes);
        GlobalUnlock(memory);
        // Once taken, the memory is the system's; if not, it is still ours.
        copied = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
      }
      if (!copied) GlobalFree(memory);
    }
  }
  CloseClipboard();
  return copied;
}

}  // namespace fenmarrow
