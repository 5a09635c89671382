// The Windows program: one fixed window with a title, a credit line and the
// button "执行", built on raw Win32 with the wide API throughout.
// windows.h first: the others build on its types.
#include <windows.h>

#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/box_log.h"
#include "app/command_line.h"
#include "app/library.h"
#include "app/monitor_dpi.h"
#include "app/program_folder.h"
#include "app/resources.h"
#include "app/window_actions.h"
#include "app/window_layout.h"
#include "app/window_texts.h"
#include "tagging/rename_journal.h"

namespace fenmarrow {
namespace {

constexpr wchar_t kMainClass[] = L"FenmarrowMain";
constexpr wchar_t kLabelClass[] = L"FenmarrowLabel";
// 按钮1. Not IDOK (1): Enter must not act as a click on a button that is not
// the default one.
constexpr int kButtonId = 100;
// Ctrl+Z, from the accelerator table.
constexpr int kUndoId = 101;
// The system menu's item; such ids stay below 0xF000 and keep their low four
// bits clear, which the system uses.
constexpr UINT kSystemUndoId = 0x0010;
// WM_COPYGLOBALDATA, which a drag from another process sends with
// WM_DROPFILES; no header names it.
constexpr UINT kCopyGlobalData = 0x0049;

// char16_t and wchar_t are both UTF-16 units on Windows.
std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

// COM on this thread for as long as the session lives; only a successful
// call is balanced.
class ComSession {
 public:
  explicit ComSession(DWORD apartment) : ok_(SUCCEEDED(CoInitializeEx(nullptr, apartment))) {}
  ~ComSession() {
    if (ok_) CoUninitialize();
  }
  ComSession(const ComSession&) = delete;
  ComSession& operator=(const ComSession&) = delete;

 private:
  bool ok_;
};

// OLE for the user-interface thread, for as long as the program runs.
class OleSession {
 public:
  OleSession() : ok_(SUCCEEDED(OleInitialize(nullptr))) {}
  ~OleSession() {
    if (ok_) OleUninitialize();
  }
  OleSession(const OleSession&) = delete;
  OleSession& operator=(const OleSession&) = delete;

 private:
  bool ok_;
};

struct FontDeleter {
  void operator()(HFONT font) const { DeleteObject(font); }
};
using UniqueFont = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

// The per-monitor calls exist only in the user32 of Windows 10 (1607) and
// later. Linking them would stop the program loading on Windows 7 and 8, so
// they are looked up at run time; without them every window has the system's
// DPI, which is what those systems scale for anyway.
class DpiApi {
 public:
  DpiApi() {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 != nullptr) {
      Find(user32, "GetDpiForWindow", get_dpi_for_window_);
      Find(user32, "AdjustWindowRectExForDpi", adjust_window_rect_ex_for_dpi_);
      Find(user32, "SystemParametersInfoForDpi", system_parameters_info_for_dpi_);
    }
  }

  // The DPI of the whole screen (the only one before per-monitor DPI): the
  // screen's LOGPIXELSY; 96 if even that fails.
  static int SystemDpi() {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return kLayoutDpi;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kLayoutDpi;
  }

  int WindowDpi(HWND window) const {
    if (get_dpi_for_window_ != nullptr) {
      // 0 means an invalid window; the system's DPI is the best guess then.
      const UINT dpi = get_dpi_for_window_(window);
      if (dpi != 0) return static_cast<int>(dpi);
    }
    // Windows 8.1: the monitor that shows most of the window, as the user
    // set its scale (the manifest makes the process per-monitor aware there).
    const int monitor_dpi = MonitorDpi(
        reinterpret_cast<std::uintptr_t>(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)));
    return monitor_dpi > 0 ? monitor_dpi : SystemDpi();
  }

