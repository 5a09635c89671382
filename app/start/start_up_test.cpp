// Start-up: the program's folder, entered first; the library a program
// outside one asks for; and a library given on the command line, resolved
// once and never entered.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "app/library.h"
#include "app/start/command_line.h"
#include "app/start/program_folder.h"
#include "app/start/start_up.h"
#include "app/window/box_log.h"
#include "app/window/window_actions.h"
#include "app/window/window_layout.h"
#include "app/window/window_texts.h"
#include "tagging/tagging_pass.h"
#include "test_support/app_window.h"
#include "test_support/platform_fixture.h"
#include "text/current_dir.h"

namespace fenmarrow {
namespace {

namespace fs = std::filesystem;
using test::AppFolder;
using test::ConsoleLog;
using test::LoggingConsole;
using test::LoggingSide;
using test::PathOf;
using test::Utf8;
using test::Utf8Path;
using test::WindowLog;

TEST(App, ProgramFolderIsThePathBeforeTheLastSeparator) {
  static const struct {
    std::u16string_view path;
    PathStyle style;
    std::u16string_view folder;
  } kCases[] = {
      {u"C:\\相册\\fenmarrow.exe", PathStyle::kWindows, u"C:\\相册"},
      // 乗 and 俓 end with the byte 0x5C in code page 936; in UTF-16 they are
      // plain characters and must not be taken for separators.
      {u"C:\\乗俓\\fenmarrow.exe", PathStyle::kWindows, u"C:\\乗俓"},
      {u"C:\\a\\乗\\fenmarrow.exe", PathStyle::kWindows, u"C:\\a\\乗"},
      // A drive root keeps its backslash: "D:" would be D's current folder.
      {u"D:\\fenmarrow.exe", PathStyle::kWindows, u"D:\\"},
      {u"\\\\?\\D:\\fenmarrow.exe", PathStyle::kWindows, u"\\\\?\\D:\\"},
      {u"\\\\?\\D:\\长\\fenmarrow.exe", PathStyle::kWindows, u"\\\\?\\D:\\长"},
      {u"\\\\server\\share\\fenmarrow.exe", PathStyle::kWindows, u"\\\\server\\share"},
      {u"C:/sets/fenmarrow.exe", PathStyle::kWindows, u"C:/sets"},
      {u"fenmarrow.exe", PathStyle::kWindows, u""},
      {u"", PathStyle::kWindows, u""},
      {u"/home/ann/相册/fenmarrow", PathStyle::kPosix, u"/home/ann/相册"},
      {u"/fenmarrow", PathStyle::kPosix, u"/"},
      // On Linux a backslash is an ordinary character of a name.
      {u"/sets/a\\b/fenmarrow", PathStyle::kPosix, u"/sets/a\\b"},
      {u"/sets/a\\fenmarrow", PathStyle::kPosix, u"/sets"},
      {u"fenmarrow", PathStyle::kPosix, u""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Utf8(ProgramFolder(c.path, c.style)), Utf8(std::u16string(c.folder)))
        << Utf8(std::u16string(c.path));
  }
}

TEST_F(AppFolder, EntersTheFolderThatHoldsTheProgram) {
  const std::optional<std::u16string> program = ReadProgramPath();
  ASSERT_TRUE(program.has_value());
  EXPECT_TRUE(fs::is_regular_file(fs::path(*program)));

  // Started with another working directory, the program still ends up in
  // its own folder.
  const BaseFolderState state = EnterProgramFolder();
  ASSERT_EQ(state.status, BaseFolderState::Status::kEntered) << Utf8(state.folder);
  // This binary is built into the top of the build folder, which CMake
  // names. Windows (Wine) sees that Linux path below a drive letter, with
  // backslashes.
  std::string build_folder = FENMARROW_TEST_BUILD_FOLDER;
  if (kNativePathStyle == PathStyle::kWindows) {
    std::replace(build_folder.begin(), build_folder.end(), '/', '\\');
    const std::string folder = Utf8(state.folder);
    EXPECT_TRUE(folder.size() == build_folder.size() + 2 && folder[1] == ':' &&
                folder.ends_with(build_folder))
        << folder << " is not " << build_folder << " on a drive";
  } else {
    EXPECT_EQ(Utf8(state.folder), fs::canonical(build_folder).string());
  }
  EXPECT_TRUE(fs::equivalent(fs::current_path(), fs::path(state.folder.ForDisplay())));
  EXPECT_TRUE(
      fs::equivalent(fs::path(state.folder.ForDisplay()), fs::path(*program).parent_path()));
  const std::optional<std::u16string> current = ReadCurrentDirectory();
  ASSERT_TRUE(current.has_value());
  EXPECT_EQ(Utf8(*current), Utf8(state.folder));
}

TEST_F(AppFolder, EnteringAFolderThatIsNotThereChangesNothing) {
  const fs::path before = fs::current_path();
  EXPECT_FALSE(EnterFolder((base_ / Utf8Path("不在")).u16string()));
  EXPECT_FALSE(EnterFolder(u""));
  EXPECT_TRUE(fs::equivalent(fs::current_path(), before));

  const fs::path chinese = base_ / Utf8Path("相册 集");
  fs::create_directories(chinese);
  EXPECT_TRUE(EnterFolder(chinese.u16string()));
  EXPECT_TRUE(fs::equivalent(fs::current_path(), chinese));
}

TEST_F(AppFolder, AProgramOutsideALibraryAsksForOne) {
  fs::create_directories(base_ / Utf8Path("bin"));
  File("bin/fenmarrow", 10);
  File("相册/Summer/a.jpg", 10);
  File("sets/Trip/a.jpg", 10);
  const std::u16string bin = (base_ / Utf8Path("bin")).u16string();
  const std::u16string library = (base_ / Utf8Path("相册")).u16string();
  const std::u16string sets = (base_ / Utf8Path("sets")).u16string();
  const std::u16string missing = (base_ / Utf8Path("不在")).u16string();
  const std::u16string relative = u"../sets";  // from bin: the pass must still find it
  using Status = BaseFolderState::Status;
  static const struct {
    const char* what;
    Status program_status;
    const std::u16string* program_folder;
    const std::u16string* given;   // nullptr: started without a folder
    const std::u16string* answer;  // nullptr: the chooser is closed
    bool asked;
    Status status;
    const std::u16string* entered;  // nullptr: the folder stays empty
  } kCases[] = {
      {"program in its library", Status::kEntered, &sets, nullptr, &library, false,
       Status::kEntered, &sets},
      {"program in bin", Status::kEntered, &bin, nullptr, &library, true, Status::kEntered,
       &library},
      {"program in bin, chooser closed", Status::kEntered, &bin, nullptr, nullptr, true,
       Status::kNotChosen, nullptr},
      {"program path unknown", Status::kNoProgramPath, &bin, nullptr, &library, true,
       Status::kEntered, &library},
      {"folder given", Status::kEntered, &sets, &library, &sets, false, Status::kEntered, &library},
      {"folder given from bin", Status::kEntered, &bin, &sets, &library, false, Status::kEntered,
       &sets},
      {"relative folder given", Status::kEntered, &bin, &relative, &library, false,
       Status::kEntered, &sets},
      {"missing folder given", Status::kEntered, &bin, &missing, &library, false,
       Status::kCannotEnter, &missing},
      {"missing folder chosen", Status::kEntered, &bin, nullptr, &missing, true,
       Status::kCannotEnter, &missing},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    fs::current_path(*c.program_folder);
    int asked = 0;
    const BaseFolderState program = {c.program_status, PathOf(*c.program_folder), std::nullopt};
    const std::optional<FilePath> given =
        c.given ? std::optional<FilePath>(PathOf(*c.given)) : std::nullopt;
    const BaseFolderState state = EnterLibrary(program, given, [&] {
      ++asked;
      return c.answer ? std::optional<std::u16string>(*c.answer) : std::nullopt;
    });
    EXPECT_EQ(asked, c.asked ? 1 : 0);
    EXPECT_EQ(state.status, c.status);
    EXPECT_EQ(Utf8(state.folder), c.entered ? Utf8(*c.entered) : "");
    // The library is carried as a path, never entered.
    EXPECT_TRUE(fs::equivalent(fs::current_path(), fs::path(*c.program_folder)))
        << fs::current_path().string();
  }
  fs::current_path(base_);
}

// A library is carried as a path from the command line down to the pass:
// never entered, so that a folder deeper than 260 characters works on any PC,
// and one given relative names the folder from where the program started.
TEST_F(AppFolder, AGivenLibraryIsNeverEntered) {
  const fs::path deep =
      base_ / std::string(80, 'd') / std::string(80, 'e') / std::string(80, 'f') / Utf8Path("图库");
  File(Utf8(deep.u16string()).substr(Utf8(base_.u16string()).size() + 1) + "/Set/a.jpg", 10);
  File("rel/lib/Trip/b.jpg", 10);
  fs::create_directories(base_ / "elsewhere");
  static const struct {
    const char* label;
    bool relative;
  } kCases[] = {{"deeper than 260 characters", false}, {"given relative", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    fs::current_path(base_);
    CommandLine line = ParseCommandLine(
        test::Arguments({c.relative ? std::u16string(u"rel/lib") : deep.u16string()}));
    ResolveFolder(line);
    // Start-up then enters the program's folder, somewhere else.
    fs::current_path(base_ / "elsewhere");
    const BaseFolderState base = GivenLibrary(line);
    ASSERT_EQ(base.status, BaseFolderState::Status::kEntered) << Utf8(base.folder);
    const fs::path library = c.relative ? base_ / "rel" / "lib" : deep;
    EXPECT_TRUE(fs::equivalent(fs::path(base.folder.ForDisplay()), library));
    PassController controller;
    WindowLog log;
    EXPECT_EQ(HandleClick(controller, base, LoggingSide(log, controller)), ClickOutcome::kPassRan);
    ASSERT_EQ(log.boxes.size(), 1u);
    EXPECT_EQ(log.boxes[0], "Done");
    EXPECT_TRUE(fs::is_directory(library / (c.relative ? "Trip [1P-10 B]" : "Set [1P-10 B]")));
    EXPECT_TRUE(fs::equivalent(fs::current_path(), base_ / "elsewhere"));
  }
  fs::current_path(base_);
}

// The library is resolved once per run, wherever it entered: one realpath
// (Linux) or GetFinalPathNameByHandleW (Windows) for --dry-run, --tag,
// --undo, and for a window's start and its click. A folder that is not
// there is asked for once too, and counted alike on both platforms.
TEST_F(AppFolder, TheLibraryIsResolvedOncePerRun) {
  File("A/a.jpg", 1);
  // Linux keeps its journal here, beside the library; Windows in the test's
  // own prefix.
  const test::TempTree state_home;
  const test::ScopedEnv state("XDG_STATE_HOME", test::Utf8Of(state_home.root()));
  ConsoleLog console;
  ProgramSide side;
  // The console's lines kept for the test, not written to its streams.
  class Logged : public CommandConsole {
   public:
    explicit Logged(ConsoleLog& log) : side_(LoggingConsole(log)) {}
    const ConsoleSide& side() const override { return side_; }

   private:
    ConsoleSide side_;
  };
  side.open_console = [&](CommandMode) { return std::make_unique<Logged>(console); };
  side.ready_window = [] { return true; };
  int clicks = 0;
  side.run_window = [&](const BaseFolderState& library, RenameJournal& journal) {
    PassController controller;
    WindowLog log;
    WindowSide window = LoggingSide(log, controller);
    window.journal = &journal;
    HandleClick(controller, library, window);
    clicks += log.boxes.size() == 1 && log.boxes[0] == "Done" ? 1 : 0;
    return 0;
  };
  static const struct {
    const char* label;
    std::u16string_view option;  // u"": the window
    bool missing;                // a folder that is not there, asked all the same
  } kRuns[] = {{"--dry-run", u"--dry-run", false},
               {"--tag", u"--tag", false},
               {"--undo", u"--undo", false},
               {"the window and a click", u"", false},
               {"--dry-run on a folder that is not there", u"--dry-run", true}};
  for (const auto& c : kRuns) {
    SCOPED_TRACE(c.label);
    std::vector<std::u16string> arguments;
    if (!c.option.empty()) arguments.emplace_back(c.option);
    arguments.push_back(c.missing ? (base_ / "not here").u16string() : base_.u16string());
    const std::int64_t before = LibraryResolutions();
    StartProgram(test::Arguments(arguments), side);
    EXPECT_EQ(LibraryResolutions() - before, 1);
    fs::current_path(base_);
  }
  EXPECT_EQ(clicks, 1);
  EXPECT_NE(console.out.find("A → A [1P-1 B]"), std::string::npos) << console.out;
  EXPECT_NE(console.out.find("1 restored"), std::string::npos) << console.out;
}

}  // namespace
}  // namespace fenmarrow
