// The DPI of the Windows window, on every Windows from 7 on. The calls that
// only Windows 10 (1607) has are looked up at run time, never linked: a
// link would stop the program loading on Windows 7 and 8. Where they are
// missing, Windows 8.1 asks the monitor (monitor_dpi.h) and older systems
// give the system's DPI, which is what they scale for anyway. Windows files
// only; no windows.h here (a window is a void*, an HWND).
#pragma once

#include <cstdint>

#include "app/window/window_layout.h"

struct tagLOGFONTW;  // LOGFONTW

namespace fenmarrow {

// The DPI of the whole screen (the only one before per-monitor DPI): the
// screen's LOGPIXELSY; 96 if even that fails.
int SystemDpi();

// The DPI `window` is drawn at: its own (Windows 10), its monitor's
// (Windows 8.1), or the system's. (a window on a monitor at 150 %) → 144.
int WindowDpi(void* window);

// The frame the system draws around a client area at `dpi`, for a window of
// `style` and `ex_style`; {0, 0} when the system cannot say. Without the
// per-monitor call only the system DPI's frame is known, and it stands for
// any DPI: only Windows 8.1 can move such a window to another DPI, and
// there WM_DPICHANGED brings the rectangle to take.
PixelSize FrameAtDpi(std::uint32_t style, std::uint32_t ex_style, int dpi);

// The font the system uses for the text of message boxes, at `dpi`; false
// when the system does not say.
bool MessageFontAtDpi(int dpi, tagLOGFONTW& font);

}  // namespace fenmarrow
