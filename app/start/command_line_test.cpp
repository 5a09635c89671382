// The command line: its parsing, --dry-run, --tag and --undo on a real
// library with their lines and exit statuses, and the refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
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
#include "fsquery/call_faults.h"
#include "journal/rename_journal.h"
#include "tagging/tagging_pass.h"
#include "test_support/app_window.h"
#include "test_support/platform_fixture.h"
#include "test_support/scoped_temp_dir.h"
#include "test_support/skipped_rows.h"

namespace fenmarrow {
namespace {

namespace fs = std::filesystem;
using test::AppFolder;
using test::ConsoleLog;
using test::Line;
using test::LoggingConsole;
using test::LoggingSide;
using test::PathOf;
using test::TestJournal;
using test::Utf8;
using test::Utf8Path;
using test::WindowLog;

TEST(App, ParsesTheCommandLine) {
  using Mode = CommandMode;
  static const struct {
    std::vector<std::u16string> arguments;
    Mode mode;
    const char16_t* folder;  // nullptr: none
  } kCases[] = {
      {{}, Mode::kWindow, nullptr},
      {{u"D:\\图库"}, Mode::kWindow, u"D:\\图库"},
      {{u"--dry-run"}, Mode::kDryRun, nullptr},
      {{u"--dry-run", u"/sets"}, Mode::kDryRun, u"/sets"},
      {{u"/sets", u"--tag"}, Mode::kTag, u"/sets"},
      {{u"--undo", u"相册 [2020]"}, Mode::kUndo, u"相册 [2020]"},
      {{u"--help"}, Mode::kHelp, nullptr},
      {{u"-h"}, Mode::kHelp, nullptr},
      {{u"/?"}, Mode::kHelp, nullptr},
      {{u"--version"}, Mode::kVersion, nullptr},
      {{u"--tag", u"--tag"}, Mode::kTag, nullptr},
      {{u"--tag", u"--", u"-odd"}, Mode::kTag, u"-odd"},
      {{u"-"}, Mode::kWindow, u"-"},
      {{u"--tag", u"--undo"}, Mode::kUsageError, nullptr},
      {{u"--frob"}, Mode::kUsageError, nullptr},
      {{u"a", u"b"}, Mode::kUsageError, nullptr},
      {{u"--help", u"a"}, Mode::kUsageError, nullptr},
      {{u""}, Mode::kUsageError, nullptr},
  };
  for (const auto& c : kCases) {
    const CommandLine line = ParseCommandLine(test::Arguments(c.arguments));
    std::string shown;
    for (const std::u16string& argument : c.arguments) shown += Utf8(argument) + " ";
    SCOPED_TRACE(shown);
    EXPECT_EQ(line.mode, c.mode);
    if (c.mode == Mode::kUsageError) {
      EXPECT_FALSE(line.problem.empty());
      continue;
    }
    EXPECT_EQ(line.folder.has_value(), c.folder != nullptr);
    if (c.folder != nullptr && line.folder) {
      EXPECT_EQ(line.folder->ForDisplay(), c.folder);
    }
  }
}

// The folders "old → new" lines leave, as Names gives them ("new/"; "old/"
// for a set left alone or already tagged).
std::set<std::string> NewNamesOf(const std::string& out) {
  std::set<std::string> names;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    const std::string line = out.substr(start, end - start);
    start = end == std::string::npos ? out.size() : end + 1;
    const std::size_t arrow = line.find(" → ");
    if (arrow != std::string::npos) {
      names.insert(line.substr(arrow + std::string(" → ").size()) + "/");
    }
    const std::size_t kept = line.find(" (");
    if (arrow == std::string::npos && kept != std::string::npos) {
      names.insert(line.substr(0, kept) + "/");
    }
  }
  return names;
}

TEST_F(AppFolder, DryRunShowsWhatTagThenDoesAndUndoTakesItBack) {
  File("Best of [2020]/a.jpg", 2048);
  File("专辑/b.png", 10);
  File("Jörg ☃/v.mp4", 10);
  File("Done [1P-1 B]/c.jpg", 1);
  File("Blocked/d.jpg", 10);
  File("Blocked [1P-10 B]", 1);  // a file has the name Blocked would get
  const std::set<std::string> before = Names();
  TestJournal journal;
  const BaseFolderState program = {BaseFolderState::Status::kEntered,
                                   PathOf(std::u16string(u"/nowhere")), std::nullopt};
  const std::u16string folder = base_.u16string();

  ConsoleLog preview;
  EXPECT_EQ(RunCommandLine(Line(CommandMode::kDryRun, folder), program, journal.get(),
                           LoggingConsole(preview)),
            kExitSomeLeft);
  EXPECT_EQ(Names(), before);  // renames nothing
  EXPECT_NE(preview.out.find("Best of [2020] → Best of [1P-2 KB]\n"), std::string::npos)
      << preview.out;
  EXPECT_NE(preview.out.find("Done [1P-1 B] (already tagged)\n"), std::string::npos);
  EXPECT_NE(preview.out.find("Blocked (left alone: a file or folder already has the new name)\n"),
            std::string::npos);
  EXPECT_NE(preview.out.find("5 sets: 3 to rename, 1 already tagged, 1 left alone; nothing was "
                             "renamed.\n"),
            std::string::npos)
      << preview.out;

  ConsoleLog tag;
  EXPECT_EQ(
      RunCommandLine(Line(CommandMode::kTag, folder), program, journal.get(), LoggingConsole(tag)),
      kExitSomeLeft);
  // The preview named exactly what the pass then did.
  std::set<std::string> folders_after = NewNamesOf(preview.out);
  folders_after.insert("Blocked [1P-10 B]");
  EXPECT_EQ(Names(), folders_after);
  EXPECT_NE(tag.out.find("5 sets: 3 renamed, 1 already tagged, 1 left alone.\n"), std::string::npos)
      << tag.out;

  ConsoleLog undo;
  EXPECT_EQ(RunCommandLine(Line(CommandMode::kUndo, folder), program, journal.get(),
                           LoggingConsole(undo)),
            kExitAllTagged);
  EXPECT_EQ(Names(), before);
  EXPECT_NE(undo.out.find("3 restored, 0 left alone"), std::string::npos) << undo.out;

  ConsoleLog again;
  EXPECT_EQ(RunCommandLine(Line(CommandMode::kUndo, folder), program, journal.get(),
                           LoggingConsole(again)),
            kExitAllTagged);
  EXPECT_NE(again.out.find("nothing to undo"), std::string::npos);
  EXPECT_EQ(Names(), before);

  // Every set tagged: 0.
  fs::remove(base_ / "Blocked [1P-10 B]");
  ConsoleLog all;
  EXPECT_EQ(
      RunCommandLine(Line(CommandMode::kTag, folder), program, journal.get(), LoggingConsole(all)),
      kExitAllTagged);
  EXPECT_TRUE(all.err.empty()) << all.err;
}

TEST_F(AppFolder, SummaryNamesOneSetInTheSingular) {
  static const struct {
    std::vector<std::string> sets;
    const char* summary;
  } kCases[] = {
      {{"A"}, "1 set: 1 to rename, 0 already tagged, 0 left alone; nothing was renamed.\n"},
      {{"A", "B"}, "2 sets: 2 to rename, 0 already tagged, 0 left alone; nothing was renamed.\n"},
      {{}, "0 sets: 0 to rename, 0 already tagged, 0 left alone; nothing was renamed.\n"},
  };
  int row = 0;
  for (const auto& c : kCases) {
    const fs::path library = base_ / ("row" + std::to_string(++row));
    ASSERT_TRUE(test::MakeFolders(library));
    for (const std::string& set : c.sets) ASSERT_TRUE(test::MakeFile(library / set / "a.jpg", 1));
    TestJournal journal;
    ConsoleLog log;
    EXPECT_EQ(RunCommandLine(Line(CommandMode::kDryRun, library.u16string()), Entered(),
                             journal.get(), LoggingConsole(log)),
              kExitAllTagged);
    EXPECT_TRUE(log.out.ends_with(c.summary)) << log.out;
  }
}

// On Linux a folder's name is any bytes: one that is no UTF-8 is taken as
// given, as it is when the program sits in it.
TEST_F(AppFolder, AFolderWhoseNameIsNoTextIsTakenAsGiven) {
  if (test::IsWindowsBuild()) GTEST_SKIP() << "Windows names are UTF-16 units, always text";
  const fs::path odd = base_ / fs::path(std::string("lib\xFF"));
  ASSERT_TRUE(test::MakeFolderExact(odd) && test::MakeFolderExact(odd / "Summer") &&
              test::MakeFileExact(odd / "Summer" / "a.jpg", "0123456789"));
  const NativeString given(odd.native().begin(), odd.native().end());
  TestJournal journal;
  static const struct {
    const NativeChar* option;
    CommandMode mode;
  } kRuns[] = {{FILE_PATH_LITERAL("--dry-run"), CommandMode::kDryRun},
               {FILE_PATH_LITERAL("--tag"), CommandMode::kTag},
               {FILE_PATH_LITERAL("--undo"), CommandMode::kUndo}};
  for (const auto& [option, mode] : kRuns) {
    CommandLine line = ParseCommandLine({NativeString(option), given});
    ASSERT_EQ(line.mode, mode);
    ASSERT_TRUE(line.folder.has_value());
    EXPECT_EQ(line.folder->value(), given);
    ResolveFolder(line);
    ConsoleLog console;
    EXPECT_EQ(RunCommandLine(line, {}, journal.get(), LoggingConsole(console)), kExitAllTagged)
        << console.err;
    EXPECT_EQ(test::Names(odd),
              std::set<std::string>{mode == CommandMode::kTag ? "Summer [1P-10 B]/" : "Summer/"})
        << console.out;
  }
}

// What the window asks before it tags folders without pictures, --tag says
// on standard error, and goes on.
TEST_F(AppFolder, TagWarnsOfFoldersWithoutPicturesAndGoesOn) {
  File("setup/setup.exe", 100);
  File("report/report.docx", 10);
  File("Summer/a.jpg", 10);
  TestJournal journal;
  for (const CommandMode mode : {CommandMode::kDryRun, CommandMode::kTag}) {
    ConsoleLog console;
    EXPECT_EQ(
        RunCommandLine(Line(mode, base_.u16string()), {}, journal.get(), LoggingConsole(console)),
        kExitAllTagged);
    const bool warned =
        console.err.find("只有 1 个含有图片或视频") != std::string::npos &&
        console.err.find("only 1 of the 3 folders to tag holds a picture") != std::string::npos;
    EXPECT_EQ(warned, mode == CommandMode::kTag) << console.err;
  }
  EXPECT_EQ(Names(),
            (std::set<std::string>{"setup [100 B]/", "report [10 B]/", "Summer [1P-10 B]/"}));
}

TEST_F(AppFolder, CommandLineRefusalsExitWithTwo) {
  File("A/a.jpg", 1);
  TestJournal journal;
  const BaseFolderState program = {BaseFolderState::Status::kEntered, PathOf(base_), std::nullopt};
  const std::u16string missing = (base_ / "missing").u16string();
  static const struct {
    CommandMode mode;
    bool missing_folder;
    const char* err;
  } kCases[] = {
      {CommandMode::kDryRun, true, "fenmarrow: 文件夹不存在 / no such folder: "},
      {CommandMode::kTag, true, "no such folder"},
      {CommandMode::kUndo, true, "no such folder"},
      {CommandMode::kUsageError, false, "usage"},
  };
  for (const auto& c : kCases) {
    ConsoleLog log;
    CommandLine line = Line(c.mode);
    line.problem = u"未知的选项 / unknown option: --x";
    if (c.missing_folder) line.folder = PathOf(missing);
    EXPECT_EQ(RunCommandLine(line, program, journal.get(), LoggingConsole(log)), kExitRefused);
    EXPECT_NE(log.err.find(c.err), std::string::npos) << log.err;
    EXPECT_TRUE(log.out.empty());
  }
  EXPECT_EQ(Names(), std::set<std::string>{"A/"});

  // A journal that cannot be written: nothing renamed.
  File("blocker", 1);
  RenameJournal blocked(PathOf(base_ / "blocker" / "j.txt"));
  ConsoleLog log;
  EXPECT_EQ(RunCommandLine(Line(CommandMode::kTag), program, blocked, LoggingConsole(log)),
            kExitRefused);
  EXPECT_NE(log.err.find("无法写入重命名记录"), std::string::npos) << log.err;
  EXPECT_EQ(Names(), (std::set<std::string>{"A/", "blocker"}));
}

// A library in a hidden folder (Linux) or in a program's folder in AppData
// (Windows, where the attribute is the faults suite's to set) is refused by
// the click and by --tag alike; one in an ordinary folder is tagged.
TEST_F(AppFolder, LibrariesInHiddenOrSystemFoldersAreRefusedByClickAndCommandLine) {
  const bool windows = kNativePathStyle == PathStyle::kWindows;
  // On Windows a program's folder of the test's own below the user's AppData.
  test::ScopedTempDir app_data;
  if (windows) {
    const std::optional<std::string> roaming = test::GetEnv("APPDATA");
    ASSERT_TRUE(roaming.has_value());
    ASSERT_TRUE(app_data.CreateUniqueTempDirUnderPath(Utf8Path(*roaming), "fenmarrow-app"));
  }
  static const struct {
    const char* label;
    bool in_app_data;     // Windows: below %APPDATA%; Linux: below a dot folder
    const char* library;  // below the test root, or below %APPDATA%
    const char* box;      // nullptr: tagged
    const char* english;
  } kCases[] = {
      {"a program's folder", true, "SomeApp",
       "程序所在的文件夹位于系统使用的文件夹之内，为了安全，没有改动任何文件夹的名称。",
       "refused for safety, it lies inside a folder the system relies on: "},
      {"a dot folder", false, ".config/x",
       "程序所在的文件夹是隐藏的，或位于隐藏的文件夹之内，为了安全，没有改动任何文件夹的名称。",
       "refused for safety, a hidden folder, or one inside a hidden folder: "},
      {"an ordinary folder", false, "Pictures/lib", nullptr, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    if (c.in_app_data != windows && c.box != nullptr) {
      test::SkipRow(c.label, windows ? "a dot name hides nothing on Windows (the attribute does, "
                                       "which the faults suite sets)"
                                     : "Linux has no AppData");
      continue;
    }
    const fs::path library = (c.in_app_data ? app_data.GetPath() : base_) / Utf8Path(c.library);
    ASSERT_TRUE(test::MakeFile(library / "Summer" / "a.jpg", 10));
    const BaseFolderState base = LibraryAt(PathOf(library));
    PassController controller;
    WindowLog log;
    EXPECT_EQ(HandleClick(controller, base, LoggingSide(log, controller)), ClickOutcome::kPassRan);
    ASSERT_EQ(log.boxes.size(), 1u);
    const bool tagged = fs::is_directory(library / "Summer [1P-10 B]");
    EXPECT_EQ(tagged, c.box == nullptr);
    if (c.box != nullptr) {
      EXPECT_EQ(log.boxes[0], c.box);
      EXPECT_TRUE(fs::is_directory(library / "Summer"));
      ConsoleLog console;
      TestJournal journal;
      EXPECT_EQ(RunCommandLine(Line(CommandMode::kTag, library.u16string()), base, journal.get(),
                               LoggingConsole(console)),
                kExitRefused);
      EXPECT_NE(console.err.find(c.english), std::string::npos) << console.err;
      EXPECT_TRUE(fs::is_directory(library / "Summer"));
    } else {
      EXPECT_EQ(log.boxes[0], "Done");
    }
  }
}

TEST_F(AppFolder, CommandLineTellsARefusalOfEveryRenameOnce) {
  if (kNativePathStyle != PathStyle::kWindows) {
    GTEST_SKIP() << "the call seam answers Win32 calls (MoveFileExW, CreateFileW); Linux "
                    "refusals are real ones, in the faults suite and the share's end-to-end test";
  }
  static const struct {
    const char* label;
    std::uint32_t rename_error;  // Win32 error codes by value, as winerror.h has them
    std::uint32_t open_error;
    const char* line;  // A's line
    const char* once;  // what standard error says once for the pass
  } kCases[] = {
      // Controlled Folder Access: the rename and the opens that tell a
      // refusal from a lock are all denied (ERROR_ACCESS_DENIED).
      {"Controlled Folder Access", 5, 5, "A (left alone: access denied)\n",
       "every rename was refused for lack of permission: the folder may be protected "
       "(Controlled Folder Access"},
      // A card's lock switch (ERROR_WRITE_PROTECT): the rename itself says so.
      {"a write-protected card", 19, 19,
       "A (left alone: the disk or share is write-protected or read-only)\n",
       "every rename was refused, the disk or share is write-protected or read-only: a memory "
       "card's lock switch"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    UseBase(root() / c.label);
    File("A/a.jpg", 10);
    File("B/b.jpg", 10);
    TestJournal journal;
    const BaseFolderState program = {BaseFolderState::Status::kEntered, PathOf(base_),
                                     std::nullopt};
    ConsoleLog log;
    int status = 0;
    {
      const ScopedCallFailure rename(FaultyCall::kMoveFileEx, c.rename_error, kEveryCall);
      const ScopedCallFailure open(FaultyCall::kCreateFile, c.open_error, kEveryCall);
      status = RunCommandLine(Line(CommandMode::kTag), program, journal.get(), LoggingConsole(log));
    }
    EXPECT_EQ(status, kExitSomeLeft);
    EXPECT_EQ(Names(), (std::set<std::string>{"A/", "B/"}));
    EXPECT_NE(log.out.find(c.line), std::string::npos) << log.out;
    EXPECT_NE(log.out.find("2 sets: 0 renamed, 0 already tagged, 2 left alone.\n"),
              std::string::npos)
        << log.out;
    EXPECT_NE(log.err.find(c.once), std::string::npos) << log.err;
  }
}

}  // namespace
}  // namespace fenmarrow