  // The frame the system draws around a client area at `dpi`. Without the
  // per-monitor call only the system DPI's frame is known, and it stands for
  // any DPI: only Windows 8.1 can move such a window to another DPI, and
  // there WM_DPICHANGED brings the rectangle to take.
  PixelSize FrameAt(DWORD style, DWORD ex_style, int dpi) const {
    RECT frame = {0, 0, 0, 0};
    const bool ok = adjust_window_rect_ex_for_dpi_ != nullptr
                        ? adjust_window_rect_ex_for_dpi_(&frame, style, FALSE, ex_style,
                                                         static_cast<UINT>(dpi)) != FALSE
                        : AdjustWindowRectEx(&frame, style, FALSE, ex_style) != FALSE;
    if (!ok) return {0, 0};
    return {frame.right - frame.left, frame.bottom - frame.top};
  }

  // The font the system uses for the text of message boxes, at `dpi`.
  bool MessageFont(int dpi, LOGFONTW& font) const {
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof(metrics);
    if (system_parameters_info_for_dpi_ != nullptr &&
        system_parameters_info_for_dpi_(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0,
                                        static_cast<UINT>(dpi)) != FALSE) {
      font = metrics.lfMessageFont;
      return true;
    }
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0) == FALSE) {
      return false;
    }
    // That one is given at the system's DPI.
    font = metrics.lfMessageFont;
    font.lfHeight = MulDiv(font.lfHeight, dpi, SystemDpi());
    return true;
  }

 private:
  template <typename Function>
  static void Find(HMODULE module, const char* name, Function& function) {
    // Through void(*)(), the one function type that converts to any other
    // without a warning.
    function =
        reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
  }

  UINT(WINAPI* get_dpi_for_window_)(HWND) = nullptr;
  BOOL(WINAPI* adjust_window_rect_ex_for_dpi_)(RECT*, DWORD, BOOL, DWORD, UINT) = nullptr;
  BOOL(WINAPI* system_parameters_info_for_dpi_)(UINT, UINT, void*, UINT, UINT) = nullptr;
};

bool FaceInstalled(std::u16string_view face) {
  if (face.empty() || face.size() >= LF_FACESIZE) return false;
  LOGFONTW query = {};
  query.lfCharSet = DEFAULT_CHARSET;
  for (std::size_t i = 0; i < face.size(); ++i) query.lfFaceName[i] = face[i];
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return false;
  bool found = false;
  EnumFontFamiliesExW(
      screen, &query,
      [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found_flag) -> int {
        *reinterpret_cast<bool*>(found_flag) = true;
        return 0;  // one is enough
      },
      reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

UniqueFont MakeLabelFont(int pixels, LONG weight, std::u16string_view face) {
  LOGFONTW font = {};
  font.lfHeight = -pixels;
  font.lfWeight = weight;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfOutPrecision = OUT_DEFAULT_PRECIS;
  font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  font.lfQuality = PROOF_QUALITY;
  font.lfPitchAndFamily = DEFAULT_PITCH;
  const std::size_t length = face.size() < LF_FACESIZE - 1 ? face.size() : LF_FACESIZE - 1;
  for (std::size_t i = 0; i < length; ++i) font.lfFaceName[i] = face[i];
  return UniqueFont(CreateFontIndirectW(&font));
}

// How a label draws its text; lives as long as the label.
struct LabelStyle {
  HFONT font;
  UINT format;
};

LRESULT CALLBACK LabelProc(HWND label, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(label, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      break;
    }
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT fills the whole label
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
      std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(label)) + 1, L'\0');
      text.resize(static_cast<std::size_t>(
          GetWindowTextW(label, text.data(), static_cast<int>(text.size()))));
      // The system's colour for text on COLOR_BTNFACE: black on the usual
      // grey, and still readable in a high-contrast theme whose face is black.
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      SetBkMode(dc, TRANSPARENT);
      HGDIOBJ old_font = style != nullptr ? SelectObject(dc, style->font) : nullptr;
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

// Every character the button shows that is not a digit, "/" or a space:
// "执行" and the progress "已处理 12/120".
constexpr std::u16string_view kButtonCharacters = u"执行已处理";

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

  DpiApi dpi_api;
  std::u16string_view title_face;
  std::u16string_view credit_face;
  // The fonts for the window's DPI; the labels draw with the ones their
  // styles name.
  UniqueFont title_font;
  UniqueFont credit_font;
  UniqueFont button_font;
  LabelStyle title_style = {nullptr, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX};
  LabelStyle credit_style = {nullptr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX};

  MainWindow() = default;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;
  // The window goes with its state, also when an exception leaves
  // RunProgram: wWinMain's box must not show over a window that can no
  // longer be served (its procedure would reach state that is gone).
  ~MainWindow() {
    if (window == nullptr) return;
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
  }
};

