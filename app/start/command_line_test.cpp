// The command line: its parsing, --dry-run, --tag and --undo on a real
// library with their lines and exit statuses, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <stop_token>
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
#include "pass/batch_loop.h"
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

// On a terminal the progress line is drawn over itself on standard error;
// no other line, on either stream, may be written over it: each is written
// only once the progress line has been wiped.
TEST_F(AppFolder, TheProgressLineOnATerminalIsWipedBeforeAnyOtherLine) {
  File("Summer/a.jpg", 10);
  File("Winter/b.jpg", 10);
  File("Done [1P-1 B]/c.jpg", 1);
  TestJournal journal;
  const BaseFolderState program = {BaseFolderState::Status::kEntered,
                                   PathOf(std::u16string(u"/nowhere")), std::nullopt};
  static const struct {
    CommandMode mode;
    const char* total;  // what the progress counts to: the sets, or the renames taken back
  } kCases[] = {
      {CommandMode::kDryRun, "/3"},
      {CommandMode::kTag, "/3"},
      {CommandMode::kUndo, "/2"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    // Both streams in the order they were written, as a terminal shows them.
    std::vector<std::pair<char, std::string>> writes;
    ConsoleSide console;
    console.progress_on_terminal = true;
    console.out = [&writes](std::u16string_view text) { writes.push_back({'o', Utf8(text)}); };
    console.err = [&writes](std::u16string_view text) { writes.push_back({'e', Utf8(text)}); };
    RunCommandLine(Line(c.mode, base_.u16string()), program, journal.get(), console);

    const auto is_wipe = [](const std::pair<char, std::string>& write) {
      return write.first == 'e' && write.second.size() > 1 && write.second.front() == '\r' &&
             write.second.find_first_not_of(" \r") == std::string::npos;
    };
    const auto is_progress = [&is_wipe](const std::pair<char, std::string>& write) {
      return write.first == 'e' && !write.second.empty() && write.second.front() == '\r' &&
             !is_wipe(write);
    };
    std::size_t progress_lines = 0;
    bool progress_shown = false;
    for (const auto& write : writes) {
      if (is_progress(write)) {
        EXPECT_NE(write.second.find(c.total), std::string::npos) << write.second;
        ++progress_lines;
        progress_shown = true;
      } else if (is_wipe(write)) {
        EXPECT_TRUE(progress_shown) << "a wipe with no progress line to wipe";
        progress_shown = false;
      } else {
        EXPECT_FALSE(progress_shown) << "written over the progress line: " << write.second;
      }
    }
    EXPECT_GT(progress_lines, 0U);
    EXPECT_FALSE(progress_shown) << "the progress line left standing at the end";
  }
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

// What each shell reads: cmd's "> out.txt" a UTF-8 file; Windows
// PowerShell 5.1, which takes a native program's output through a pipe and
// decodes it in the console's output code page, that code page; a console
// UTF-16; UTF-8 on a pipe when there is no console or it is asked for.
TEST(App, RedirectedOutputIsWrittenInTheCodePageItsReaderDecodes) {
  static const struct {
    const char* label;
    OutputKind kind;
    unsigned console_code_page;
    bool utf8_asked;
    unsigned code_page;
  } kCases[] = {
      {"cmd: > out.txt", OutputKind::kFile, 936, false, 65001},
      {"cmd: > out.txt, UTF-8 asked", OutputKind::kFile, 936, true, 65001},
      {"PowerShell on a Chinese Windows", OutputKind::kPipe, 936, false, 936},
      {"PowerShell after chcp 65001", OutputKind::kPipe, 65001, false, 65001},
      {"PowerShell on a Western Windows", OutputKind::kPipe, 437, false, 437},
      {"a pipe, UTF-8 asked (Git Bash)", OutputKind::kPipe, 936, true, 65001},
      {"a pipe and no console at all", OutputKind::kPipe, 0, false, 65001},
      {"the console itself", OutputKind::kConsole, 936, false, 0},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(OutputCodePage(c.kind, c.console_code_page, c.utf8_asked), c.code_page) << c.label;
  }
}

// Ctrl+C or a closed console stops a pass as a closed window does: what was
// renamed is told and marked, nothing more is renamed, the summary says
// what was done, exit 1; undo then takes back exactly that.
TEST_F(AppFolder, AStopFromTheConsoleEndsThePassWithItsOutcome) {
  const int sets = static_cast<int>(kRenameBatch) + 8;
  for (int i = 0; i < sets; ++i) File("set" + std::to_string(100 + i) + "/a.jpg", 1);
  const std::set<std::string> before = Names();
  const std::u16string folder = base_.u16string();
  TestJournal journal;
  for (const CommandMode mode : {CommandMode::kTag, CommandMode::kUndo}) {
    SCOPED_TRACE(mode == CommandMode::kTag ? "tag" : "undo");
    const std::set<std::string> start = Names();
    std::stop_source stop;
    ConsoleLog log;
    ConsoleSide console = LoggingConsole(log);
    console.out = [&log, &stop](std::u16string_view text) {
      log.out += Utf8(text);
      stop.request_stop();  // Ctrl+C as the first line shows
    };
    console.stop = stop.get_token();
    if (mode == CommandMode::kUndo) stop.request_stop();  // before the undo starts
    EXPECT_EQ(RunCommandLine(Line(mode, folder), Entered(), journal.get(), console), kExitSomeLeft)
        << log.out << log.err;
    EXPECT_NE(log.err.find("stopped: the remaining sets were left as they were"), std::string::npos)
        << log.err;
    if (mode == CommandMode::kUndo) {
      EXPECT_EQ(Names(), start) << "a stop before the undo restores nothing";
      break;
    }
    int renamed = 0;
    for (const std::string& name : Names()) {
      if (name.find(" [1P-1 B]") == std::string::npos) continue;
      ++renamed;
      const std::string set = name.substr(0, name.find(' '));
      EXPECT_NE(log.out.find(set + " → " + set + " [1P-1 B]\n"), std::string::npos) << set;
    }
    EXPECT_GT(renamed, 0) << "the batch in flight is finished";
    EXPECT_LT(renamed, sets) << "no batch is started after the stop";
    EXPECT_NE(log.out.find(std::to_string(renamed) + " renamed, 0 already tagged, 0 left alone.\n"),
              std::string::npos)
        << log.out;
  }
  // What the stopped pass renamed was marked: undo takes back exactly that.
  ConsoleLog undo;
  EXPECT_EQ(RunCommandLine(Line(CommandMode::kUndo, folder), Entered(), journal.get(),
                           LoggingConsole(undo)),
            kExitAllTagged)
      << undo.out;
  EXPECT_EQ(Names(), before);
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
  static const struct {
    CommandMode mode;
    Language language;
    const char* warning;  // nullptr: none
  } kRuns[] = {
      {CommandMode::kDryRun, Language::kChinese, nullptr},
      {CommandMode::kDryRun, Language::kEnglish, nullptr},
      {CommandMode::kTag, Language::kChinese,
       "fenmarrow: 要加标签的 3 个文件夹中，只有 1 个含有图片或视频。已全部加上标签。\n"},
  };
  for (const auto& run : kRuns) {
    ConsoleLog console;
    EXPECT_EQ(RunCommandLine(Line(run.mode, base_.u16string()), {}, journal.get(),
                             LoggingConsole(console, run.language)),
              kExitAllTagged);
    EXPECT_EQ(console.err, run.warning == nullptr ? "" : run.warning);
  }
  // Tagged once, the folders are up to date: the English warning is asked
  // of a fresh library.
  const fs::path other = base_ / "other";
  ASSERT_TRUE(test::MakeFile(other / "setup" / "setup.exe", 100) &&
              test::MakeFile(other / "report" / "r.docx", 10) &&
              test::MakeFile(other / "Summer" / "a.jpg", 10));
  ConsoleLog english;
  EXPECT_EQ(RunCommandLine(Line(CommandMode::kTag, other.u16string()), {}, journal.get(),
                           LoggingConsole(english)),
            kExitAllTagged);
  EXPECT_EQ(
      english.err,
      "fenmarrow: only 1 of the 3 folders to tag holds a picture or a video; tagging them all "
      "the same\n");
  fs::remove_all(other);
  EXPECT_EQ(Names(),
            (std::set<std::string>{"setup [100 B]/", "report [10 B]/", "Summer [1P-10 B]/"}));
}

// What is left of a line once the folder names in it are taken out.
std::string WithoutNames(std::string text, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
      text.erase(at, name.size());
    }
  }
  return text;
}

