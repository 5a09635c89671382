// The Windows window: one fixed window with a title, a credit line and the
// button "执行", built on raw Win32 with the wide API throughout. Its
// procedure hands clicks, Ctrl+Z and drops to window_actions.h and follows
// the monitor's DPI.
// windows.h first: the others build on its types.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/preview/preview_list.h"
#include "app/win/ask_box_win.h"
#include "app/win/box_win.h"
#include "app/win/counting_dialog_win.h"
#include "app/win/dpi_win.h"
#include "app/win/explorer_menu_item_win.h"
#include "app/win/fonts_win.h"
#include "app/win/label_win.h"
#include "app/win/main_window_win.h"
#include "app/win/preview_window_win.h"
#include "app/win/resources.h"
#include "app/win/taskbar_win.h"
#include "app/win/window_menus_win.h"
#include "app/window/reasons.h"
#include "app/window/window_actions.h"
#include "app/window/window_layout.h"
#include "app/window/window_mail.h"
#include "app/window/window_texts.h"
#include "fsquery/win_path.h"
#include "journal/rename_journal.h"
#include "text/scoped_handle.h"

namespace fenmarrow {
namespace {

constexpr wchar_t kMainClass[] = L"FenmarrowMain";
// 按钮1. Not IDOK (1): Enter must not act as a click on a button that is not
// the default one.
constexpr int kButtonId = 100;
// Ctrl+Z and Ctrl+P, from the accelerator table and the context menu.
constexpr int kUndoId = 101;
constexpr int kPreviewId = 102;
// The click a preview's "执行" posts, with what it showed kept in the window.
constexpr int kPreviewRunId = 103;
// The system menu's item; such ids stay below 0xF000 and keep their low four
// bits clear, which the system uses.
constexpr UINT kSystemUndoId = 0x0010;
constexpr UINT kSystemPreviewId = 0x0020;
constexpr UINT kSystemCountingId = 0x0030;
constexpr UINT kSystemExplorerId = 0x0040;
// WM_COPYGLOBALDATA, which a drag from another process sends with
// WM_DROPFILES; no header names it.
constexpr UINT kCopyGlobalData = 0x0049;
// Work from other threads waits in the window's mail (WindowMail).
constexpr UINT kMailMessage = WM_APP + 1;

constexpr DWORD kMainStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kMainExStyle = 0;

// Everything the main window's procedure needs; lives in wWinMain.
struct MainWindow {
  HWND window = nullptr;
  HWND tip = nullptr;  // the button's tooltip
  HWND title = nullptr;
  HWND credit = nullptr;
  HWND button = nullptr;
  BaseFolderState base;
  PassController controller;
  WindowSide side;
  std::shared_ptr<WindowMail> mail;
  std::unique_ptr<TaskbarButton> taskbar;
  // What the preview showed, for the click its "执行" posted.
  std::optional<ShownNames> shown;

  std::u16string_view title_face;
  std::u16string_view credit_face;
  // The fonts for the window's DPI; the labels draw with the ones their
  // styles name.
  ScopedFont title_font;
  ScopedFont credit_font;
  ScopedFont button_font;
  LabelStyle title_style = {nullptr, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX};
  LabelStyle credit_style = {nullptr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX};

