#include <windows.h>

#include "app/win/dpi_win.h"
#include "app/window/monitor_dpi.h"

namespace fenmarrow {
namespace {

// The per-monitor calls of user32, or null where this Windows lacks them.
class DpiApi {
 public:
  static const DpiApi& Get() {
    static const DpiApi api;
    return api;
  }

  UINT(WINAPI* get_dpi_for_window)(HWND) = nullptr;
  BOOL(WINAPI* adjust_window_rect_ex_for_dpi)(RECT*, DWORD, BOOL, DWORD, UINT) = nullptr;
  BOOL(WINAPI* system_parameters_info_for_dpi)(UINT, UINT, void*, UINT, UINT) = nullptr;

 private:
  DpiApi() {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 != nullptr) {
      Find(user32, "GetDpiForWindow", get_dpi_for_window);
      Find(user32, "AdjustWindowRectExForDpi", adjust_window_rect_ex_for_dpi);
      Find(user32, "SystemParametersInfoForDpi", system_parameters_info_for_dpi);
    }
  }

  template <typename Function>
  static void Find(HMODULE module, const char* name, Function& function) {
    // Through void(*)(), the one function type that converts to any other
    // without a warning.
    function =
        reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
  }
};

}  // namespace

int SystemDpi() {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return kLayoutDpi;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kLayoutDpi;
}

int WindowDpi(void* window) {
  const DpiApi& api = DpiApi::Get();
  if (api.get_dpi_for_window != nullptr) {
    // 0 means an invalid window; the system's DPI is the best guess then.
    const UINT dpi = api.get_dpi_for_window(static_cast<HWND>(window));
    if (dpi != 0) return static_cast<int>(dpi);
  }
  // Windows 8.1: the monitor that shows most of the window, as the user
  // set its scale (the manifest makes the process per-monitor aware there).
  const int monitor_dpi = MonitorDpi(reinterpret_cast<std::uintptr_t>(
      MonitorFromWindow(static_cast<HWND>(window), MONITOR_DEFAULTTONEAREST)));
  return monitor_dpi > 0 ? monitor_dpi : SystemDpi();
}

PixelSize FrameAtDpi(std::uint32_t style, std::uint32_t ex_style, int dpi) {
  const DpiApi& api = DpiApi::Get();
  RECT frame = {0, 0, 0, 0};
  const bool ok = api.adjust_window_rect_ex_for_dpi != nullptr
                      ? api.adjust_window_rect_ex_for_dpi(&frame, style, FALSE, ex_style,
                                                          static_cast<UINT>(dpi)) != FALSE
                      : AdjustWindowRectEx(&frame, style, FALSE, ex_style) != FALSE;
  if (!ok) return {0, 0};
  return {frame.right - frame.left, frame.bottom - frame.top};
}

bool MessageFontAtDpi(int dpi, LOGFONTW& font) {
  const DpiApi& api = DpiApi::Get();
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof(metrics);
  if (api.system_parameters_info_for_dpi != nullptr &&
      api.system_parameters_info_for_dpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0,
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

}  // namespace fenmarrow