bool HasLatinLetter(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

// Beyond ASCII, English lines hold only the arrow of "old → new".
bool HasNonAscii(std::string text) {
  for (std::size_t at = text.find("→"); at != std::string::npos; at = text.find("→")) {
    text.erase(at, std::string("→").size());
  }
  return std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
}

// The same run in both languages: Chinese lines hold no English but the
// folder names, English lines no Chinese but the folder names, and each
// says as many lines, with the same exit status.
TEST_F(AppFolder, CommandLineSpeaksTheUsersLanguage) {
  // New names first, so that an old name inside one is not cut out of it;
  // the library's path comes first of all.
  const std::vector<std::string> sets = {"Best of [1P-2 KB]", "专辑 [1P-10 B]", "Done [1P-1 B]",
                                         "Blocked [1P-10 B]", "Best of [2020]", "专辑",
                                         "Blocked",           "fenmarrow"};
  static const struct {
    CommandMode mode;
    const char* zh;  // a piece of the Chinese output
    const char* en;  // the same piece in English
  } kRuns[] = {
      {CommandMode::kDryRun, "Blocked（未能重命名：已有同名的文件或文件夹）",
       "Blocked (left alone: a file or folder already has the new name)"},
      {CommandMode::kTag, "共 4 个文件夹：重命名了 2 个，标签已是最新 1 个，未重命名 1 个。",
       "4 sets: 2 renamed, 1 already tagged, 1 left alone."},
      {CommandMode::kUndo, "已恢复 2 个，未能恢复 0 个（撤销的是 ",
       "2 restored, 0 left alone (pass of "},
      {CommandMode::kUndo, "没有可撤销的重命名：", "nothing to undo in "},
  };
  for (const Language language : {Language::kChinese, Language::kEnglish}) {
    SCOPED_TRACE(language == Language::kChinese ? "Chinese" : "English");
    UseBase(root() / (language == Language::kChinese ? "zh" : "en"));
    std::vector<std::string> names = {Utf8(base_.u16string())};
    names.insert(names.end(), sets.begin(), sets.end());
    File("Best of [2020]/a.jpg", 2048);
    File("专辑/b.png", 10);
    File("Done [1P-1 B]/c.jpg", 1);
    File("Blocked/d.jpg", 10);
    File("Blocked [1P-10 B]", 1);
    const std::set<std::string> before = Names();
    TestJournal journal;
    for (const auto& run : kRuns) {
      ConsoleLog log;
      RunCommandLine(Line(run.mode, base_.u16string()), Entered(), journal.get(),
                     LoggingConsole(log, language));
      const std::string said = log.out + log.err;
      EXPECT_NE(said.find(language == Language::kChinese ? run.zh : run.en), std::string::npos)
          << said;
      const std::string rest = WithoutNames(said, names);
      if (language == Language::kChinese) {
        EXPECT_FALSE(HasLatinLetter(rest)) << said;
      } else {
        EXPECT_FALSE(HasNonAscii(rest)) << said;
      }
    }
    EXPECT_EQ(Names(), before);
  }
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
      {CommandMode::kDryRun, true, "fenmarrow: no such folder: "},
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
  EXPECT_NE(log.err.find("fenmarrow: the rename journal would lie inside the folder, nothing more "
                         "renamed: "),
            std::string::npos)
      << log.err;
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
       "这个文件夹位于系统使用的文件夹之内。为了安全，没有重命名任何文件夹。",
       "refused for safety, it lies inside a folder the system relies on: "},
      {"a dot folder", false, ".config/x",
       "这个文件夹是隐藏的，或位于隐藏的文件夹之内。为了安全，没有重命名任何文件夹。",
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
