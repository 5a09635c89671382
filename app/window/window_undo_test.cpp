// Undo from the window (Ctrl+Z or the menu): names restored, progress, a
// close part way finished by the next undo, the folders left alone listed;
// and the journal's refusals: another pass holding the library, a journal
// that cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/library.h"
#include "app/start/command_line.h"
#include "app/start/program_folder.h"
#include "app/window/box_log.h"
#include "app/window/window_actions.h"
#include "app/window/window_layout.h"
#include "app/window/window_texts.h"
#include "journal/rename_journal.h"
#include "pass/journaled_pass.h"
#include "tagging/folder_rename_seam.h"
#include "tagging/tagging_pass.h"
#include "test_support/app_window.h"
#include "test_support/wait.h"

namespace fenmarrow {
namespace {

namespace fs = std::filesystem;
using test::AppFolder;
using test::ConsoleLog;
using test::Line;
using test::LoggingConsole;
using test::LoggingSide;
using test::PathOf;
using test::Utf8;
using test::Utf8Path;
using test::WindowLog;

TEST_F(AppFolder, ClickThenUndoRestoresTheNamesAndTheTipTellsHow) {
  File("Summer/a.jpg", 1536);
  File("专辑 [2020]/b.png", 10);
  PassController controller;
  WindowLog log;
  const WindowSide side = LoggingSide(log, controller);

  EXPECT_EQ(HandleClick(controller, Entered(), side), ClickOutcome::kPassRan);
  EXPECT_EQ(Names(), (std::set<std::string>{"Summer [1P-1.5 KB]/", "专辑 [1P-10 B]/"}));
  ASSERT_EQ(log.boxes.size(), 1u);
  EXPECT_EQ(log.boxes[0], "Done");  // a pass with nothing left alone says only that
  // The pass's report counted the sets: the tip needs no listing.
  ASSERT_EQ(log.tips.size(), 1u);
  EXPECT_EQ(log.tips[0],
            "为 " + Utf8(base_.u16string()) + " 中的 2 个文件夹加标签\n按 Ctrl+Z 可撤销这次重命名");

  EXPECT_EQ(HandleUndo(controller, Entered(), side), ClickOutcome::kPassRan);
  EXPECT_EQ(Names(), (std::set<std::string>{"Summer/", "专辑 [2020]/"}));
  ASSERT_EQ(log.boxes.size(), 2u);
  // Which run was undone, by its time.
  EXPECT_EQ(log.boxes[1].rfind("已恢复 2 个文件夹的原名。撤销的是 ", 0), 0u) << log.boxes[1];
  EXPECT_TRUE(log.boxes[1].ends_with(" 的执行。")) << log.boxes[1];
  EXPECT_EQ(log.tips.back().find("Ctrl+Z"), std::string::npos);

  EXPECT_EQ(HandleUndo(controller, Entered(), side), ClickOutcome::kPassRan);
  EXPECT_EQ(log.boxes.back(), "没有可撤销的重命名。");
  EXPECT_EQ(Names(), (std::set<std::string>{"Summer/", "专辑 [2020]/"}));

  // A folder renamed by hand after the pass is listed, the others restored.
  HandleClick(controller, Entered(), side);
  fs::rename(base_ / "Summer [1P-1.5 KB]", base_ / "Mine");
  HandleUndo(controller, Entered(), side);
  EXPECT_EQ(Names(), (std::set<std::string>{"Mine/", "专辑 [2020]/"}));
  EXPECT_NE(log.boxes.back().find("已恢复 1 个"), std::string::npos) << log.boxes.back();
  EXPECT_NE(log.boxes.back().find("Summer [1P-1.5 KB]（原名 Summer）：上次执行后已被重命名"),
            std::string::npos)
      << log.boxes.back();

  // Undo on a library that was not entered is refused, as a click is.
  EXPECT_EQ(
      HandleUndo(controller, {BaseFolderState::Status::kNotChosen, FilePath(), std::nullopt}, side),
      ClickOutcome::kRefused);
  EXPECT_NE(log.boxes.back().find("没有选择文件夹。"), std::string::npos);
}

// Ctrl+Z goes like a click: progress on the button, the window pumped, and
// a close stops it without a box; the next Ctrl+Z finishes the rest. Its box
// lists the folders left alone as the pass's box does: ten, then how many
// more.
TEST_F(AppFolder, UndoShowsProgressStopsWhenClosedAndListsWhatItLeft) {
  std::set<std::string> before;
  for (int i = 0; i < 15; ++i) {
    const std::string name = "Set" + std::to_string(100 + i);
    File(name + "/a.jpg", 1);
    before.insert(name + "/");
  }
  PassController controller;
  WindowLog log;
  WindowSide side = LoggingSide(log, controller);
  HandleClick(controller, Entered(), side);
  const std::size_t boxes_after_click = log.boxes.size();
  // The user closes the window once three folders have their names back:
  // the renames that start after the third wait until the close has come.
  std::mutex mutex;
  int started = 0;
  test::Gate after_close;
  SetRenameObserver([&](NativeStringView, NativeStringView) {
    int mine;
    {
      const std::lock_guard<std::mutex> lock(mutex);
      mine = ++started;
    }
    if (mine > 3) {
      EXPECT_TRUE(after_close.Pass());
    }
  });
  bool closed = false;
  side.pump_messages = [&] {
    int back = 0;
    for (const std::string& name : Names()) back += before.count(name);
    if (!closed && back >= 3) {
      closed = true;
      EXPECT_FALSE(controller.RequestClose());
      after_close.Open();
    }
  };
  EXPECT_EQ(HandleUndo(controller, Entered(), side), ClickOutcome::kPassRan);
  SetRenameObserver(nullptr);
  EXPECT_TRUE(closed);
  EXPECT_EQ(log.closes, 1);
  EXPECT_EQ(log.boxes.size(), boxes_after_click) << "a closing window shows no box";
  EXPECT_NE(std::find(log.captions.begin(), log.captions.end(), "已处理 2/15"), log.captions.end());
  EXPECT_EQ(log.captions.back(), "执行");
  // The three, and the renames in flight at the close; no more.
  int back = 0;
  for (const std::string& name : Names()) back += before.count(name);
  EXPECT_GE(back, 3);
  EXPECT_LT(back, 15);

  PassController reopened;
  WindowSide again = LoggingSide(log, reopened);
  EXPECT_EQ(HandleUndo(reopened, Entered(), again), ClickOutcome::kPassRan);
  EXPECT_EQ(Names(), before);
  EXPECT_EQ(log.boxes.back().rfind(
                "已恢复 " + std::to_string(15 - back) + " 个文件夹的原名。撤销的是 ", 0),
            0u)
      << log.boxes.back();

  // Fifteen folders renamed by hand: ten listed, and five more.
  HandleClick(reopened, Entered(), again);
  for (const std::string& name : Names()) {
    const std::string folder = name.substr(0, name.size() - 1);  // without its "/"
    fs::rename(base_ / Utf8Path(folder), base_ / Utf8Path("Mine " + folder));
  }
  HandleUndo(reopened, Entered(), again);
  const std::string& box = log.boxes.back();
  // No count of nothing: none restored is said in words.
  EXPECT_EQ(box.rfind("没有恢复任何文件夹的原名。撤销的是 ", 0), 0u) << box;
  EXPECT_NE(box.find(" 的执行。\n\n以下文件夹没有恢复原名（共 15 个）："), std::string::npos)
      << box;
  EXPECT_EQ(std::count(box.begin(), box.end(), '\n'), 2 + 10 + 1) << box;
  EXPECT_NE(box.find("\n……另有 5 个"), std::string::npos) << box;
}

// While a pass or an undo holds the library (another window, or --tag), a
// click, Ctrl+Z, --tag and --undo rename nothing and say why.
TEST_F(AppFolder, ASecondPassOverTheLibraryIsRefusedEverywhere) {
  File("A/a.jpg", 1);
  PassController controller;
  WindowLog log;
  const WindowSide side = LoggingSide(log, controller);
  RenameJournal holder = RenameJournal(log.journal.get().file());
  ASSERT_EQ(holder.BeginPass(JournalPassKind::kTag, *Entered().library, "now"),
            JournalError::kNone);
  HandleClick(controller, Entered(), side);
  ASSERT_EQ(log.boxes.size(), 1u);
  EXPECT_EQ(log.boxes[0], "另一个 Fenmarrow 窗口或命令正在重命名或撤销这个文件夹：\n" +
                              Utf8(base_.u16string()) +
                              "\n\n没有重命名任何文件夹。请等它完成后再试。");
  HandleUndo(controller, Entered(), side);
  EXPECT_EQ(log.boxes.back(),
            "另一个 Fenmarrow 窗口或命令正在重命名或撤销这个文件夹。\n\n"
            "没有重命名任何文件夹。请等它完成后再试。");
  for (const CommandMode mode : {CommandMode::kTag, CommandMode::kUndo}) {
    ConsoleLog console;
    EXPECT_EQ(RunCommandLine(Line(mode, base_.u16string()), Entered(), log.journal.get(),
                             LoggingConsole(console)),
              kExitRefused);
    EXPECT_NE(console.err.find("another pass or undo over this folder is running"),
              std::string::npos)
        << console.err;
    EXPECT_TRUE(console.out.empty()) << console.out;
  }
  EXPECT_EQ(Names(), std::set<std::string>{"A/"});
  holder.EndPass(false);
  HandleClick(controller, Entered(), side);
  EXPECT_EQ(Names(), std::set<std::string>{"A [1P-1 B]/"});
}

TEST_F(AppFolder, AnUnwritableJournalStopsTheClickBeforeAnyRename) {
  File("Summer/a.jpg", 1536);
  PassController controller;
  WindowLog log;
  WindowSide side = LoggingSide(log, controller);
  // The journal's folder cannot be made: a file holds its name.
  const test::TempTree state;
  ASSERT_TRUE(state.File("blocker", 1));
  RenameJournal blocked(PathOf(state.root() / "blocker" / "journal.txt"));
  side.journal = &blocked;
  HandleClick(controller, Entered(), side);
  EXPECT_EQ(Names(), std::set<std::string>{"Summer/"});
  ASSERT_EQ(log.boxes.size(), 1u);
  EXPECT_NE(log.boxes[0].find("无法创建保存撤销记录的文件夹：\n"), std::string::npos)
      << log.boxes[0];
  EXPECT_NE(log.boxes[0].find("请确认磁盘还有空间"), std::string::npos) << log.boxes[0];
  EXPECT_NE(log.boxes[0].find("没有重命名任何文件夹。"), std::string::npos);
}

}  // namespace
}  // namespace fenmarrow