// Whether `font` itself has a glyph for every character of `text`.
bool FontCovers(HFONT font, std::u16string_view text) {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return true;  // unknown: keep the system's choice
  HGDIOBJ old_font = SelectObject(screen, font);
  const std::wstring wide = Wide(text);
  std::wstring glyphs(wide.size(), L'\0');
  const DWORD done =
      GetGlyphIndicesW(screen, wide.c_str(), static_cast<int>(wide.size()),
                       reinterpret_cast<WORD*>(glyphs.data()), GGI_MARK_NONEXISTING_GLYPHS);
  SelectObject(screen, old_font);
  ReleaseDC(nullptr, screen);
  if (done == GDI_ERROR) return true;
  return glyphs.find(static_cast<wchar_t>(0xFFFF)) == std::wstring::npos;
}

// The system's message font at `dpi`. A Western Windows names a face without
// Chinese (Segoe UI, Tahoma) and counts on font linking to borrow the
// characters from another face; where the button's texts are not in the
// face itself, a face that has them is asked for by name, at the same size
// and weight, so that "执行" never depends on that borrowing.
UniqueFont MakeButtonFont(const DpiApi& api, int dpi, std::u16string_view chinese_face) {
  LOGFONTW font = {};
  if (!api.MessageFont(dpi, font)) return nullptr;
  UniqueFont made(CreateFontIndirectW(&font));
  if (made == nullptr || chinese_face.empty() || chinese_face.size() >= LF_FACESIZE) return made;
  if (FontCovers(made.get(), kButtonCharacters)) return made;
  std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), L'\0');
  for (std::size_t i = 0; i < chinese_face.size(); ++i) font.lfFaceName[i] = chinese_face[i];
  UniqueFont chinese(CreateFontIndirectW(&font));
  return chinese != nullptr ? std::move(chinese) : std::move(made);
}

