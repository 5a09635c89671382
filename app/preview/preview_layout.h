// The preview window's design for the Win32 window, given at 96 DPI and
// scaled as window_layout.h scales the main window: a status line at the
// top, the list filling the middle, the totals line and the button "执行"
// at the bottom. It follows the window's size. Neither Qt nor windows.h
// here.
#pragma once

#include "app/window/window_layout.h"

namespace fenmarrow {

// The client area the preview opens with, and the least it may shrink to.
inline constexpr PixelSize kPreviewClient = {760, 420};
inline constexpr PixelSize kPreviewMinClient = {420, 220};

// The columns' widths to begin with, left to right (kPreviewColumns).
inline constexpr int kPreviewColumnWidths[] = {190, 210, 50, 50, 80, 140};

struct PreviewPlaces {
  ControlPlace status;
  ControlPlace list;
  ControlPlace totals;
  ControlPlace run;  // the button
};

// Where each control sits in a client area of `width` × `height` pixels at
// `dpi`: margins, line heights and the button scaled from 96 DPI, the list
// taking whatever is left (never less than nothing).
// (760, 420, 96) → {status {10, 10, 740, 20}, list {10, 36, 740, 340},
// totals {10, 386, 634, 20}, run {654, 382, 96, 28}};
// (1140, 630, 144) → every edge 1.5 times as far.
PreviewPlaces PreviewLayout(int width, int height, int dpi);

}  // namespace fenmarrow
