// The window's layout: centred on its screen or monitor, scaled to the
// monitor's DPI edge by edge, its frame as the system draws it, and the
// faces it asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/library.h"
#include "app/start/program_folder.h"
#include "app/window/box_log.h"
#include "app/window/monitor_dpi.h"
#include "app/window/window_actions.h"
#include "app/window/window_layout.h"
#include "app/window/window_texts.h"
#include "test_support/app_window.h"

namespace fenmarrow {
namespace {

using test::Utf8;

TEST(App, CentresTheWindowOnTheScreen) {
  static const struct {
    int screen_width;
    int screen_height;
    int left;
    int top;
  } kCases[] = {
      {1920, 1080, 770, 442},
      {1366, 768, 493, 286},
      {1024, 768, 322, 286},
      {380, 195, 0, 0},
      // Halves are truncated toward zero, not floored: -1 / 2 is 0, not -1.
      {379, 194, 0, 0},
      {300, 100, -40, -47},
  };
  for (const auto& c : kCases) {
    const WindowOrigin origin = CentredOrigin(c.screen_width, c.screen_height);
    EXPECT_EQ(origin.left, c.left) << c.screen_width << "x" << c.screen_height;
    EXPECT_EQ(origin.top, c.top) << c.screen_width << "x" << c.screen_height;
  }
}

TEST(App, ScalesLengthsToTheScreensDpi) {
  static const struct {
    int length;
    int dpi;
    int scaled;
  } kCases[] = {
      {24, 96, 24},
      {24, 120, 30},
      {24, 144, 36},
      {24, 192, 48},
      {7, 120, 9},     // 8.75
      {7, 144, 11},    // 10.5: halves go away from zero
      {95, 144, 143},  // 142.5
      {-7, 144, -11},
      {-24, 120, -30},
      {0, 144, 0},
      {183, 0, 183},  // unknown DPI: the layout as it is
      {183, -1, 183},
      // Far beyond any screen, but no overflow on the way.
      {1000000, 480, 5000000},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ScaleToDpi(c.length, c.dpi), c.scaled) << c.length << " at " << c.dpi;
  }
}

TEST(App, ControlsKeepTheirRelativePlacesAtAnyDpi) {
  static const struct {
    ControlPlace place;
    int dpi;
    ControlPlace scaled;
  } kCases[] = {
      {kButtonPlace, 96, kButtonPlace},         {kButtonPlace, 144, {143, 156, 274, 45}},
      {kTitlePlace, 144, {83, 36, 396, 96}},    {kCreditPlace, 144, {420, 216, 132, 24}},
      {kButtonPlace, 120, {119, 130, 229, 38}}, {kButtonPlace, 192, {190, 208, 366, 60}},
  };
  for (const auto& c : kCases) {
    const ControlPlace scaled = ScalePlace(c.place, c.dpi);
    EXPECT_EQ(scaled.left, c.scaled.left) << c.dpi;
    EXPECT_EQ(scaled.top, c.scaled.top) << c.dpi;
    EXPECT_EQ(scaled.width, c.scaled.width) << c.dpi;
    EXPECT_EQ(scaled.height, c.scaled.height) << c.dpi;
  }
  // Edges are scaled, not sizes: at 125 % the credit line's right edge lands
  // where 368 × 1.25 rounds to, whatever its left edge and width round to.
  for (int dpi : {96, 110, 120, 144, 168, 192, 240, 288}) {
    for (const ControlPlace& place : {kTitlePlace, kCreditPlace, kButtonPlace}) {
      const ControlPlace scaled = ScalePlace(place, dpi);
      EXPECT_EQ(scaled.left + scaled.width, ScaleToDpi(place.left + place.width, dpi));
      EXPECT_EQ(scaled.top + scaled.height, ScaleToDpi(place.top + place.height, dpi));
    }
    // The controls stay inside the client area at every DPI.
    const PixelSize outer = OuterSizeAtDpi({6, 25}, {6, 25}, dpi);
    const ControlPlace credit = ScalePlace(kCreditPlace, dpi);
    EXPECT_LE(credit.left + credit.width, outer.width - 6) << dpi;
    EXPECT_LE(credit.top + credit.height, outer.height - 25) << dpi;
  }
}

TEST(App, WindowKeepsItsClientAreaScaledAndItsFrameAsDrawn) {
  static const struct {
    PixelSize frame_96;
    PixelSize frame_dpi;
    int dpi;
    PixelSize outer;
  } kCases[] = {
      // At 96 DPI the outer size is the layout's, whatever the frame.
      {{6, 25}, {6, 25}, 96, {380, 195}},
      {{16, 39}, {16, 39}, 96, {380, 195}},
      // Wine's frame at 144: client 374 × 170 → 561 × 255.
      {{6, 25}, {8, 33}, 144, {569, 288}},
      // Windows 10's frame: 16 × 39 at 96, 22 × 53 at 144 (client 364 × 156).
      {{16, 39}, {22, 53}, 144, {568, 287}},
      {{16, 39}, {26, 63}, 192, {754, 375}},
      // No frame known (the call failed): the whole window scales.
      {{0, 0}, {0, 0}, 144, {570, 293}},
  };
  for (const auto& c : kCases) {
    const PixelSize outer = OuterSizeAtDpi(c.frame_96, c.frame_dpi, c.dpi);
    EXPECT_EQ(outer.width, c.outer.width) << c.dpi;
    EXPECT_EQ(outer.height, c.outer.height) << c.dpi;
  }
}

// Moved to a monitor of another scale, a resizable window keeps its client
// area scaled and takes the frame drawn there, not the frame scaled.
TEST(App, ResizedWindowMovedToAnotherScaleKeepsItsClientAreaScaled) {
  static const struct {
    const char* label;
    PixelSize outer, frame;
    int dpi;
    PixelSize new_frame;
    int new_dpi;
    PixelSize expected;
  } kCases[] = {
      {"100 % to 150 %", {776, 519}, {16, 39}, 96, {22, 53}, 144, {1162, 773}},
      {"150 % back to 100 %", {1162, 773}, {22, 53}, 144, {16, 39}, 96, {776, 519}},
      {"100 % to 125 %, halves away from zero", {18, 41}, {16, 39}, 96, {18, 44}, 120, {21, 47}},
      {"the same scale: unchanged", {900, 600}, {16, 39}, 96, {16, 39}, 96, {900, 600}},
      {"an unknown DPI counts as 96", {776, 519}, {16, 39}, 0, {22, 53}, 144, {1162, 773}},
  };
  for (const auto& c : kCases) {
    const PixelSize outer = RescaledOuterSize(c.outer, c.frame, c.dpi, c.new_frame, c.new_dpi);
    EXPECT_EQ(outer.width, c.expected.width) << c.label;
    EXPECT_EQ(outer.height, c.expected.height) << c.label;
  }
}

TEST(App, CentresTheWindowOnTheMonitorItOpensOn) {
  static const struct {
    ScreenArea monitor;
    PixelSize window;
    int left;
    int top;
  } kCases[] = {
      // One 96-DPI monitor: the place of the primary-screen rule.
      {{0, 0, 1920, 1080}, {380, 195}, 770, 442},
      // A second monitor to the right, and one to the left of the primary.
      {{1920, 0, 1280, 800}, {380, 195}, 2370, 302},
      {{-1280, 0, 1280, 1024}, {380, 195}, -830, 414},
      // A 150 % monitor above: the bigger window is centred there.
      {{0, -1440, 2560, 1440}, {569, 288}, 995, -864},
      // A monitor smaller than the window: halves truncated toward zero.
      {{100, 0, 379, 194}, {380, 195}, 100, 0},
  };
  for (const auto& c : kCases) {
    const WindowOrigin origin = CentredIn(c.monitor, c.window);
    EXPECT_EQ(origin.left, c.left) << c.monitor.left << "," << c.monitor.top;
    EXPECT_EQ(origin.top, c.top) << c.monitor.left << "," << c.monitor.top;
  }
}

// Windows 8.1 draws the window for its monitor's DPI through shcore.dll,
// which this test finds and asks as the program does. Wine has
// GetDpiForWindow as well, so the program itself never gets here.
TEST(App, AsksAMonitorForItsDpi) {
  if (kNativePathStyle != PathStyle::kWindows) {
    GTEST_SKIP() << "monitors' DPI is a Windows question (Qt scales on Linux)";
  }
  const std::uintptr_t primary = PrimaryMonitor();
  ASSERT_NE(primary, 0u);
  // At 100 % (Wine's default here), the monitor is at the system's 96 DPI.
  EXPECT_EQ(MonitorDpi(primary), 96);
  EXPECT_EQ(MonitorDpi(0), 0);
}

TEST(App, TakesTheFirstInstalledFace) {
  static const struct {
    std::vector<std::u16string_view> installed;
    std::u16string_view title;
    std::u16string_view credit;
  } kCases[] = {
      {{u"Microsoft YaHei", u"SimSun", u"SimHei"}, u"Microsoft YaHei", u"Microsoft YaHei"},
      {{u"SimSun", u"SimHei"}, u"SimHei", u"SimSun"},
      {{u"SimSun"}, u"SimSun", u"SimSun"},
      // None there: the font mapper chooses.
      {{u"Tahoma"}, u"", u""},
      {{}, u"", u""},
  };
  for (const auto& c : kCases) {
    const auto installed = [&c](std::u16string_view face) {
      return std::find(c.installed.begin(), c.installed.end(), face) != c.installed.end();
    };
    EXPECT_EQ(Utf8(std::u16string(FirstInstalledFace(kTitleFaces, installed))),
              Utf8(std::u16string(c.title)));
    EXPECT_EQ(Utf8(std::u16string(FirstInstalledFace(kCreditFaces, installed))),
              Utf8(std::u16string(c.credit)));
  }
}

}  // namespace
}  // namespace fenmarrow
