// The preview window: a status line, the list view, the totals line and the
// button "执行", laid out from 96-DPI places for the window's DPI and sized
// with it; the rows come from a PreviewFeed through posted messages.
// windows.h first: the others build on its types.
#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/library.h"
#include "app/preview/preview_feed.h"
#include "app/preview/preview_layout.h"
#include "app/preview/preview_list.h"
#include "app/preview/preview_presenter.h"
#include "app/win/dpi_win.h"
#include "app/win/fonts_win.h"
#include "app/win/preview_list_view_win.h"
#include "app/win/preview_window_win.h"
#include "app/window/reasons.h"
#include "app/window/window_texts.h"
#include "fsquery/win_path.h"

namespace fenmarrow {
namespace {

constexpr wchar_t kPreviewClass[] = L"FenmarrowPreview";
constexpr int kListId = 200;
// Rows or the end can be taken (the feed's wake, from its thread).
constexpr UINT kRowsReady = WM_APP + 1;
// Takes the rows also when a wake was lost: PostMessageW fails once the
// queue holds its limit of messages.
constexpr UINT_PTR kPollTimer = 1;
constexpr UINT kPollMilliseconds = 250;
constexpr DWORD kPreviewStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kPreviewExStyle = 0;
// LVFI_SUBSTRING (Vista), which mingw's commctrl.h lacks: the same as
// LVFI_PARTIAL.
constexpr UINT kFindSubstring = 0x0004;

struct Preview {
  HWND window = nullptr;
  HWND status = nullptr;
  HWND list = nullptr;
  HWND totals = nullptr;
  HWND run = nullptr;
  int dpi = kLayoutDpi;
  std::u16string_view chinese_face;
  ScopedFont font;  // the controls' font at `dpi`
  PreviewPresenter presenter;
  std::function<void(ShownNames)> run_pass;
  std::function<void(const TaskbarProgress&)> show_taskbar;
  TaskbarProgress taskbar;  // what it last showed there
  // Last: it stops, and posts no more, before the rest goes.
  std::optional<PreviewFeed> feed;
};

// The open preview, on the window's thread; its window owns it, and
// WM_NCDESTROY lets it go.
std::unique_ptr<Preview> g_preview;

void Place(HWND control, const ControlPlace& place) {
  if (control == nullptr) return;
  SetWindowPos(control, nullptr, place.left, place.top, place.width, place.height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void Layout(const Preview& preview) {
  RECT client;
  if (!GetClientRect(preview.window, &client)) return;
  const PreviewPlaces places = PreviewLayout(client.right, client.bottom, preview.dpi);
  Place(preview.status, places.status);
  Place(preview.list, places.list);
  Place(preview.totals, places.totals);
  Place(preview.run, places.run);
  StretchLastColumn(preview.list, preview.dpi);
}

// Fonts for `dpi`, the columns scaled from the DPI before, and the places.
void ApplyDpi(Preview& preview, int dpi) {
  ScopedFont font = MakeButtonFont(dpi, preview.chinese_face);
  const HFONT shown = font.is_valid() ? static_cast<HFONT>(font.get())
                                      : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  for (HWND control : {preview.status, preview.list, preview.totals, preview.run}) {
    if (control != nullptr)
      SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(shown), TRUE);
  }
  // The old font goes once nothing draws with it.
  preview.font = std::move(font);
  if (preview.list != nullptr && dpi != preview.dpi)
    ScaleListColumns(preview.list, preview.dpi, dpi);
  preview.dpi = dpi;
  Layout(preview);
}

void SetText(HWND control, const std::u16string& text) {
  if (control != nullptr) SetWindowTextW(control, Wide(text).c_str());
}

// The owner's taskbar button, told only of changes.
void ShowTaskbar(Preview& preview, const TaskbarProgress& progress) {
  if (progress == preview.taskbar || !preview.show_taskbar) return;
  preview.taskbar = progress;
  preview.show_taskbar(progress);
}

// The status and totals lines as the presenter says them.
void ShowLines(const Preview& preview) {
  SetText(preview.status, preview.presenter.status());
  SetText(preview.totals, preview.presenter.totals());
}

void TakeRows(Preview& preview) {
  if (!preview.feed) return;
  const PreviewPresenter::Redraw redraw =
      preview.presenter.Take(preview.feed->Take(), SelectedShownRows(preview.list));
  if (redraw.rows_added) {
    ShowRows(preview.list, preview.presenter.list(), redraw.selected);
    // A scroll bar may have come with them.
    StretchLastColumn(preview.list, preview.dpi);
  }
  ShowLines(preview);
  ShowTaskbar(preview, preview.presenter.taskbar());
  if (preview.presenter.finished()) KillTimer(preview.window, kPollTimer);
}

void SortBy(Preview& preview, int sub_item) {
  if (sub_item < 0 || static_cast<std::size_t>(sub_item) >= std::size(kPreviewColumns)) return;
  const PreviewPresenter::Redraw redraw =
      preview.presenter.SortBy(kPreviewColumns[sub_item], SelectedShownRows(preview.list));
  ShowRows(preview.list, preview.presenter.list(), redraw.selected);
}

// Ctrl+C: the selected rows, or every row, as tab-separated lines.
void Copy(Preview& preview) {
  preview.presenter.Copy(
      SelectedShownRows(preview.list), u"\r\n",
      [&preview](const std::u16string& text) { return CopyToClipboard(preview.window, text); });
  ShowLines(preview);
}

// As the main window's button: the preview goes first, its reading with it.
void Run(Preview& preview) {
  std::function<void(ShownNames)> run_pass = std::move(preview.run_pass);
  ShownNames shown = preview.presenter.Shown();
  DestroyWindow(preview.window);  // `preview` is gone from here on
  if (run_pass) run_pass(std::move(shown));
}

LRESULT OnNotify(Preview& preview, const NMHDR& header) {
  if (header.hwndFrom != preview.list) return 0;
  switch (header.code) {
    case LVN_GETDISPINFOW:
      FillCell(const_cast<NMHDR*>(&header), preview.presenter.list());
      break;
    case LVN_COLUMNCLICK:
      SortBy(preview, reinterpret_cast<const NMLISTVIEW&>(header).iSubItem);
      break;
    case LVN_ODFINDITEMW: {
      // The list asks for the row the user typed (or LVM_FINDITEM): "Return
      // the index of the item found, or -1 if no item is found". Answering
      // 0 would send every typed letter to the first row.
      const auto& find = reinterpret_cast<const NMLVFINDITEMW&>(header);
      const LVFINDINFOW& info = find.lvfi;
      // LVFI_PARTIAL "implies use of LVFI_STRING" (Wine's list sends it
      // without), and LVFI_WRAP alone asks for a string too. A search by
      // lParam or by place finds nothing here.
      const bool partial = (info.flags & (LVFI_PARTIAL | kFindSubstring)) != 0;
      const bool by_text = (info.flags & LVFI_STRING) || partial || info.flags == LVFI_WRAP;
      if (!by_text || (info.flags & (LVFI_PARAM | LVFI_NEARESTXY)) || info.psz == nullptr) {
        return -1;
      }
      const std::wstring_view typed(info.psz);
      const std::optional<std::size_t> found = preview.presenter.list().FindTyped(
          std::u16string(typed.begin(), typed.end()),
          find.iStart < 0 ? 0 : static_cast<std::size_t>(find.iStart), !partial,
          (info.flags & LVFI_WRAP) != 0);
      return found ? static_cast<LRESULT>(*found) : -1;
    }
    default:
      break;
  }
  return 0;
}

void LimitSize(const Preview& preview, MINMAXINFO& limits) {
  const PixelSize frame = FrameAtDpi(kPreviewStyle, kPreviewExStyle, preview.dpi);
  limits.ptMinTrackSize.x = ScaleToDpi(kPreviewMinClient.width, preview.dpi) + frame.width;
  limits.ptMinTrackSize.y = ScaleToDpi(kPreviewMinClient.height, preview.dpi) + frame.height;
}

LRESULT CALLBACK PreviewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    static_cast<Preview*>(create->lpCreateParams)->window = window;
  }
  auto* preview = reinterpret_cast<Preview*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (preview == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  switch (message) {
    case kRowsReady:
    case WM_TIMER:
      TakeRows(*preview);
      return 0;
    case WM_NOTIFY:
      return OnNotify(*preview, *reinterpret_cast<const NMHDR*>(lparam));
    case WM_COMMAND:
      // IDOK: the button, or Enter anywhere in the window; IDCANCEL: Esc.
      if (LOWORD(wparam) == IDOK) {
        Run(*preview);
        return 0;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        DestroyWindow(window);
        return 0;
      }
      break;
    case DM_GETDEFID:
      return MAKELRESULT(IDOK, DC_HASDEFID);
    case WM_CTLCOLORSTATIC: {
      // The system's colours for text on a window's face, so that a
      // high-contrast theme applies.
      const HDC dc = reinterpret_cast<HDC>(wparam);
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_SYSCOLORCHANGE:
      // Common controls take the new colours only when told.
      if (preview->list != nullptr) SendMessageW(preview->list, WM_SYSCOLORCHANGE, 0, 0);
      break;
    case WM_SIZE:
      Layout(*preview);
      return 0;
    case WM_GETMINMAXINFO:
      LimitSize(*preview, *reinterpret_cast<MINMAXINFO*>(lparam));
      return 0;
    case WM_GETDPISCALEDSIZE: {
      // The client area as the user left it, scaled, inside the frame drawn
      // at the new DPI: the system's guess scales the frame as well. The
      // size given is "the pending size of the window", at the current DPI.
      auto* size = reinterpret_cast<SIZE*>(lparam);
      const int new_dpi = static_cast<int>(wparam);
      const PixelSize outer = RescaledOuterSize(
          {size->cx, size->cy}, FrameAtDpi(kPreviewStyle, kPreviewExStyle, preview->dpi),
          preview->dpi, FrameAtDpi(kPreviewStyle, kPreviewExStyle, new_dpi), new_dpi);
      size->cx = outer.width;
      size->cy = outer.height;
      return TRUE;
    }
    case WM_DPICHANGED: {
      ApplyDpi(*preview, HIWORD(wparam));
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_DESTROY:
      preview->feed.reset();  // stops the reading; no more posts to this window
      KillTimer(window, kPollTimer);
      return 0;
    case WM_NCDESTROY:
      // Closed while it read: the button shows no reading any more.
      if (preview != nullptr) ShowTaskbar(*preview, {});
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      if (g_preview.get() == preview) g_preview.reset();
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

bool RegisterPreviewClass(HINSTANCE instance) {
  WNDCLASSEXW existing = {};
  existing.cbSize = sizeof(existing);
  if (GetClassInfoExW(instance, kPreviewClass, &existing)) return true;
  WNDCLASSEXW preview_class = {};
  preview_class.cbSize = sizeof(preview_class);
  preview_class.lpfnWndProc = PreviewProc;
  preview_class.hInstance = instance;
  preview_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  preview_class.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  preview_class.lpszClassName = kPreviewClass;
  return RegisterClassExW(&preview_class) != 0;
}

// The work area of the monitor that shows most of `owner`.
ScreenArea MonitorOf(HWND owner) {
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  HMONITOR monitor = MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY);
  if (monitor != nullptr && GetMonitorInfoW(monitor, &info)) {
    return {info.rcWork.left, info.rcWork.top, info.rcWork.right - info.rcWork.left,
            info.rcWork.bottom - info.rcWork.top};
  }
  return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

HWND MakeControl(const Preview& preview, const wchar_t* window_class, std::u16string_view text,
                 DWORD style, int id) {
  return CreateWindowExW(
      0, window_class, Wide(text).c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
      preview.window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
      reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(preview.window, GWLP_HINSTANCE)), nullptr);
}

// Sizes the window made hidden on the owner's monitor for the DPI the
// system gave it there, centres it, and adds the controls.
void Furnish(Preview& preview, const ScreenArea& monitor) {
  const int dpi = WindowDpi(preview.window);
  const PixelSize frame = FrameAtDpi(kPreviewStyle, kPreviewExStyle, dpi);
  const PixelSize outer = {ScaleToDpi(kPreviewClient.width, dpi) + frame.width,
                           ScaleToDpi(kPreviewClient.height, dpi) + frame.height};
  const WindowOrigin origin = CentredIn(monitor, outer);
  SetWindowPos(preview.window, nullptr, origin.left, origin.top, outer.width, outer.height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  constexpr DWORD kLine = SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS | SS_CENTERIMAGE;
  preview.status = MakeControl(preview, L"STATIC", u"", kLine, 0);
  // Made in the order Tab visits them: the list, then the button.
  preview.list = static_cast<HWND>(MakePreviewListView(preview.window, kListId, dpi));
  preview.totals = MakeControl(preview, L"STATIC", u"", kLine, 0);
  preview.run =
      MakeControl(preview, L"BUTTON", kPreviewRunText, WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK);
  preview.dpi = dpi;
  ApplyDpi(preview, dpi);
}

}  // namespace

bool OpenPreviewWindow(void* instance_handle, void* owner_handle, const BaseFolderState& library,
                       std::function<void(ShownNames)> run_pass,
                       std::function<void(const TaskbarProgress&)> show_taskbar) {
  const auto instance = static_cast<HINSTANCE>(instance_handle);
  const auto owner = static_cast<HWND>(owner_handle);
  if (g_preview) DestroyWindow(g_preview->window);  // lets it go
  if (!RegisterPreviewClass(instance)) return false;
  g_preview = std::make_unique<Preview>();
  Preview& preview = *g_preview;
  preview.run_pass = std::move(run_pass);
  preview.show_taskbar = std::move(show_taskbar);
  preview.chinese_face = FirstInstalledFace(kCreditFaces, FaceInstalled);
  const ScreenArea monitor = MonitorOf(owner);
  const WindowOrigin first = CentredIn(monitor, kPreviewClient);
  // Owned by the main window: above it, minimised and closed with it.
  const HWND window = CreateWindowExW(kPreviewExStyle, kPreviewClass, Wide(kPreviewCaption).c_str(),
                                      kPreviewStyle, first.left, first.top, kPreviewClient.width,
                                      kPreviewClient.height, owner, nullptr, instance, &preview);
  if (window == nullptr) {
    // A window that got as far as WM_NCCREATE has let its state go already.
    g_preview.reset();
    return false;
  }
  Furnish(preview, monitor);
  preview.feed.emplace(library, [window] { PostMessageW(window, kRowsReady, 0, 0); });
  SetTimer(window, kPollTimer, kPollMilliseconds, nullptr);
  ShowLines(preview);
  ShowWindow(window, SW_SHOW);
  SetFocus(preview.list != nullptr ? preview.list : preview.run);
  return true;
}

bool PreviewDialogMessage(void* message_pointer) {
  auto* message = static_cast<MSG*>(message_pointer);
  if (!g_preview || g_preview->window == nullptr) return false;
  const HWND window = g_preview->window;
  if (message->hwnd != window && !IsChild(window, message->hwnd)) return false;
  if (message->message == WM_KEYDOWN && message->wParam == 'C' && GetKeyState(VK_CONTROL) < 0) {
    Copy(*g_preview);
    return true;
  }
  return IsDialogMessageW(window, message) != FALSE;
}

}  // namespace fenmarrow