  MainWindow() = default;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;
  // The window goes with its state, also when an exception leaves
  // RunMainWindow: wWinMain's box must not show over a window that can no
  // longer be served (its procedure would reach state that is gone).
  ~MainWindow() {
    if (mail) mail->Close();
    if (window == nullptr) return;
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
  }
};

void MoveControl(HWND control, const ControlPlace& layout_place, int dpi) {
  if (control == nullptr) return;
  const ControlPlace place = ScalePlace(layout_place, dpi);
  SetWindowPos(control, nullptr, place.left, place.top, place.width, place.height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// Makes fonts for `dpi` and puts the controls at their places for it. The
// old fonts go only once nothing uses them any more.
void ApplyDpi(MainWindow& main, int dpi) {
  ScopedFont title_font =
      MakeLabelFont(ScaleToDpi(kTitleFontPixels, dpi), FW_BOLD, main.title_face);
  ScopedFont credit_font =
      MakeLabelFont(ScaleToDpi(kCreditFontPixels, dpi), FW_NORMAL, main.credit_face);
  ScopedFont button_font = MakeButtonFont(dpi, main.credit_face);
  main.title_style.font = title_font.get();
  main.credit_style.font = credit_font.get();
  HFONT shown_button_font = button_font.is_valid()
                                ? static_cast<HFONT>(button_font.get())
                                : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  if (main.button != nullptr) {
    SendMessageW(main.button, WM_SETFONT, reinterpret_cast<WPARAM>(shown_button_font), TRUE);
  }
  main.title_font = std::move(title_font);
  main.credit_font = std::move(credit_font);
  main.button_font = std::move(button_font);

  MoveControl(main.title, kTitlePlace, dpi);
  MoveControl(main.credit, kCreditPlace, dpi);
  MoveControl(main.button, kButtonPlace, dpi);
  if (main.window != nullptr) InvalidateRect(main.window, nullptr, TRUE);
}

// The monitor the program opens on: the one under the mouse, which is where
// the user just started it. The whole monitor, not its work area, so that
// the window sits where it does on a single screen whatever the taskbar.
ScreenArea OpeningMonitor() {
  POINT cursor = {0, 0};
  GetCursorPos(&cursor);
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  HMONITOR monitor = MonitorFromPoint(cursor, MONITOR_DEFAULTTOPRIMARY);
  if (monitor != nullptr && GetMonitorInfoW(monitor, &info)) {
    return {info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right - info.rcMonitor.left,
            info.rcMonitor.bottom - info.rcMonitor.top};
  }
  return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// The preview of the library; its 执行 clicks the button. Not during a
// pass, which would change what it reads.
void OpenPreviewOf(MainWindow& main) {
  if (main.controller.running()) return;
  const HWND window = main.window;
  OpenPreviewWindow(reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE)), window,
                    main.base, [&main, window](ShownNames shown) {
                      main.shown = std::move(shown);
                      PostMessageW(window, WM_COMMAND, MAKEWPARAM(kPreviewRunId, 0), 0);
                    },
                    main.side.set_taskbar);
}

// The paths of a drop from Explorer; the drop is released.
std::vector<std::u16string> TakeDroppedPaths(HDROP drop) {
  std::vector<std::u16string> paths;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    if (length == 0) continue;
    std::wstring path(length + 1, L'\0');
    const UINT copied = DragQueryFileW(drop, i, path.data(), length + 1);
    if (copied == 0) continue;
    paths.emplace_back(path.begin(), path.begin() + copied);
  }
  DragFinish(drop);
  return paths;
}

LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* main = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (main == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wparam) == kButtonId && HIWORD(wparam) == BN_CLICKED) {
        HandleClick(main->controller, main->base, main->side);
        return 0;
      }
      if (LOWORD(wparam) == kPreviewRunId && main->shown) {
        const ShownNames shown = *std::exchange(main->shown, std::nullopt);
        HandleClick(main->controller, main->base, main->side, &shown);
        return 0;
      }
      if (LOWORD(wparam) == kUndoId && HIWORD(wparam) == 1) {  // 1: from an accelerator
        HandleUndo(main->controller, main->base, main->side);
        return 0;
      }
      if (LOWORD(wparam) == kPreviewId && HIWORD(wparam) <= 1) {  // a menu, or an accelerator
        OpenPreviewOf(*main);
        return 0;
      }
      break;
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) == kSystemUndoId) {
        HandleUndo(main->controller, main->base, main->side);
        return 0;
      }
      if ((wparam & 0xFFF0) == kSystemPreviewId) {
        OpenPreviewOf(*main);
        return 0;
      }
      if ((wparam & 0xFFF0) == kSystemExplorerId) {
        ToggleExplorerMenu();
        ShowExplorerMenuState(window, kSystemExplorerId);
        return 0;
      }
      if ((wparam & 0xFFF0) == kSystemCountingId) {
        // Between passes only: a pass reads the file when it starts.
        if (!main->controller.running()) EditCountingSettings(window);
        return 0;
      }
      break;
    case WM_CONTEXTMENU: {
      // A right click on the window or its button, Shift+F10 or the menu key.
      const int chosen = TrackContextMenu(window, main->button, lparam, kUndoId, kPreviewId);
      if (chosen == kUndoId) HandleUndo(main->controller, main->base, main->side);
      if (chosen == kPreviewId) OpenPreviewOf(*main);
      return 0;
    }
    case WM_DROPFILES:
      HandleDrop(main->controller, main->base, TakeDroppedPaths(reinterpret_cast<HDROP>(wparam)),
                 main->side);
      return 0;
    case WM_CLOSE:
      // During a pass only note the wish: the pass stops after the folder in
      // progress and the window goes once the pass has returned.
      if (main->controller.RequestClose()) DestroyWindow(window);
      return 0;
    case WM_GETDPISCALEDSIZE: {
      // Asked before WM_DPICHANGED for the size at the new DPI; the system's
      // own guess scales the frame too, and the frame does not scale
      // linearly: the client area would be a few pixels off the layout.
      const int new_dpi = static_cast<int>(wparam);
      auto* size = reinterpret_cast<SIZE*>(lparam);
      const PixelSize outer =
          OuterSizeAtDpi(FrameAtDpi(kMainStyle, kMainExStyle, kLayoutDpi),
                         FrameAtDpi(kMainStyle, kMainExStyle, new_dpi), new_dpi);
      size->cx = outer.width;
      size->cy = outer.height;
      return TRUE;
    }
    case WM_DPICHANGED: {
      // Dragged to a monitor of another density, or the user changed the
      // scale: the system suggests the new rectangle, the fonts and the
      // controls follow.
      ApplyDpi(*main, HIWORD(wparam));
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case kMailMessage:
      if (main->mail) main->mail->Deliver();
      return 0;
    case WM_DESTROY:
      if (main->mail) main->mail->Close();
      main->window = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// The program's own icon at the size the system asks; the stock one should
// the resource be missing.
HICON LoadProgramIcon(HINSTANCE instance, int width_metric, int height_metric) {
  HANDLE icon = LoadImageW(instance, MAKEINTRESOURCEW(FENMARROW_ICON), IMAGE_ICON,
                           GetSystemMetrics(width_metric), GetSystemMetrics(height_metric),
                           LR_DEFAULTCOLOR | LR_SHARED);
  if (icon != nullptr) return static_cast<HICON>(icon);
  return LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
}

bool RegisterClasses(HINSTANCE instance) {
  WNDCLASSEXW main_class = {};
  main_class.cbSize = sizeof(main_class);
  main_class.lpfnWndProc = MainProc;
  main_class.hInstance = instance;
  main_class.hIcon = LoadProgramIcon(instance, SM_CXICON, SM_CYICON);
  main_class.hIconSm = LoadProgramIcon(instance, SM_CXSMICON, SM_CYSMICON);
  main_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  main_class.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  main_class.lpszClassName = kMainClass;
  return RegisterClassExW(&main_class) != 0 && RegisterLabelClass(instance);
}

HWND MakeChild(HWND parent, const wchar_t* window_class, std::u16string_view text, DWORD style,
               const ControlPlace& place, int id, void* data) {
  return CreateWindowExW(
      0, window_class, Wide(text).c_str(), WS_CHILD | WS_VISIBLE | style, place.left, place.top,
      place.width, place.height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
      reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)), data);
}

