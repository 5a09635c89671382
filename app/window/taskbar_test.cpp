// The taskbar button's progress through the window's seam: normal while the
// pass runs, the error state while the box lists sets left alone, nothing
// once the box has closed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace fenmarrow
