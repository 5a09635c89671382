// windows.h first: the others build on its types.
#include <windows.h>

#include <string>

#include "app/win/label_win.h"

namespace fenmarrow {
namespace {

LRESULT CALLBACK LabelProc(HWND label, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    // WM_NCCREATE brings the LabelStyle given to CreateWindowExW; WM_PAINT reads it back from
    // GWLP_USERDATA.
    case WM_NCCREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(label, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      break;
    }
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT fills the whole label
    // The default handler stores the text; invalidating without erasing is enough because WM_PAINT
    // fills the whole area.
    case WM_SETTEXT: {
      const LRESULT result = DefWindowProcW(label, message, wparam, lparam);
      InvalidateRect(label, nullptr, FALSE);
      return result;
    }
    case WM_PAINT: {
      const auto* style =
          reinterpret_cast<const LabelStyle*>(GetWindowLongPtrW(label, GWLP_USERDATA));
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(label, &paint);
      RECT area;
      GetClientRect(label, &area);
      FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
      // One more unit than the length for the terminator; the resize keeps only what
      // GetWindowTextW copied.
      std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(label)) + 1, L'\0');
      text.resize(static_cast<std::size_t>(
          GetWindowTextW(label, text.data(), static_cast<int>(text.size()))));
      // The system's colour for text on COLOR_BTNFACE: black on the usual
      // grey, and still readable in a high-contrast theme whose face is black.
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      SetBkMode(dc, TRANSPARENT);
      // With no style or no font, the DC's own font draws; the old font is restored only when one
      // was swapped in.
      HGDIOBJ old_font =
          style != nullptr && style->font != nullptr ? SelectObject(dc, style->font) : nullptr;
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area,
                style != nullptr ? style->format : DT_LEFT | DT_NOPREFIX);
      if (old_font != nullptr) SelectObject(dc, old_font);
      EndPaint(label, &paint);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(label, message, wparam, lparam);
}

}  // namespace

bool RegisterLabelClass(void* instance) {
  WNDCLASSEXW label_class = {};
  label_class.cbSize = sizeof(label_class);
  label_class.lpfnWndProc = LabelProc;
  label_class.hInstance = static_cast<HINSTANCE>(instance);
  // No background brush: WM_ERASEBKGND is swallowed and WM_PAINT paints the face colour.
  label_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  label_class.lpszClassName = kLabelClass;
  return RegisterClassExW(&label_class) != 0;
}

}  // namespace fenmarrow