void MoveControl(HWND control, const ControlPlace& layout_place, int dpi) {
  if (control == nullptr) return;
  const ControlPlace place = ScalePlace(layout_place, dpi);
  SetWindowPos(control, nullptr, place.left, place.top, place.width, place.height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// Makes fonts for `dpi` and puts the controls at their places for it. The
// old fonts go only once nothing uses them any more.
void ApplyDpi(MainWindow& main, int dpi) {
  UniqueFont title_font =
      MakeLabelFont(ScaleToDpi(kTitleFontPixels, dpi), FW_BOLD, main.title_face);
  UniqueFont credit_font =
      MakeLabelFont(ScaleToDpi(kCreditFontPixels, dpi), FW_NORMAL, main.credit_face);
  UniqueFont button_font = MakeButtonFont(main.dpi_api, dpi, main.credit_face);
  main.title_style.font = title_font.get();
  main.credit_style.font = credit_font.get();
  HFONT shown_button_font = button_font != nullptr
                                ? button_font.get()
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
// the user just started it. The whole monitor, as the primary screen's full
// size was used before there were several.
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

void ShowBox(const std::u16string& text, const std::u16string& caption) {
  if (const wchar_t* log = _wgetenv(L"FENMARROW_BOX_LOG"); log != nullptr && *log != L'\0') {
    AppendBoxToLog(log, text, caption);
  }
  // No owner and task-modal: the main window takes no input while it shows.
  MessageBoxW(nullptr, Wide(text).c_str(), Wide(caption).c_str(), MB_OK | MB_TASKMODAL);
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
      if (LOWORD(wparam) == kUndoId && HIWORD(wparam) == 1) {  // 1: from an accelerator
        HandleUndo(main->controller, main->base, main->side);
        return 0;
      }
      break;
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) == kSystemUndoId) {
        HandleUndo(main->controller, main->base, main->side);
        return 0;
      }
      break;
    case WM_DROPFILES: {
      const auto drop = reinterpret_cast<HDROP>(wparam);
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
      HandleDrop(main->controller, main->base, paths, main->side);
      return 0;
    }
    case WM_CLOSE:
      // During a pass only note the wish: the pass stops after the folder in
      // progress and the window goes once the pass has returned.
      if (main->controller.RequestClose()) DestroyWindow(window);
      return 0;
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
    case WM_DESTROY:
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
  if (RegisterClassExW(&main_class) == 0) return false;

  WNDCLASSEXW label_class = {};
  label_class.cbSize = sizeof(label_class);
  label_class.lpfnWndProc = LabelProc;
  label_class.hInstance = instance;
  label_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  label_class.lpszClassName = kLabelClass;
  return RegisterClassExW(&label_class) != 0;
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

// Whether a standard handle leads somewhere.
bool Usable(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// One output stream of the command-line modes: a console gets UTF-16 through
// WriteConsoleW, so that Chinese shows whatever its code page; a file or pipe
// gets UTF-8.
class OutputStream {
 public:
  explicit OutputStream(HANDLE handle) : handle_(handle) {
    DWORD mode = 0;
    console_ = Usable(handle) && GetConsoleMode(handle, &mode) != 0;
  }
  bool console() const { return console_; }

  void Write(std::u16string_view text) const {
    if (!Usable(handle_) || text.empty()) return;
    const std::wstring wide = Wide(text);
    if (console_) {
      std::size_t done = 0;
      while (done < wide.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
        DWORD written = 0;
        if (!WriteConsoleW(handle_, wide.data() + done, chunk, &written, nullptr) || written == 0) {
          return;
        }
        done += written;
      }
      return;
    }
    // Lone surrogates (names shown already with U+FFFD) become U+FFFD too.
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    if (size <= 0) return;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), size,
                        nullptr, nullptr);
    std::size_t done = 0;
    while (done < bytes.size()) {
      DWORD written = 0;
      if (!WriteFile(handle_, bytes.data() + done, static_cast<DWORD>(bytes.size() - done),
                     &written, nullptr) ||
          written == 0) {
        return;
      }
      done += written;
    }
  }

 private:
  HANDLE handle_;
  bool console_ = false;
};

// The modes without a window. A program built for the window has no console
// of its own: it writes to the handles it was given (redirected output), or
// else to the console of the shell that started it.
int RunWithoutWindow(const CommandLine& line, const BaseFolderState& program_folder) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if ((!Usable(out) || !Usable(err)) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (!Usable(out)) out = console;
    if (!Usable(err)) err = console;
  }
  const OutputStream out_stream(out);
  const OutputStream err_stream(err);
  ConsoleSide console;
  console.out = [&out_stream](std::u16string_view text) { out_stream.Write(text); };
  console.err = [&err_stream](std::u16string_view text) { err_stream.Write(text); };
  console.progress_on_terminal = err_stream.console();
  // Nowhere to write (started from Explorer, two folders dragged onto the
  // icon): a message would vanish in silence, so it goes into a box.
  std::u16string message;
  if (!Usable(out) && !Usable(err) && AnswersWithAMessage(line.mode)) {
    console.out = console.err = [&message](std::u16string_view text) { message += text; };
  }
  RenameJournal journal = RenameJournal::ForUser();
  const int status = RunCommandLine(line, program_folder, journal, console);
  while (!message.empty() && message.back() == u'\n') message.pop_back();
  if (!message.empty()) ShowBox(message, std::u16string(kBoxCaption));
  return status;
}

// The arguments after the program's name, as the C runtime would split them.
std::vector<std::u16string> ProgramArguments() {
  std::vector<std::u16string> arguments;
  int count = 0;
  LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &count);
  if (split == nullptr) return arguments;
  for (int i = 1; i < count; ++i) {
    const std::wstring_view argument(split[i]);
    arguments.emplace_back(argument.begin(), argument.end());
  }
  LocalFree(split);
  return arguments;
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
  std::wstring text = Wide(ButtonTip(main.base, false));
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

