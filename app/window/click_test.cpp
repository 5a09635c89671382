// The button: one pass per click with its progress, the box at the end,
// a close mid-pass, refusals of the library, and the tip that says what a
// click will tag; a folder dropped onto the window.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/library.h"
#include "app/start/program_folder.h"
#include "app/window/box_log.h"
#include "app/window/window_actions.h"
#include "app/window/window_layout.h"
#include "app/window/window_texts.h"
#include "pass/batch_loop.h"
#include "test_support/app_window.h"
#include "test_support/platform_fixture.h"
#include "test_support/skipped_rows.h"

namespace fenmarrow {
namespace {

namespace fs = std::filesystem;
using test::AppFolder;
using test::CountedTip;
using test::LoggingSide;
using test::PathOf;
using test::Utf8;
using test::Utf8Path;
using test::WaitFor;
using test::WindowLog;

TEST(App, ControllerRefusesASecondPassAndDefersClosing) {
  PassController controller;
  // Idle: closing goes ahead at once.
  EXPECT_TRUE(controller.RequestClose());
  EXPECT_FALSE(controller.stop_requested());

  ASSERT_TRUE(controller.BeginPass());
  EXPECT_FALSE(controller.BeginPass());
  EXPECT_FALSE(controller.RequestClose());
  EXPECT_TRUE(controller.close_requested());
  EXPECT_TRUE(controller.stop_requested());
  controller.EndPass();
  EXPECT_TRUE(controller.RequestClose());

  // A quit met during a pass is kept once, then forgotten.
  ASSERT_TRUE(controller.BeginPass());
  EXPECT_FALSE(controller.close_requested());
  controller.NoteQuit(7);
  EXPECT_TRUE(controller.stop_requested());
  controller.EndPass();
  EXPECT_EQ(controller.TakePendingQuit(), std::optional<int>(7));
  EXPECT_EQ(controller.TakePendingQuit(), std::nullopt);
}

TEST_F(AppFolder, ClickWithoutTheProgramFolderTagsNothingAndSaysWhy) {
  File("Summer/a.jpg", 1536);
  static const struct {
    BaseFolderState::Status status;
    std::u16string_view folder;
    std::string_view says;
  } kCases[] = {
      {BaseFolderState::Status::kCannotEnter, u"D:\\相册", "无法读取这个文件夹"},
      {BaseFolderState::Status::kNoProgramPath, u"", "无法读取程序文件的路径"},
      {BaseFolderState::Status::kNoFolderPart, u"fenmarrow.exe", "fenmarrow.exe"},
      {BaseFolderState::Status::kNotChosen, u"", "没有选择文件夹。"},
  };
  for (const auto& c : kCases) {
    PassController controller;
    WindowLog log;
    const BaseFolderState base = {c.status, PathOf(std::u16string(c.folder)), std::nullopt};
    // The current directory stands for whatever the launcher left current.
    EXPECT_EQ(HandleClick(controller, base, LoggingSide(log, controller)), ClickOutcome::kRefused);
    EXPECT_EQ(Names(), std::set<std::string>{"Summer/"});
    ASSERT_EQ(log.boxes.size(), 1u);
    EXPECT_NE(log.boxes[0].find(c.says), std::string::npos) << log.boxes[0];
    EXPECT_NE(log.boxes[0].find(Utf8(std::u16string(c.folder))), std::string::npos);
    EXPECT_NE(log.boxes[0].find("没有重命名任何文件夹。"), std::string::npos);
    // An error box, not the box that ends a pass: it carries the program's name.
    EXPECT_EQ(log.box_captions[0], "Fenmarrow");
    EXPECT_TRUE(log.captions.empty());
    EXPECT_FALSE(controller.running());
  }
}

TEST_F(AppFolder, ClickInTheUsersHomeFolderRenamesNothingAndSaysWhy) {
  if (ReadSystemFolders().rules == PathStyle::kWindows) {
    GTEST_SKIP() << "the profile folder comes from the system, not from HOME";
  }
  File("Documents/a.jpg", 10);
  File(".ssh/id.png", 10);
  PassController controller;
  WindowLog log;
  ClickOutcome outcome;
  {
    const test::ScopedEnv home("HOME", test::Utf8Of(base_));
    outcome = HandleClick(controller, Entered(), LoggingSide(log, controller));
  }
  EXPECT_EQ(outcome, ClickOutcome::kPassRan);
  EXPECT_EQ(Names(), (std::set<std::string>{"Documents/", ".ssh/"}));
  ASSERT_EQ(log.boxes.size(), 1u);
  EXPECT_EQ(log.boxes[0], "这个文件夹是你的用户文件夹。为了安全，没有重命名任何文件夹。");
  EXPECT_EQ(log.captions, std::vector<std::string>{"执行"});
}

TEST_F(AppFolder, ClickRunsOnePassWithProgressOnTheButton) {
  File("A/1.jpg", 1000);
  File("A/2.PNG", 536);
  File("B/视频/clip.mp4", 1024);
  File("专辑 [2P-9 KB]/x.gif", 1048576);
  PassController controller;
  WindowLog log;
  EXPECT_EQ(HandleClick(controller, Entered(), LoggingSide(log, controller)),
            ClickOutcome::kPassRan);

  EXPECT_EQ(Names(), (std::set<std::string>{"A [2P-1.5 KB]/", "B [1V 1 KB]/", "专辑 [1P-1 MB]/"}));
  const std::vector<std::string> expected_captions = {"已处理 0/3", "已处理 1/3", "已处理 2/3",
                                                      "已处理 3/3", "执行"};
  EXPECT_EQ(log.captions, expected_captions);
  ASSERT_EQ(log.boxes.size(), 1u);
  EXPECT_EQ(log.boxes[0], "Done");
  EXPECT_EQ(log.box_captions[0], "信息：");
  EXPECT_EQ(log.closes, 0);
  EXPECT_FALSE(controller.running());

  // Nothing changed: a second click gives every folder the same name.
  EXPECT_EQ(HandleClick(controller, Entered(), LoggingSide(log, controller)),
            ClickOutcome::kPassRan);
  EXPECT_EQ(Names(), (std::set<std::string>{"A [2P-1.5 KB]/", "B [1V 1 KB]/", "专辑 [1P-1 MB]/"}));
}

TEST_F(AppFolder, ClicksDuringAPassStartNoSecondPass) {
  File("A/1.jpg", 10);
  File("A/2.jpg", 10);
  File("B/1.jpg", 10);
  PassController controller;
  WindowLog log;
  WindowSide side = LoggingSide(log, controller);
  // Every pump of the pass delivers a click, as a user hammering the button.
  std::vector<ClickOutcome> nested;
  side.pump_messages = [&] { nested.push_back(HandleClick(controller, Entered(), side)); };

  EXPECT_EQ(HandleClick(controller, Entered(), side), ClickOutcome::kPassRan);

  ASSERT_FALSE(nested.empty());
  for (ClickOutcome outcome : nested) EXPECT_EQ(outcome, ClickOutcome::kIgnoredDuringPass);
  EXPECT_EQ(log.boxes.size(), 1u);
  EXPECT_EQ(Names(), (std::set<std::string>{"A [2P-20 B]/", "B [1P-10 B]/"}));
  EXPECT_EQ(log.captions.back(), "执行");
}

TEST_F(AppFolder, ClosingDuringAPassStopsAfterTheFolderInProgress) {
  static const struct {
    const char* name;
    bool close;  // else the pump meets the quit message
  } kCases[] = {{"close", true}, {"quit", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // More sets than the first batches rename: the close comes after the
    // first rename, while later sets wait.
    std::set<std::string> before;
    for (int i = 0; i < static_cast<int>(kRenameBatch) + 8; ++i) {
      // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "S" + ….
      std::string name = "S";
      name += std::to_string(100 + i);
      name += "/";
      File(name + "p.jpg", 1024);
      before.insert(name);
    }

    PassController controller;
    WindowLog log;
    WindowSide side = LoggingSide(log, controller);
    // The user acts once the first folder has its new name; the pump, which
    // also runs while the renames of a batch are made, delivers it.
    bool acted = false;
    side.pump_messages = [&] {
      if (acted || Names() == before) return;
      acted = true;
      if (c.close) {
        EXPECT_FALSE(controller.RequestClose());
      } else {
        controller.NoteQuit(5);
      }
    };
    EXPECT_EQ(HandleClick(controller, Entered(), side), ClickOutcome::kPassRan);

    // The renames in flight at the close got their whole tags, and no more
    // started: the batch after it kept its names untouched.
    std::set<std::string> tagged;
    std::set<std::string> untouched;
    for (const std::string& name : Names()) {
      (before.count(name) ? untouched : tagged).insert(name);
    }
    EXPECT_GE(untouched.size(), 8u);
    EXPECT_GE(tagged.size(), 1u);
    EXPECT_LE(tagged.size(), kRenameBatch);
    for (const std::string& name : tagged) EXPECT_EQ(name.substr(4), " [1P-1 KB]/");
    EXPECT_TRUE(log.boxes.empty());
    EXPECT_EQ(log.captions.back(), "执行");
    // The library is not listed again for the tip: it may be a share that
    // stopped answering, the very reason for the close.
    EXPECT_TRUE(log.tips.empty());
    EXPECT_EQ(log.closes, c.close ? 1 : 0);
    EXPECT_EQ(log.quits, c.close ? std::vector<int>{} : std::vector<int>{5});
    EXPECT_FALSE(controller.running());

    for (const std::string& name : Names()) test::RemoveTree(base_ / Utf8Path(name));
  }
}

TEST_F(AppFolder, TakenNameIsListedInTheBox) {
  // Summer's new name is taken twice over: by a folder that keeps that very
  // name through the pass, and (for Autumn) by a file.
  File("Summer/a.jpg", 1024);
  File("Summer [1P-1 KB]/a.jpg", 1024);
  File("Autumn/a.jpg", 1024);
  File("Autumn [1P-1 KB]", 7);
  PassController controller;
  WindowLog log;
  EXPECT_EQ(HandleClick(controller, Entered(), LoggingSide(log, controller)),
            ClickOutcome::kPassRan);
  EXPECT_EQ(Names(),
            (std::set<std::string>{"Summer/", "Summer [1P-1 KB]/", "Autumn/", "Autumn [1P-1 KB]"}));
  EXPECT_EQ(fs::file_size(base_ / "Autumn [1P-1 KB]"), 7u);
  ASSERT_EQ(log.boxes.size(), 1u);
  EXPECT_EQ(log.boxes[0].rfind("Done", 0), 0u) << log.boxes[0];
  EXPECT_NE(log.boxes[0].find("\nSummer"), std::string::npos) << log.boxes[0];
  EXPECT_NE(log.boxes[0].find("\nAutumn"), std::string::npos) << log.boxes[0];
}

// The tip counts what a click would tag: no hidden folder, no link, no file.
TEST_F(AppFolder, TheTipCountsTheSetsAPassWouldVisit) {
  File("Summer/a.jpg", 10);
  File("Trip/b.jpg", 10);
  File(".git/objects/x", 1);  // a dot name, which Wine hides too
  File("notes.txt", 1);
  if (auto link = test::MakeLink(base_ / "Summer", base_ / "link", test::LinkTo::kFolder); !link) {
    test::SkipRow("a link to a set", link.message());
  }
  // Shown at once without the count, which follows from a thread of its
  // own: the window's thread never lists the library.
  PassController controller;
  WindowLog log;
  WindowSide side = LoggingSide(log, controller);
  side.tips->ShowAndCount(Entered());
  ASSERT_EQ(log.tips.size(), 1u);
  EXPECT_EQ(log.tips[0], "为 " + Utf8(base_.u16string()) + " 中的文件夹加标签");
  EXPECT_EQ(CountedTip(log), "为 " + Utf8(base_.u16string()) + " 中的 2 个文件夹加标签");
  // A library a click would refuse has nothing to tag.
  fs::create_directories(base_ / ".hidden" / "Set");
  side.tips->ShowAndCount(LibraryAt(PathOf(base_ / ".hidden")));
  EXPECT_EQ(CountedTip(log), Utf8((base_ / ".hidden").u16string()) + " 中没有要加标签的文件夹");
}

// A count that comes after the library changed is not shown: the tip
// follows the latest library.
TEST_F(AppFolder, ALateCountOfAnEarlierLibraryIsDropped) {
  File("A/Set/a.jpg", 10);
  File("B/One/a.jpg", 10);
  File("B/Two/a.jpg", 10);
  PassController controller;
  WindowLog log;
  WindowSide side = LoggingSide(log, controller);
  side.tips->ShowAndCount(LibraryAt(PathOf(base_ / "A")));
  // A's count is in, not yet delivered, when B becomes the library.
  ASSERT_TRUE(WaitFor([&log] { return log.mail->pending() == 1; }));
  side.tips->ShowAndCount(LibraryAt(PathOf(base_ / "B")));
  ASSERT_TRUE(WaitFor([&log] { return log.mail->pending() == 2; }));
  log.mail->Deliver();
  ASSERT_EQ(log.tips.size(), 3u);
  EXPECT_EQ(log.tips[2], "为 " + Utf8((base_ / "B").u16string()) + " 中的 2 个文件夹加标签");
}

TEST_F(AppFolder, ADroppedFolderBecomesTheLibraryOfTheNextClick) {
  File("first/One/a.jpg", 10);
  File("dropped [库]/Two/b.png", 20);
  File("note.txt", 1);
  const std::u16string first = (base_ / "first").u16string();
  const std::u16string dropped = (base_ / Utf8Path("dropped [库]")).u16string();
  const std::u16string file = (base_ / "note.txt").u16string();
  const std::u16string missing = (base_ / "missing").u16string();
  static const struct {
    const char* what;
    std::vector<const std::u16string*> paths;
    bool running;
    bool taken;
  } kCases[] = {
      {"a folder", {&dropped}, false, true},
      {"a file, then a folder", {&file, &dropped}, false, true},
      {"only a file and a missing folder", {&file, &missing}, false, false},
      {"nothing", {}, false, false},
      {"a folder during a pass", {&dropped}, true, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    fs::current_path(first);
    PassController controller;
    if (c.running) controller.BeginPass();
    WindowLog log;
    BaseFolderState base = LibraryAt(PathOf(first));
    std::vector<std::u16string> paths;
    for (const std::u16string* path : c.paths) paths.push_back(*path);
    const WindowSide side = LoggingSide(log, controller);
    EXPECT_EQ(HandleDrop(controller, base, paths, side), c.taken);
    EXPECT_EQ(base.status, BaseFolderState::Status::kEntered);
    EXPECT_TRUE(fs::equivalent(fs::path(base.folder.ForDisplay()),
                               c.taken ? fs::path(dropped) : fs::path(first)));
    // Taken as a path: the current directory stays where it was.
    EXPECT_TRUE(fs::equivalent(fs::current_path(), fs::path(first)));
    EXPECT_EQ(log.tips.size(), c.taken ? 1u : 0u);
    if (c.taken) {
      EXPECT_NE(CountedTip(log).find(" 中的 1 个文件夹加标签"), std::string::npos);
      // The next click tags the dropped library, not the first one.
      controller.EndPass();
      HandleClick(controller, base, LoggingSide(log, controller));
      EXPECT_TRUE(fs::is_directory(fs::path(dropped) / "Two [1P-20 B]"));
      EXPECT_TRUE(fs::is_directory(fs::path(first) / "One"));
      fs::rename(fs::path(dropped) / "Two [1P-20 B]", fs::path(dropped) / "Two");
    }
  }
  fs::current_path(base_);
}

}  // namespace
}  // namespace fenmarrow