// Takes the waiting messages during a pass. The quit message is not lost: it
// is kept and posted again when the pass is over.
void PumpWindowMessages(PassController& controller) {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      controller.NoteQuit(static_cast<int>(message.wParam));
      return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Adds the button's tooltip, which says which folder a click tags.
HWND MakeButtonTip(const MainWindow& main, HINSTANCE instance) {
  HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             main.window, nullptr, instance, nullptr);
  if (tip == nullptr) return nullptr;
  TOOLINFOW tool = {};
  tool.cbSize = sizeof(tool);
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = main.window;
  tool.uId = reinterpret_cast<UINT_PTR>(main.button);
  std::wstring text = Wide(ButtonTip(main.base, std::nullopt, false));
  tool.lpszText = text.data();
  SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  // A width makes the tip break at its "\n".
  SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 600);
  return tip;
}

void SetButtonTip(const MainWindow& main, const std::u16string& text) {
  if (main.tip == nullptr) return;
  std::wstring wide = Wide(text);
  TOOLINFOW tool = {};
  tool.cbSize = sizeof(tool);
  tool.hwnd = main.window;
  tool.uId = reinterpret_cast<UINT_PTR>(main.button);
  tool.lpszText = wide.data();
  SendMessageW(main.tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

// An accelerator table, destroyed with DestroyAcceleratorTable.
struct AcceleratorTraits {
  static HACCEL InvalidValue() { return nullptr; }
  static bool IsValid(HACCEL table) { return table != nullptr; }
  static bool Free(HACCEL table) { return DestroyAcceleratorTable(table) != FALSE; }
};
using ScopedAccelerators = ScopedGeneric<HACCEL, AcceleratorTraits>;

// Ctrl+Z for undo, Ctrl+P for the preview.
ScopedAccelerators MakeAccelerators() {
  ACCEL keys[] = {{FCONTROL | FVIRTKEY, 'Z', kUndoId}, {FCONTROL | FVIRTKEY, 'P', kPreviewId}};
  return ScopedAccelerators(CreateAcceleratorTableW(keys, 2));
}

// Undo also from the system menu, which leaves the window's layout as it
// is; folders dropped from Explorer.
void AddUndoAndDrops(HWND window) {
  if (HMENU system = GetSystemMenu(window, FALSE)) {
    AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(system, MF_STRING, kSystemUndoId,
                (Wide(Text(Say::kMenuUndo).chinese) + L"\tCtrl+Z").c_str());
  }
  DragAcceptFiles(window, TRUE);
  // Explorer runs without elevation: for an elevated window the system drops
  // its drag messages unless they are let through. (Without elevation, or
  // where the call fails, nothing changes.)
  for (const UINT message :
       {static_cast<UINT>(WM_DROPFILES), static_cast<UINT>(WM_COPYDATA), kCopyGlobalData}) {
    ChangeWindowMessageFilterEx(window, message, MSGFLT_ALLOW, nullptr);
  }
}

// The message loop, until the quit message; its exit code.
int RunMessageLoop(const MainWindow& main, const ScopedAccelerators& accelerators) {
  MSG message;
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(message.wParam);
    if (got == -1) return 1;
    if (main.window != nullptr && accelerators.is_valid() &&
        TranslateAcceleratorW(main.window, accelerators.get(), &message)) {
      continue;
    }
    if (PreviewDialogMessage(&message)) continue;
    if (!IsDialogMessageW(main.window, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

// Makes the window hidden on the opening monitor at the 96-DPI size, so
// that the system gives it that monitor's DPI; then sizes it for that DPI,
// centres it and adds the controls. False when the window cannot be made.
bool CreateMainWindow(MainWindow& main, HINSTANCE instance) {
  const ScreenArea monitor = OpeningMonitor();
  const WindowOrigin first = CentredIn(monitor, {kWindowWidth, kWindowHeight});
  main.window = CreateWindowExW(kMainExStyle, kMainClass, L"", kMainStyle, first.left, first.top,
                                kWindowWidth, kWindowHeight, nullptr, nullptr, instance, &main);
  if (main.window == nullptr) return false;
  const int dpi = WindowDpi(main.window);
  const PixelSize outer = OuterSizeAtDpi(FrameAtDpi(kMainStyle, kMainExStyle, kLayoutDpi),
                                         FrameAtDpi(kMainStyle, kMainExStyle, dpi), dpi);
  const WindowOrigin origin = CentredIn(monitor, outer);
  SetWindowPos(main.window, nullptr, origin.left, origin.top, outer.width, outer.height,
               SWP_NOZORDER | SWP_NOACTIVATE);

  main.title = MakeChild(main.window, kLabelClass, kTitleText, 0, kTitlePlace, 0,
                         &main.title_style);  // 标签1
  main.credit = MakeChild(main.window, kLabelClass, kCreditText, 0, kCreditPlace, 0,
                          &main.credit_style);  // 标签2
  main.button = MakeChild(main.window, L"BUTTON", kButtonText,
                          WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER | BS_VCENTER | BS_MULTILINE,
                          kButtonPlace, kButtonId, nullptr);  // 按钮1
  ApplyDpi(main, dpi);
  return true;
}

// What the window lends the click, undo and drop handlers.
void LendSide(MainWindow& main, RenameJournal& journal) {
  main.side.set_button_caption = [&main](const std::u16string& caption) {
    SetWindowTextW(main.button, Wide(caption).c_str());
    UpdateWindow(main.window);
    UpdateWindow(main.button);
  };
  main.side.show_box = ShowBox;
  main.side.close_window = [&main] {
    if (main.window != nullptr) DestroyWindow(main.window);
  };
  main.side.post_quit = [](int code) { PostQuitMessage(code); };
  main.side.pump_messages = [&main] { PumpWindowMessages(main.controller); };
  main.side.set_button_tip = [&main](const std::u16string& tip) { SetButtonTip(main, tip); };
  // PostMessageW fails only for a window that is gone, or a full queue
  // (ERROR_NOT_ENOUGH_QUOTA): the work then waits for the next wake.
  main.mail = std::make_shared<WindowMail>(
      [window = main.window] { PostMessageW(window, kMailMessage, 0, 0); });
  main.side.post = [mail = main.mail](std::function<void()> work) { mail->Post(std::move(work)); };
  LendTips(main.side);
  main.side.ask_to_tag = [&main](const std::u16string& text) {
    return AskBox(main.window, text, std::u16string(kProgramCaption));
  };
  // Once the click that asked has returned.
  main.side.open_preview = [&main] {
    PostMessageW(main.window, WM_COMMAND, MAKEWPARAM(kPreviewId, 0), 0);
  };
  main.side.journal = &journal;
  main.taskbar = std::make_unique<TaskbarButton>(main.window);
  main.side.set_taskbar = [&main](const TaskbarProgress& progress) {
    main.taskbar->Show(progress);
  };
}

}  // namespace

int RunMainWindow(void* instance_handle, int show, const BaseFolderState& library,
                  RenameJournal& journal) {
  const auto instance = static_cast<HINSTANCE>(instance_handle);
  MainWindow main;
  main.base = library;
  const ScopedAccelerators accelerators = MakeAccelerators();

  INITCOMMONCONTROLSEX controls = {sizeof(controls),
                                   ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  if (!RegisterClasses(instance)) return 1;

  main.title_face = FirstInstalledFace(kTitleFaces, FaceInstalled);
  main.credit_face = FirstInstalledFace(kCreditFaces, FaceInstalled);
  if (!CreateMainWindow(main, instance)) return 1;
  LendSide(main, journal);
  main.tip = MakeButtonTip(main, instance);
  main.side.tips->ShowAndCount(main.base);

  AddUndoAndDrops(main.window);
  AddToSystemMenu(main.window, kSystemPreviewId,
                  (Wide(Text(Say::kMenuPreview).chinese) + L"\tCtrl+P").c_str());
  // The settings' items go above undo and the preview, which stay the
  // last two as in the context menu: Up from the menu's first item still
  // reaches the preview, and once more undo.
  if (InsertIntoSystemMenu(main.window, kSystemCountingId,
                           Wide(Text(Say::kMenuCounting).chinese).c_str(), kSystemUndoId)) {
    AddExplorerMenuItem(main.window, kSystemExplorerId, kSystemUndoId);
    InsertIntoSystemMenu(main.window, 0, nullptr, kSystemUndoId);
  }

  ShowWindow(main.window, show);
  UpdateWindow(main.window);
  OfferToRepointExplorerMenu(main.window);

  return RunMessageLoop(main, accelerators);
}

}  // namespace fenmarrow