// Ctrl+Z for undo; destroyed with the program.
class UniqueAccelerators {
 public:
  UniqueAccelerators() {
    ACCEL undo = {FCONTROL | FVIRTKEY, 'Z', kUndoId};
    table_ = CreateAcceleratorTableW(&undo, 1);
  }
  ~UniqueAccelerators() {
    if (table_ != nullptr) DestroyAcceleratorTable(table_);
  }
  UniqueAccelerators(const UniqueAccelerators&) = delete;
  UniqueAccelerators& operator=(const UniqueAccelerators&) = delete;
  HACCEL get() const { return table_; }

 private:
  HACCEL table_ = nullptr;
};

// Undo also from the system menu, which leaves the window's layout as it
// is; folders dropped from Explorer.
void AddUndoAndDrops(HWND window) {
  if (HMENU system = GetSystemMenu(window, FALSE)) {
    AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(system, MF_STRING, kSystemUndoId, L"撤销上次重命名\tCtrl+Z");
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
int RunMessageLoop(const MainWindow& main, const UniqueAccelerators& accelerators) {
  MSG message;
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(message.wParam);
    if (got == -1) return 1;
    if (main.window != nullptr && accelerators.get() != nullptr &&
        TranslateAcceleratorW(main.window, accelerators.get(), &message)) {
      continue;
    }
    if (!IsDialogMessageW(main.window, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

int RunProgram(HINSTANCE instance, int show) {
  // A card pulled out mid-pass answers the read with an error, instead of a
  // system dialog raised from a reading thread.
  SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS);

  // A FOLDER given relative is meant from where the program was started.
  CommandLine line = ParseCommandLine(ProgramArguments());
  ResolveFolder(line);
  const BaseFolderState program_folder = EnterProgramFolder();
  if (line.mode != CommandMode::kWindow) {
    // No window pumps this thread's messages: COM for the shell's calls, in
    // the multithreaded apartment, which needs none.
    const ComSession com(COINIT_MULTITHREADED);
    return RunWithoutWindow(line, program_folder);
  }

  const OleSession ole;  // the window's thread, as it always was
  MainWindow main;
  // A folder given (dragged onto the program's icon) is the library; without
  // one, the program's folder, as always.
  main.base = line.folder ? GivenLibrary(line) : program_folder;
  RenameJournal journal = RenameJournal::ForUser();
  const UniqueAccelerators accelerators;

  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  if (!RegisterClasses(instance)) return 1;

  main.title_face = FirstInstalledFace(kTitleFaces, FaceInstalled);
  main.credit_face = FirstInstalledFace(kCreditFaces, FaceInstalled);

  // Made hidden on the opening monitor at the 96-DPI size, so that the
  // system gives it that monitor's DPI; then sized for that DPI and centred.
  const ScreenArea monitor = OpeningMonitor();
  const WindowOrigin first = CentredIn(monitor, {kWindowWidth, kWindowHeight});
  main.window = CreateWindowExW(kMainExStyle, kMainClass, L"", kMainStyle, first.left, first.top,
                                kWindowWidth, kWindowHeight, nullptr, nullptr, instance, &main);
  if (main.window == nullptr) return 1;
  const int dpi = main.dpi_api.WindowDpi(main.window);
  const PixelSize outer = OuterSizeAtDpi(main.dpi_api.FrameAt(kMainStyle, kMainExStyle, kLayoutDpi),
                                         main.dpi_api.FrameAt(kMainStyle, kMainExStyle, dpi), dpi);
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
  main.side.journal = &journal;
  main.tip = MakeButtonTip(main, instance);

  AddUndoAndDrops(main.window);

  ShowWindow(main.window, show);
  UpdateWindow(main.window);

  return RunMessageLoop(main, accelerators);
}

}  // namespace
}  // namespace fenmarrow

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  try {
    return fenmarrow::RunProgram(instance, show);
  } catch (const std::exception&) {
    MessageBoxW(nullptr, L"程序遇到意外错误，已停止。", L"信息：",
                MB_OK | MB_ICONERROR | MB_TASKMODAL);
    return 1;
  }
}
