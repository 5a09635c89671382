// The DPI of one monitor as the user set its scale, for Windows 8.1, which
// has no GetDpiForWindow: shcore.dll's GetDpiForMonitor, looked up at run
// time (Windows 7 and 8 have neither), so that a window on a second monitor
// with another scale is drawn for that monitor.
#pragma once

#include <cstdint>

namespace fenmarrow {

// The effective DPI of the monitor (an HMONITOR); 0 where the system cannot
// tell (no shcore.dll, an invalid monitor) or on Linux, where Qt scales.
// (the primary monitor at 150 %) → 144.
int MonitorDpi(std::uintptr_t monitor);

// The primary monitor (an HMONITOR); 0 on Linux.
std::uintptr_t PrimaryMonitor();

}  // namespace fenmarrow
