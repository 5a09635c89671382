// The window's design, shared by the Win32 and the Qt window: where each
// control sits, what it says, which faces it asks for, and the arithmetic
// that puts the 96-DPI layout on a screen of any density. Neither Qt nor
// windows.h here.
#pragma once

#include <functional>
#include <span>
#include <string_view>

namespace fenmarrow {

// Outer size of the main window, frame included.
inline constexpr int kWindowWidth = 380;
inline constexpr int kWindowHeight = 195;

// A control's place in the window's client area.
struct ControlPlace {
  int left;
  int top;
  int width;
  int height;
};

inline constexpr ControlPlace kTitlePlace = {55, 24, 264, 64};    // 标签1
inline constexpr ControlPlace kCreditPlace = {280, 144, 88, 16};  // 标签2
inline constexpr ControlPlace kButtonPlace = {95, 104, 183, 30};  // 按钮1

inline constexpr std::u16string_view kTitleText = u"Fenmarrow";
inline constexpr std::u16string_view kCreditText = u"Quillhaven Torvelle";
inline constexpr std::u16string_view kButtonText = u"执行";
// Faces by their English names, which every Windows knows whatever its
// language; the first one installed is taken. Microsoft YaHei carries both
// Latin and Chinese; SimSun and SimHei stand in where it is missing.
inline constexpr std::u16string_view kCreditFaces[] = {u"Microsoft YaHei", u"SimSun"};
inline constexpr std::u16string_view kTitleFaces[] = {u"Microsoft YaHei", u"SimHei", u"SimSun"};

// Font heights as character heights in pixels (the negative LOGFONT height).
inline constexpr int kTitleFontPixels = 24;
inline constexpr int kCreditFontPixels = 7;

struct WindowOrigin {
  int left;
  int top;
};

// Where the window's outer rectangle begins so that it sits in the middle of
// the screen; each half truncated toward zero. (1920, 1080) → {770, 442};
// (300, 100) → {-40, -47}.
WindowOrigin CentredOrigin(int screen_width, int screen_height);

// --- The layout on screens of any density ---------------------------------
// Every place and size above is given at 96 dots per inch; a screen set to
// 150 % runs at 144 and gets everything 1.5 times as large.
inline constexpr int kLayoutDpi = 96;

struct PixelSize {
  int width;
  int height;
};

// A rectangle in screen pixels, such as a monitor.
struct ScreenArea {
  int left;
  int top;
  int width;
  int height;
};

// A length of the 96-DPI layout at `dpi`, rounded to the nearest pixel with
// halves away from zero. (24, 144) → 36; (7, 120) → 9; (-7, 144) → -11;
// (183, 96) → 183. A dpi of 0 or less (unknown) counts as 96.
int ScaleToDpi(int length, int dpi);

// A control's place at `dpi`: its edges scaled, so that neighbours that touch
// at 96 DPI still touch. ({95, 104, 183, 30}, 144) → {143, 156, 274, 45}.
ControlPlace ScalePlace(const ControlPlace& place, int dpi);

// The window's outer size at `dpi`. Its client area is the 96-DPI one (the
// outer 380 × 195 less the frame at 96 DPI) scaled; the frame is the one the
// system draws at `dpi`. Frames {6, 25} at 96 and {8, 33} at 144 → {569, 288}
// (client 374 × 170 → 561 × 255).
PixelSize OuterSizeAtDpi(PixelSize frame_at_layout_dpi, PixelSize frame_at_dpi, int dpi);

// The outer size a resizable window of `outer`, with `frame` drawn at `dpi`,
// takes at `new_dpi`: its client area scaled, rounded to the nearest pixel,
// and the frame the system draws there. What WM_GETDPISCALEDSIZE answers:
// the system's own guess scales the frame with the client area, and the
// frame does not scale linearly. ({776, 519}, {16, 39}, 96, {22, 53}, 144) →
// {1162, 773} (client 760 × 480 → 1140 × 720).
PixelSize RescaledOuterSize(PixelSize outer, PixelSize frame, int dpi, PixelSize new_frame,
                            int new_dpi);

// Where a window of `size` begins so that it sits in the middle of `area`;
// each half truncated toward zero, as CentredOrigin.
// ({1920, 0, 1280, 800}, {380, 195}) → {2370, 302}.
WindowOrigin CentredIn(const ScreenArea& area, PixelSize size);

// The first face of `faces` that `installed` accepts; u"" (the font mapper
// chooses) when none does. ({u"Microsoft YaHei", u"SimSun"}, only SimSun
// installed) → u"SimSun".
std::u16string_view FirstInstalledFace(std::span<const std::u16string_view> faces,
                                       const std::function<bool(std::u16string_view)>& installed);

}  // namespace fenmarrow
