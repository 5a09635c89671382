/*
 * Puts the 96-DPI layout on screens of any density and places the window: lengths are scaled in
 * 64-bit arithmetic with halves rounded away from zero, centring truncates toward zero, and a face
 * is taken from a list in order.
 */
#include "app/window/window_layout.h"

#include <cstdint>

namespace fenmarrow {

WindowOrigin CentredOrigin(int screen_width, int screen_height) {
  return CentredIn({0, 0, screen_width, screen_height}, {kWindowWidth, kWindowHeight});
}

int ScaleToDpi(int length, int dpi) {
  // A dpi of 0 or less counts as 96, so the length comes back unchanged.
  if (dpi <= 0) dpi = kLayoutDpi;
  // 64 bits: a length times a dpi may not fit in an int.
  const std::int64_t scaled = static_cast<std::int64_t>(length) * dpi;
  // Adding 48 before dividing by 96 rounds to the nearest pixel: 7 at 144 is 1008, and (1008 + 48)
  // / 96 = 11. The negative branch mirrors this, so -7 gives -11; dividing -960 by 96 would
  // truncate to -10.
  const std::int64_t half = kLayoutDpi / 2;
  return static_cast<int>(scaled >= 0 ? (scaled + half) / kLayoutDpi
                                      : -((-scaled + half) / kLayoutDpi));
}

ControlPlace ScalePlace(const ControlPlace& place, int dpi) {
  const int left = ScaleToDpi(place.left, dpi);
  const int top = ScaleToDpi(place.top, dpi);
  // The width is the scaled right edge less the scaled left edge: {95, 104, 183, 30} at 144 gives
  // left 143 and right 417, so width 274.
  return {left, top, ScaleToDpi(place.left + place.width, dpi) - left,
          ScaleToDpi(place.top + place.height, dpi) - top};
}

PixelSize OuterSizeAtDpi(PixelSize frame_at_layout_dpi, PixelSize frame_at_dpi, int dpi) {
  const int client_width = kWindowWidth - frame_at_layout_dpi.width;
  const int client_height = kWindowHeight - frame_at_layout_dpi.height;
  return {ScaleToDpi(client_width, dpi) + frame_at_dpi.width,
          ScaleToDpi(client_height, dpi) + frame_at_dpi.height};
}

PixelSize RescaledOuterSize(PixelSize outer, PixelSize frame, int dpi, PixelSize new_frame,
                            int new_dpi) {
  if (dpi <= 0) dpi = kLayoutDpi;
  if (new_dpi <= 0) new_dpi = kLayoutDpi;
  // Scales from the old dpi to the new one, not from 96: a client width of 760 at 96 becomes 1140
  // at 144.
  const auto scaled = [dpi, new_dpi](int length) {
    const std::int64_t product = static_cast<std::int64_t>(length) * new_dpi;
    // Halves away from zero, as ScaleToDpi.
    const std::int64_t rounded =
        product >= 0 ? (product + dpi / 2) / dpi : -((-product + dpi / 2) / dpi);
    return static_cast<int>(rounded);
  };
  return {scaled(outer.width - frame.width) + new_frame.width,
          scaled(outer.height - frame.height) + new_frame.height};
}

WindowOrigin CentredIn(const ScreenArea& area, PixelSize size) {
  // Integer division truncates toward zero, as the window's place wants.
  return {area.left + (area.width - size.width) / 2, area.top + (area.height - size.height) / 2};
}

std::u16string_view FirstInstalledFace(std::span<const std::u16string_view> faces,
                                       const std::function<bool(std::u16string_view)>& installed) {
  for (std::u16string_view face : faces) {
    if (installed(face)) return face;
  }
  return u"";
}

}  // namespace fenmarrow
