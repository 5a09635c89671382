#include <windows.h>

#include "app/window/monitor_dpi.h"

namespace fenmarrow {
namespace {

// MDT_EFFECTIVE_DPI, from shellscalingapi.h.
constexpr int kEffectiveDpi = 0;

using GetDpiForMonitorCall = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

// Looked up once, from System32 alone, never from beside the program. The
// library stays loaded for the program's life.
GetDpiForMonitorCall FindGetDpiForMonitor() {
  HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (shcore == nullptr) return nullptr;
  // Through void(*)(), the one function type that converts to any other
  // without a warning.
  return reinterpret_cast<GetDpiForMonitorCall>(
      reinterpret_cast<void (*)()>(GetProcAddress(shcore, "GetDpiForMonitor")));
}

}  // namespace

int MonitorDpi(std::uintptr_t monitor) {
  static const GetDpiForMonitorCall get_dpi_for_monitor = FindGetDpiForMonitor();
  if (get_dpi_for_monitor == nullptr || monitor == 0) return 0;
  UINT dpi_x = 0;
  UINT dpi_y = 0;
  if (FAILED(get_dpi_for_monitor(reinterpret_cast<HMONITOR>(monitor), kEffectiveDpi, &dpi_x,
                                 &dpi_y))) {
    return 0;
  }
  return static_cast<int>(dpi_y);
}

std::uintptr_t PrimaryMonitor() {
  return reinterpret_cast<std::uintptr_t>(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY));
}

}  // namespace fenmarrow
