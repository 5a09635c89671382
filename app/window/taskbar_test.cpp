// The taskbar button's progress through the window's seam: normal while the
// pass runs, the error state while the box lists sets left alone, nothing
// once the box has closed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/preview/preview_list.h"
#include "test_support/app_window.h"

namespace fenmarrow {
namespace {

using test::AppFolder;
using test::LoggingSide;
using test::WindowLog;

TEST_F(AppFolder, TaskbarShowsThePassThenItsErrorsUntilTheBoxCloses) {
  static const struct {
    const char* what;
    bool taken;  // Summer's new name is taken by a file: Summer is left alone
    std::vector<std::string> states;
  } kCases[] = {
      {"all tagged", false, {"normal 0/2", "normal 1/2", "normal 2/2", "box", "none"}},
      {"one left alone",
       true,
       {"normal 0/2", "normal 1/2", "normal 2/2", "error 2/2", "box", "none"}},
  };
  for (const auto& c : kCases) {
    for (const std::string& name : Names())
      std::filesystem::remove_all(base_ / test::Utf8Path(name));
    File("Autumn/a.jpg", 1024);
    File("Summer/a.jpg", 1024);
    if (c.taken) File("Summer [1P-1 KB]", 7);
    PassController controller;
    WindowLog log;
    EXPECT_EQ(HandleClick(controller, Entered(), LoggingSide(log, controller)),
              ClickOutcome::kPassRan);
    EXPECT_EQ(log.taskbar, c.states) << c.what;
  }
}

TEST_F(AppFolder, TaskbarIsClearedAfterAnUndo) {
  File("Summer/a.jpg", 1024);
  PassController controller;
  WindowLog log;
  ASSERT_EQ(HandleClick(controller, Entered(), LoggingSide(log, controller)),
            ClickOutcome::kPassRan);
  log.taskbar.clear();
  ASSERT_EQ(HandleUndo(controller, Entered(), LoggingSide(log, controller)),
            ClickOutcome::kPassRan);
  ASSERT_FALSE(log.taskbar.empty());
  EXPECT_EQ(log.taskbar.back(), "none");
  EXPECT_EQ(log.taskbar[log.taskbar.size() - 2], "box");
  EXPECT_EQ(log.taskbar.front().rfind("normal", 0), 0u) << log.taskbar.front();
}

// The preview's reading, on the same button: its count while it reads,
// nothing once it is done or cannot read.
TEST(PreviewTaskbar, ShowsTheReadingUntilItEnds) {
  static const struct {
    PreviewFeed::Progress progress;
    TaskbarProgress shown;
  } kCases[] = {
      {{0, 0, false, u"", u""}, {TaskbarState::kNormal, 0, 0}},
      {{12, 120, false, u"", u""}, {TaskbarState::kNormal, 12, 120}},
      {{120, 120, true, u"", u""}, {}},
      {{0, 0, true, u"无法读取这个文件夹。", u""}, {}},
      {{0, 0, false, u"无法读取这个文件夹。", u""}, {}},
  };
  for (const auto& c : kCases) {
    const TaskbarProgress shown = PreviewTaskbar(c.progress);
    EXPECT_EQ(shown, c.shown) << c.progress.read << "/" << c.progress.total;
  }
}

}  // namespace
}  // namespace fenmarrow
