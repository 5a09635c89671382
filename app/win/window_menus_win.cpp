#include <windows.h>

#include "app/win/window_menus_win.h"
#include "app/window/reasons.h"
#include "fsquery/win_path.h"
#include "text/scoped_handle.h"

namespace fenmarrow {
namespace {

// A popup menu, destroyed with DestroyMenu.
struct MenuTraits {
  static HMENU InvalidValue() { return nullptr; }
  static bool IsValid(HMENU menu) { return menu != nullptr; }
  static bool Free(HMENU menu) { return DestroyMenu(menu) != FALSE; }
};

}  // namespace

bool AddToSystemMenu(void* window, unsigned id, const wchar_t* text) {
  HMENU system = GetSystemMenu(static_cast<HWND>(window), FALSE);
  if (system == nullptr) return false;
  return AppendMenuW(system, MF_STRING, id, text) != FALSE;
}

bool InsertIntoSystemMenu(void* window, unsigned id, const wchar_t* text, unsigned above) {
  HMENU system = GetSystemMenu(static_cast<HWND>(window), FALSE);
  if (system == nullptr) return false;
  const UINT kind = text == nullptr ? MF_SEPARATOR : MF_STRING;
  return InsertMenuW(system, above, MF_BYCOMMAND | kind, text == nullptr ? 0 : id, text) != FALSE;
}

int TrackContextMenu(void* window_handle, void* anchor, long long packed_point, int undo_id,
                     int preview_id) {
  const HWND window = static_cast<HWND>(window_handle);
  const ScopedGeneric<HMENU, MenuTraits> menu(CreatePopupMenu());
  if (!menu.is_valid()) return 0;
  // The same items, in the same order, as the system menu.
  const std::wstring undo = Wide(Text(Say::kMenuUndo).chinese) + L"\tCtrl+Z";
  const std::wstring preview = Wide(Text(Say::kMenuPreview).chinese) + L"\tCtrl+P";
  if (!AppendMenuW(menu.get(), MF_STRING, undo_id, undo.c_str()) ||
      !AppendMenuW(menu.get(), MF_STRING, preview_id, preview.c_str())) {
    return 0;
  }
  POINT at = {static_cast<short>(LOWORD(packed_point)), static_cast<short>(HIWORD(packed_point))};
  if (at.x == -1 && at.y == -1) {
    // From the keyboard: below the button, as a menu under its control.
    RECT place;
    if (anchor == nullptr || !GetWindowRect(static_cast<HWND>(anchor), &place)) {
      GetWindowRect(window, &place);
    }
    at = {place.left, place.bottom};
  }
  // TPM_RETURNCMD: the id chosen comes back here, 0 for none or a failure.
  return TrackPopupMenuEx(menu.get(),
                          TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, at.x,
                          at.y, window, nullptr);
}

}  // namespace fenmarrow
