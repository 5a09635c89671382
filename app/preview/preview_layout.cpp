/*
 * Places the preview's four controls in a client area of a given size: margins, line height, gap
 * and button size are scaled from 96 DPI, the button and totals are pinned to the bottom, and the
 * list takes whatever lies between the status line and the button row.
 */
#include "app/preview/preview_layout.h"

#include <algorithm>

namespace fenmarrow {
namespace {

// At 96 DPI.
constexpr int kMargin = 10;
constexpr int kLineHeight = 20;
constexpr int kGap = 6;
constexpr int kButtonWidth = 96;
constexpr int kButtonHeight = 28;

}  // namespace

PreviewPlaces PreviewLayout(int width, int height, int dpi) {
  const auto scaled = [dpi](int length) { return ScaleToDpi(length, dpi); };
  const int margin = scaled(kMargin);
  const int line = scaled(kLineHeight);
  const int button_width = scaled(kButtonWidth);
  const int button_height = scaled(kButtonHeight);
  PreviewPlaces places;
  places.status = {margin, margin, std::max(0, width - 2 * margin), line};
  places.run = {width - margin - button_width, height - margin - button_height, button_width,
                button_height};
  // The totals line is centred on the button: at 96 DPI its top is 382 + (28 − 20) / 2 = 386, and
  // it ends one margin short of the button, 654 − 20 = 634 wide.
  places.totals = {margin, places.run.top + (button_height - line) / 2,
                   std::max(0, places.run.left - 2 * margin), line};
  // The list runs from one gap below the status line to one gap above the button: 10 + 20 + 6 = 36
  // down to 382 − 6 = 376, a height of 340; a window too small for that gets 0, not a negative
  // height.
  const int list_top = places.status.top + line + scaled(kGap);
  const int list_bottom = places.run.top - scaled(kGap);
  places.list = {margin, list_top, std::max(0, width - 2 * margin),
                 std::max(0, list_bottom - list_top)};
  return places;
}

}  // namespace fenmarrow
