#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "app/box_log.h"
#include "app/command_line.h"
#include "app/library.h"
#include "app/monitor_dpi.h"
#include "app/program_folder.h"
#include "app/window_actions.h"
#include "app/window_layout.h"
#include "app/window_texts.h"
#include "fsquery/call_faults.h"
#include "tagging/journaled_pass.h"
#include "tagging/rename_journal.h"
#include "tagging/tagging_pass.h"
#include "test_support/files.h"
#include "text/current_dir.h"

namespace fenmarrow {
namespace {

namespace fs = std::filesystem;

std::string Utf8(const std::u16string& text) {
  const fs::path path(text);
  const std::u8string bytes = path.u8string();
  return std::string(bytes.begin(), bytes.end());
}

using test::Utf8Path;

// The native path of a UTF-16 text, as a library is carried.
FilePath PathOf(const std::u16string& text) { return FilePath::FromUtf16(text).value(); }
FilePath PathOf(const fs::path& path) { return PathOf(path.u16string()); }

std::string Utf8(const FilePath& path) { return Utf8(path.ForDisplay()); }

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

TEST(App, ProgressCaptionCountsVisits) {
  static const struct {
    std::int32_t done;
    std::int32_t total;
    std::u16string_view caption;
  } kCases[] = {
      {0, 0, u"已处理 0/0"},
      {12, 120, u"已处理 12/120"},
      {120, 120, u"已处理 120/120"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Utf8(ProgressCaption(c.done, c.total)), Utf8(std::u16string(c.caption)));
  }
}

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

// A real folder of picture sets in the temporary folder, made the current
// directory for the test; everything is put back afterwards.
class AppFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    root_ = fs::temp_directory_path() / ("fenmarrow-app-" + std::to_string(random()));
    fs::create_directories(root_);
    previous_ = fs::current_path();
    fs::current_path(root_);
  }

  void TearDown() override {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    fs::remove_all(root_, ignored);
  }

  // A file of exactly `size` bytes (sparse where the platform allows).
  void MakeFile(const std::string& relative, std::uintmax_t size) {
    test::MakeSizedFile(root_ / Utf8Path(relative), size);
  }

  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(root_)) {
      const std::u8string name = entry.path().filename().u8string();
      names.insert(std::string(name.begin(), name.end()));
    }
    return names;
  }

  BaseFolderState Entered() const { return {BaseFolderState::Status::kEntered, PathOf(root_)}; }

  fs::path root_;
  fs::path previous_;
};

// What a window saw of a click.
// A rename journal of its own in a fresh temporary folder beside the
// library, removed afterwards.
class TestJournal {
 public:
  TestJournal()
      : folder_(fs::temp_directory_path() /
                ("fenmarrow-app-journal-" + std::to_string(std::random_device()()))),
        journal_(FilePath::FromUtf16((folder_ / "journal.txt").u16string()).value()) {}
  ~TestJournal() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  TestJournal(const TestJournal&) = delete;
  TestJournal& operator=(const TestJournal&) = delete;
  RenameJournal& get() { return journal_; }

 private:
  fs::path folder_;
  RenameJournal journal_;
};

struct WindowLog {
  std::vector<std::string> captions;
  std::vector<std::string> boxes;
  std::vector<std::string> box_captions;
  std::vector<std::string> tips;
  int closes = 0;
  std::vector<int> quits;
  TestJournal journal;
};

WindowSide LoggingSide(WindowLog& log, const PassController& controller) {
  WindowSide side;
  side.pump_messages = [] {};
  side.set_button_caption = [&log](const std::u16string& caption) {
    log.captions.push_back(Utf8(caption));
  };
  side.show_box = [&log](const std::u16string& text, const std::u16string& caption) {
    log.boxes.push_back(Utf8(text));
    log.box_captions.push_back(Utf8(caption));
  };
  side.close_window = [&log, &controller] {
    // The window may only go once the pass is over.
    EXPECT_FALSE(controller.running());
    ++log.closes;
  };
  side.post_quit = [&log, &controller](int code) {
    EXPECT_FALSE(controller.running());
    log.quits.push_back(code);
  };
  side.set_button_tip = [&log](const std::u16string& tip) { log.tips.push_back(Utf8(tip)); };
  side.journal = &log.journal.get();
  return side;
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

TEST_F(AppFolder, BoxLogKeepsEveryBoxInOrder) {
  const fs::path log = root_ / Utf8Path("日志") / "box.log";
  fs::create_directories(log.parent_path());
  EXPECT_TRUE(AppendBoxToLog(log, u"Done", u"信息："));
  EXPECT_TRUE(
      AppendBoxToLog(log, u"Done\n\n以下 1 个文件夹保留了原来的名称：\nA：没有权限", u"信息："));
  std::ifstream in(log, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written,
            "=== 信息：\nDone\n=== end\n"
            "=== 信息：\nDone\n\n以下 1 个文件夹保留了原来的名称：\nA：没有权限\n=== end\n");
  // A log that cannot be written says so; nothing is made on the way.
  EXPECT_FALSE(AppendBoxToLog(root_ / Utf8Path("不在") / "box.log", u"Done", u"信息："));
  EXPECT_FALSE(fs::exists(root_ / Utf8Path("不在")));
}

TEST_F(AppFolder, EnteringAFolderThatIsNotThereChangesNothing) {
  const fs::path before = fs::current_path();
  EXPECT_FALSE(EnterFolder((root_ / Utf8Path("不在")).u16string()));
  EXPECT_FALSE(EnterFolder(u""));
  EXPECT_TRUE(fs::equivalent(fs::current_path(), before));

  const fs::path chinese = root_ / Utf8Path("相册 集");
  fs::create_directories(chinese);
  EXPECT_TRUE(EnterFolder(chinese.u16string()));
  EXPECT_TRUE(fs::equivalent(fs::current_path(), chinese));
}

TEST_F(AppFolder, AProgramOutsideALibraryAsksForOne) {
  fs::create_directories(root_ / Utf8Path("bin"));
  MakeFile("bin/fenmarrow", 10);
  MakeFile("相册/Summer/a.jpg", 10);
  MakeFile("sets/Trip/a.jpg", 10);
  const std::u16string bin = (root_ / Utf8Path("bin")).u16string();
  const std::u16string library = (root_ / Utf8Path("相册")).u16string();
  const std::u16string sets = (root_ / Utf8Path("sets")).u16string();
  const std::u16string missing = (root_ / Utf8Path("不在")).u16string();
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
    const BaseFolderState program = {c.program_status, PathOf(*c.program_folder)};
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
  fs::current_path(root_);
}

TEST_F(AppFolder, ClickWithoutTheProgramFolderTagsNothingAndSaysWhy) {
  MakeFile("Summer/a.jpg", 1536);
  static const struct {
    BaseFolderState::Status status;
    std::u16string_view folder;
    std::string_view says;
  } kCases[] = {
      {BaseFolderState::Status::kCannotEnter, u"D:\\相册", "无法进入程序所在的文件夹"},
      {BaseFolderState::Status::kNoProgramPath, u"", "无法读取程序文件的路径"},
      {BaseFolderState::Status::kNoFolderPart, u"fenmarrow.exe", "fenmarrow.exe"},
      {BaseFolderState::Status::kNotChosen, u"", "没有选择要处理的文件夹"},
  };
  for (const auto& c : kCases) {
    PassController controller;
    WindowLog log;
    const BaseFolderState base = {c.status, PathOf(std::u16string(c.folder))};
    // The current directory stands for whatever the launcher left current.
    EXPECT_EQ(HandleClick(controller, base, LoggingSide(log, controller)), ClickOutcome::kRefused);
    EXPECT_EQ(Names(), std::set<std::string>{"Summer"});
    ASSERT_EQ(log.boxes.size(), 1u);
    EXPECT_NE(log.boxes[0].find(c.says), std::string::npos) << log.boxes[0];
    EXPECT_NE(log.boxes[0].find(Utf8(std::u16string(c.folder))), std::string::npos);
    EXPECT_NE(log.boxes[0].find("没有改动任何文件夹的名称"), std::string::npos);
    EXPECT_EQ(log.box_captions[0], "信息：");
    EXPECT_TRUE(log.captions.empty());
    EXPECT_FALSE(controller.running());
  }
}

TEST_F(AppFolder, ClickInTheUsersHomeFolderRenamesNothingAndSaysWhy) {
  if (ReadSystemFolders().rules == PathRules::kWindows) {
    GTEST_SKIP() << "the profile folder comes from the system, not from HOME";
  }
  MakeFile("Documents/a.jpg", 10);
  MakeFile(".ssh/id.png", 10);
  // putenv keeps the text it is given, so it must outlive the test.
  static std::string home;
  static std::string old_home;
  const char* old = std::getenv("HOME");
  old_home = std::string("HOME=") + (old != nullptr ? old : "");
  home = "HOME=" + Utf8(root_.u16string());
  putenv(home.data());
  PassController controller;
  WindowLog log;
  const ClickOutcome outcome = HandleClick(controller, Entered(), LoggingSide(log, controller));
  putenv(old_home.data());
  EXPECT_EQ(outcome, ClickOutcome::kPassRan);
  EXPECT_EQ(Names(), (std::set<std::string>{"Documents", ".ssh"}));
  ASSERT_EQ(log.boxes.size(), 1u);
  EXPECT_EQ(log.boxes[0], "程序所在的是用户的个人文件夹，为了安全，没有改动任何文件夹的名称。");
  EXPECT_EQ(log.captions, std::vector<std::string>{"执行"});
}

TEST_F(AppFolder, ClickRunsOnePassWithProgressOnTheButton) {
  MakeFile("A/1.jpg", 1000);
  MakeFile("A/2.PNG", 536);
  MakeFile("B/视频/clip.mp4", 1024);
  MakeFile("专辑 [2P-9 KB]/x.gif", 1048576);
  PassController controller;
  WindowLog log;
  EXPECT_EQ(HandleClick(controller, Entered(), LoggingSide(log, controller)),
            ClickOutcome::kPassRan);

  EXPECT_EQ(Names(), (std::set<std::string>{"A [2P-1.5 KB]", "B [1V 1 KB]", "专辑 [1P-1 MB]"}));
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
  EXPECT_EQ(Names(), (std::set<std::string>{"A [2P-1.5 KB]", "B [1V 1 KB]", "专辑 [1P-1 MB]"}));
}

TEST_F(AppFolder, ClicksDuringAPassStartNoSecondPass) {
  MakeFile("A/1.jpg", 10);
  MakeFile("A/2.jpg", 10);
  MakeFile("B/1.jpg", 10);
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
  EXPECT_EQ(Names(), (std::set<std::string>{"A [2P-20 B]", "B [1P-10 B]"}));
  EXPECT_EQ(log.captions.back(), "执行");
}

TEST_F(AppFolder, ClosingDuringAPassStopsAfterTheFolderInProgress) {
  static const struct {
    const char* name;
    bool close;  // else the pump meets the quit message
  } kCases[] = {{"close", true}, {"quit", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::set<std::string> before = {"A", "B", "C"};
    for (const std::string& name : before) MakeFile(name + "/p.jpg", 1024);

    PassController controller;
    WindowLog log;
    WindowSide side = LoggingSide(log, controller);
    // The user acts once the first folder has its new name; the pump, which
    // also runs between the renames of a batch, delivers it.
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

    // One folder got its whole tag, the others kept their names untouched.
    std::set<std::string> tagged;
    std::set<std::string> untouched;
    for (const std::string& name : Names()) {
      (before.count(name) ? untouched : tagged).insert(name);
    }
    EXPECT_EQ(untouched.size(), 2u);
    ASSERT_EQ(tagged.size(), 1u);
    EXPECT_EQ(tagged.begin()->substr(1), " [1P-1 KB]");
    EXPECT_TRUE(log.boxes.empty());
    EXPECT_EQ(log.captions.back(), "执行");
    // The library is not listed again for the tip: it may be a share that
    // stopped answering, the very reason for the close.
    EXPECT_TRUE(log.tips.empty());
    EXPECT_EQ(log.closes, c.close ? 1 : 0);
    EXPECT_EQ(log.quits, c.close ? std::vector<int>{} : std::vector<int>{5});
    EXPECT_FALSE(controller.running());

    for (const std::string& name : Names()) fs::remove_all(root_ / Utf8Path(name));
  }
}

TEST_F(AppFolder, TakenNameIsListedInTheBox) {
  // Summer's new name is taken twice over: by a folder that keeps that very
  // name through the pass, and (for Autumn) by a file.
  MakeFile("Summer/a.jpg", 1024);
  MakeFile("Summer [1P-1 KB]/a.jpg", 1024);
  MakeFile("Autumn/a.jpg", 1024);
  MakeFile("Autumn [1P-1 KB]", 7);
  PassController controller;
  WindowLog log;
  EXPECT_EQ(HandleClick(controller, Entered(), LoggingSide(log, controller)),
            ClickOutcome::kPassRan);
  EXPECT_EQ(Names(),
            (std::set<std::string>{"Summer", "Summer [1P-1 KB]", "Autumn", "Autumn [1P-1 KB]"}));
  EXPECT_EQ(fs::file_size(root_ / "Autumn [1P-1 KB]"), 7u);
  ASSERT_EQ(log.boxes.size(), 1u);
  EXPECT_EQ(log.boxes[0].rfind("Done", 0), 0u) << log.boxes[0];
  EXPECT_NE(log.boxes[0].find("\nSummer"), std::string::npos) << log.boxes[0];
  EXPECT_NE(log.boxes[0].find("\nAutumn"), std::string::npos) << log.boxes[0];
}

TEST(App, CompletionTextListsAtMostTenFolders) {
  PassReport report;
  for (int i = 0; i < 12; ++i) {
    const std::string name = "set" + std::to_string(i);
    report.failures.push_back(
        {std::u16string(name.begin(), name.end()), u"", RenameResult::kInUse});
  }
  const std::string text = Utf8(CompletionText(report));
  EXPECT_EQ(text.rfind("Done\n", 0), 0u);
  EXPECT_NE(text.find("以下 12 个文件夹保留了原来的名称"), std::string::npos) << text;
  EXPECT_NE(text.find("set9：文件夹或其中的文件正被使用，或没有权限"), std::string::npos);
  EXPECT_EQ(text.find("set10："), std::string::npos);
  EXPECT_NE(text.find("……另有 2 个"), std::string::npos) << text;
  EXPECT_EQ(CompletionText(PassReport()), u"Done");
}

TEST(App, CompletionTextShowsNamesAsTheyAreAndSaysWhatWasNotRead) {
  static const struct {
    const char* label;
    PassReport report;
    std::vector<std::string> says;
    bool starts_with_done;
  } kCases[] = {
      {"a name beyond code page 936, a set not read whole",
       {false,
        false,
        false,
        2,
        2,
        0,
        {{u"\U0001F600 \uD55C\uAD6D", u"", RenameResult::kContentUnreadable},
         {u"Deep", u"", RenameResult::kTreeTooDeep}}},
       {"\n😀 한국：部分内容无法读取", "\nDeep：文件夹层级太深"},
       true},
      {"the base folder's listing ended on an error",
       {false, true, false, 1, 1, 1, {}},
       {"部分文件夹可能没有处理"},
       true},
      {"the base folder could not be listed",
       {true, false, false, 0, 0, 0, {}},
       {"无法读取程序所在的文件夹", "没有改动任何文件夹的名称"},
       false},
  };
  for (const auto& c : kCases) {
    const std::string text = Utf8(CompletionText(c.report));
    EXPECT_EQ(text.rfind("Done", 0) == 0, c.starts_with_done) << c.label << ": " << text;
    EXPECT_EQ(text.find('?'), std::string::npos) << c.label << ": " << text;
    for (const std::string& piece : c.says) {
      EXPECT_NE(text.find(piece), std::string::npos) << c.label << ": " << text;
    }
  }
}

TEST(App, CompletionTextSaysOnceWhenEveryRenameWasRefusedForPermission) {
  using R = RenameResult;
  const std::string cause =
      kNativePathStyle == PathStyle::kWindows ? "受控文件夹访问" : "只读的磁盘";
  static const struct {
    const char* label;
    std::int32_t renamed;
    std::vector<std::pair<std::u16string, RenameResult>> failures;
    std::string starts;  // the box's first lines
    bool sentence;       // the permission sentence is there
    const char* listed;  // the listing's header, or nullptr for none
  } kCases[] = {
      {"every rename refused",
       0,
       {{u"A", R::kAccessDenied}, {u"B", R::kAccessDenied}, {u"C", R::kAccessDenied}},
       "Done\n\n没有权限为这里的文件夹改名，3 个文件夹保留了原来的名称。",
       true,
       nullptr},
      {"every rename refused, and a kept folder listed as ever",
       0,
       {{u"A", R::kAccessDenied}, {u"Pictures", R::kSystemFolder}, {u"B", R::kAccessDenied}},
       "Done\n\n没有权限为这里的文件夹改名，2 个文件夹保留了原来的名称。",
       true,
       "以下 1 个文件夹保留了原来的名称：\nPictures：系统使用的文件夹"},
      {"one refused, one in use: a line each",
       0,
       {{u"A", R::kAccessDenied}, {u"B", R::kInUse}},
       "Done\n\n以下 2 个文件夹保留了原来的名称：\nA：没有权限\nB：",
       false,
       "以下 2 个"},
      {"one refused, one renamed: a line for it",
       1,
       {{u"A", R::kAccessDenied}},
       "Done\n\n以下 1 个文件夹保留了原来的名称：\nA：没有权限",
       false,
       "以下 1 个"},
      {"nothing to rename but an unreadable set",
       0,
       {{u"A", R::kFolderUnreadable}},
       "Done\n\n以下 1 个",
       false,
       "以下 1 个"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    PassReport report;
    report.renamed = c.renamed;
    for (const auto& [name, reason] : c.failures) report.failures.push_back({name, u"", reason});
    const std::string text = Utf8(CompletionText(report));
    EXPECT_EQ(text.rfind(c.starts, 0), 0u) << text;
    EXPECT_EQ(text.find(cause) != std::string::npos, c.sentence) << text;
    EXPECT_EQ(text.find("以下") != std::string::npos, c.listed != nullptr) << text;
    if (c.listed != nullptr) {
      EXPECT_NE(text.find(c.listed), std::string::npos) << text;
    }
  }
}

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
    const CommandLine line = ParseCommandLine(c.arguments);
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
      EXPECT_EQ(*line.folder, c.folder);
    }
  }
}

// A command line as parsed, for `mode` on `folder`.
CommandLine Line(CommandMode mode, std::optional<std::u16string> folder = std::nullopt) {
  CommandLine line;
  line.mode = mode;
  line.folder = std::move(folder);
  return line;
}

// What a command-line mode wrote, in UTF-8.
struct ConsoleLog {
  std::string out;
  std::string err;
};

ConsoleSide LoggingConsole(ConsoleLog& log) {
  ConsoleSide console;
  console.out = [&log](std::u16string_view text) { log.out += Utf8(std::u16string(text)); };
  console.err = [&log](std::u16string_view text) { log.err += Utf8(std::u16string(text)); };
  return console;
}

// The names "old → new" lines give.
std::set<std::string> NewNamesOf(const std::string& out) {
  std::set<std::string> names;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    const std::string line = out.substr(start, end - start);
    start = end == std::string::npos ? out.size() : end + 1;
    const std::size_t arrow = line.find(" → ");
    if (arrow != std::string::npos) names.insert(line.substr(arrow + std::string(" → ").size()));
    const std::size_t kept = line.find(" (");
    if (arrow == std::string::npos && kept != std::string::npos) names.insert(line.substr(0, kept));
  }
  return names;
}

TEST_F(AppFolder, DryRunShowsWhatTagThenDoesAndUndoTakesItBack) {
  MakeFile("Best of [2020]/a.jpg", 2048);
  MakeFile("专辑/b.png", 10);
  MakeFile("Jörg ☃/v.mp4", 10);
  MakeFile("Done [1P-1 B]/c.jpg", 1);
  MakeFile("Blocked/d.jpg", 10);
  MakeFile("Blocked [1P-10 B]", 1);  // a file has the name Blocked would get
  const std::set<std::string> before = Names();
  TestJournal journal;
  const BaseFolderState program = {BaseFolderState::Status::kEntered,
                                   PathOf(std::u16string(u"/nowhere"))};
  const std::u16string folder = root_.u16string();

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
  fs::remove(root_ / "Blocked [1P-10 B]");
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
    const fs::path library = root_ / ("row" + std::to_string(++row));
    fs::create_directories(library);
    for (const std::string& set : c.sets) test::MakeSizedFile(library / set / "a.jpg", 1);
    TestJournal journal;
    ConsoleLog log;
    EXPECT_EQ(RunCommandLine(Line(CommandMode::kDryRun, library.u16string()), Entered(),
                             journal.get(), LoggingConsole(log)),
              kExitAllTagged);
    EXPECT_TRUE(log.out.ends_with(c.summary)) << log.out;
  }
}

TEST_F(AppFolder, CommandLineRefusalsExitWithTwo) {
  MakeFile("A/a.jpg", 1);
  TestJournal journal;
  const BaseFolderState program = {BaseFolderState::Status::kEntered, PathOf(root_)};
  const std::u16string missing = (root_ / "missing").u16string();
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
    if (c.missing_folder) line.folder = missing;
    EXPECT_EQ(RunCommandLine(line, program, journal.get(), LoggingConsole(log)), kExitRefused);
    EXPECT_NE(log.err.find(c.err), std::string::npos) << log.err;
    EXPECT_TRUE(log.out.empty());
  }
  EXPECT_EQ(Names(), std::set<std::string>{"A"});

  // A journal that cannot be written: nothing renamed.
  MakeFile("blocker", 1);
  RenameJournal blocked(FilePath::FromUtf16((root_ / "blocker" / "j.txt").u16string()).value());
  ConsoleLog log;
  EXPECT_EQ(RunCommandLine(Line(CommandMode::kTag), program, blocked, LoggingConsole(log)),
            kExitRefused);
  EXPECT_NE(log.err.find("无法写入重命名记录"), std::string::npos) << log.err;
  EXPECT_EQ(Names(), (std::set<std::string>{"A", "blocker"}));
}

// A library in a hidden folder (Linux) or in a program's folder in AppData
// (Windows, where the attribute is the faults suite's to set) is refused by
// the click and by --tag alike; one in an ordinary folder is tagged.
TEST_F(AppFolder, LibrariesInHiddenOrSystemFoldersAreRefusedByClickAndCommandLine) {
  const bool windows = kNativePathStyle == PathStyle::kWindows;
  fs::path app_data;
  if (windows) {
    const char* roaming = std::getenv("APPDATA");
    ASSERT_NE(roaming, nullptr);
    app_data =
        fs::path(Utf8Path(roaming)) / ("fenmarrow-app-" + std::to_string(std::random_device()()));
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
    if (c.in_app_data != windows && c.box != nullptr) continue;  // the other platform's row
    const fs::path library = (c.in_app_data ? app_data : root_) / Utf8Path(c.library);
    test::MakeSizedFile(library / "Summer" / "a.jpg", 10);
    const BaseFolderState base = {BaseFolderState::Status::kEntered, PathOf(library)};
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
  if (!app_data.empty()) {
    std::error_code ignored;
    fs::remove_all(app_data, ignored);
  }
}

TEST_F(AppFolder, CommandLineTellsAPermissionRefusalOnce) {
  if (kNativePathStyle != PathStyle::kWindows) {
    GTEST_SKIP() << "the call seam answers Win32 calls (MoveFileExW, CreateFileW); Linux "
                    "refusals are real ones, in the faults suite";
  }
  MakeFile("A/a.jpg", 10);
  MakeFile("B/b.jpg", 10);
  TestJournal journal;
  const BaseFolderState program = {BaseFolderState::Status::kEntered, PathOf(root_)};
  // Controlled Folder Access: the rename and the open that a rename makes are
  // both denied (ERROR_ACCESS_DENIED).
  InjectCallFailure(FaultyCall::kMoveFileEx, 5, kEveryCall);
  InjectCallFailure(FaultyCall::kCreateFile, 5, kEveryCall);
  ConsoleLog log;
  const int status =
      RunCommandLine(Line(CommandMode::kTag), program, journal.get(), LoggingConsole(log));
  ClearCallFailures();
  EXPECT_EQ(status, kExitSomeLeft);
  EXPECT_EQ(Names(), (std::set<std::string>{"A", "B"}));
  EXPECT_NE(log.out.find("A (left alone: access denied)\n"), std::string::npos) << log.out;
  EXPECT_NE(log.out.find("2 sets: 0 renamed, 0 already tagged, 2 left alone.\n"), std::string::npos)
      << log.out;
  EXPECT_NE(log.err.find("every rename was refused for lack of permission: the folder may be "
                         "protected (Controlled Folder Access"),
            std::string::npos)
      << log.err;
}

// A library is carried as a path from the command line down to the pass:
// never entered, so that a folder deeper than 260 characters works on any PC,
// and one given relative names the folder from where the program started.
TEST_F(AppFolder, AGivenLibraryIsNeverEntered) {
  const fs::path deep =
      root_ / std::string(80, 'd') / std::string(80, 'e') / std::string(80, 'f') / Utf8Path("图库");
  MakeFile(Utf8(deep.u16string()).substr(Utf8(root_.u16string()).size() + 1) + "/Set/a.jpg", 10);
  MakeFile("rel/lib/Trip/b.jpg", 10);
  fs::create_directories(root_ / "elsewhere");
  static const struct {
    const char* label;
    bool relative;
  } kCases[] = {{"deeper than 260 characters", false}, {"given relative", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    fs::current_path(root_);
    CommandLine line =
        ParseCommandLine({c.relative ? std::u16string(u"rel/lib") : deep.u16string()});
    ResolveFolder(line);
    // Start-up then enters the program's folder, somewhere else.
    fs::current_path(root_ / "elsewhere");
    const BaseFolderState base = GivenLibrary(line);
    ASSERT_EQ(base.status, BaseFolderState::Status::kEntered) << Utf8(base.folder);
    const fs::path library = c.relative ? root_ / "rel" / "lib" : deep;
    EXPECT_TRUE(fs::equivalent(fs::path(base.folder.ForDisplay()), library));
    PassController controller;
    WindowLog log;
    EXPECT_EQ(HandleClick(controller, base, LoggingSide(log, controller)), ClickOutcome::kPassRan);
    ASSERT_EQ(log.boxes.size(), 1u);
    EXPECT_EQ(log.boxes[0], "Done");
    EXPECT_TRUE(fs::is_directory(library / (c.relative ? "Trip [1P-10 B]" : "Set [1P-10 B]")));
    EXPECT_TRUE(fs::equivalent(fs::current_path(), root_ / "elsewhere"));
  }
  fs::current_path(root_);
}

// The tip counts what a click would tag: no hidden folder, no link, no file.
TEST_F(AppFolder, TheTipCountsTheSetsAPassWouldVisit) {
  MakeFile("Summer/a.jpg", 10);
  MakeFile("Trip/b.jpg", 10);
  MakeFile(".git/objects/x", 1);  // a dot name, which Wine hides too
  MakeFile("notes.txt", 1);
  std::error_code no_link;
  fs::create_directory_symlink(root_ / "Summer", root_ / "link", no_link);  // where it can be
  EXPECT_EQ(Utf8(ButtonTip(Entered(), false)),
            "为 " + Utf8(root_.u16string()) + " 中的 2 个文件夹加标签");
  // A library a click would refuse has nothing to tag.
  fs::create_directories(root_ / ".hidden" / "Set");
  EXPECT_EQ(Utf8(ButtonTip({BaseFolderState::Status::kEntered, PathOf(root_ / ".hidden")}, false)),
            "为 " + Utf8((root_ / ".hidden").u16string()) + " 中的 0 个文件夹加标签");
}

TEST_F(AppFolder, ClickThenUndoRestoresTheNamesAndTheTipTellsHow) {
  MakeFile("Summer/a.jpg", 1536);
  MakeFile("专辑 [2020]/b.png", 10);
  PassController controller;
  WindowLog log;
  const WindowSide side = LoggingSide(log, controller);
  EXPECT_EQ(Utf8(ButtonTip(Entered(), false)),
            "为 " + Utf8(root_.u16string()) + " 中的 2 个文件夹加标签");

  EXPECT_EQ(HandleClick(controller, Entered(), side), ClickOutcome::kPassRan);
  EXPECT_EQ(Names(), (std::set<std::string>{"Summer [1P-1.5 KB]", "专辑 [1P-10 B]"}));
  ASSERT_EQ(log.boxes.size(), 1u);
  EXPECT_EQ(log.boxes[0], "Done");  // the completion box reads as it always did
  ASSERT_EQ(log.tips.size(), 1u);
  EXPECT_NE(log.tips[0].find("按 Ctrl+Z 可撤销本次重命名"), std::string::npos);

  EXPECT_EQ(HandleUndo(controller, Entered(), side), ClickOutcome::kPassRan);
  EXPECT_EQ(Names(), (std::set<std::string>{"Summer", "专辑 [2020]"}));
  ASSERT_EQ(log.boxes.size(), 2u);
  EXPECT_EQ(log.boxes[1], "已恢复 2 个文件夹原来的名称。");
  EXPECT_EQ(log.tips.back().find("Ctrl+Z"), std::string::npos);

  EXPECT_EQ(HandleUndo(controller, Entered(), side), ClickOutcome::kPassRan);
  EXPECT_EQ(log.boxes.back(), "没有可撤销的重命名。");
  EXPECT_EQ(Names(), (std::set<std::string>{"Summer", "专辑 [2020]"}));

  // A folder renamed by hand after the pass is listed, the others restored.
  HandleClick(controller, Entered(), side);
  fs::rename(root_ / "Summer [1P-1.5 KB]", root_ / "Mine");
  HandleUndo(controller, Entered(), side);
  EXPECT_EQ(Names(), (std::set<std::string>{"Mine", "专辑 [2020]"}));
  EXPECT_NE(log.boxes.back().find("已恢复 1 个"), std::string::npos) << log.boxes.back();
  EXPECT_NE(log.boxes.back().find("Summer [1P-1.5 KB]（原名 Summer）：上次处理后名称已被改动"),
            std::string::npos)
      << log.boxes.back();

  // Undo on a library that was not entered is refused, as a click is.
  EXPECT_EQ(HandleUndo(controller, {BaseFolderState::Status::kNotChosen, FilePath()}, side),
            ClickOutcome::kRefused);
  EXPECT_NE(log.boxes.back().find("没有选择要处理的文件夹"), std::string::npos);
}

// Ctrl+Z goes like a click: progress on the button, the window pumped, and
// a close stops it without a box; the next Ctrl+Z finishes the rest. Its box
// lists the folders left alone as the pass's box does: ten, then how many
// more.
TEST_F(AppFolder, UndoShowsProgressStopsWhenClosedAndListsWhatItLeft) {
  std::set<std::string> before;
  for (int i = 0; i < 15; ++i) {
    const std::string name = "Set" + std::to_string(100 + i);
    MakeFile(name + "/a.jpg", 1);
    before.insert(name);
  }
  PassController controller;
  WindowLog log;
  WindowSide side = LoggingSide(log, controller);
  HandleClick(controller, Entered(), side);
  const std::size_t boxes_after_click = log.boxes.size();
  // The user closes the window once three folders have their names back.
  bool closed = false;
  side.pump_messages = [&] {
    int back = 0;
    for (const std::string& name : Names()) back += before.count(name);
    if (!closed && back == 3) {
      closed = true;
      EXPECT_FALSE(controller.RequestClose());
    }
  };
  EXPECT_EQ(HandleUndo(controller, Entered(), side), ClickOutcome::kPassRan);
  EXPECT_TRUE(closed);
  EXPECT_EQ(log.closes, 1);
  EXPECT_EQ(log.boxes.size(), boxes_after_click) << "a closing window shows no box";
  EXPECT_NE(std::find(log.captions.begin(), log.captions.end(), "已处理 2/15"), log.captions.end());
  EXPECT_EQ(log.captions.back(), "执行");
  int back = 0;
  for (const std::string& name : Names()) back += before.count(name);
  EXPECT_EQ(back, 3);

  PassController reopened;
  WindowSide again = LoggingSide(log, reopened);
  EXPECT_EQ(HandleUndo(reopened, Entered(), again), ClickOutcome::kPassRan);
  EXPECT_EQ(Names(), before);
  EXPECT_EQ(log.boxes.back(), "已恢复 12 个文件夹原来的名称。");

  // Fifteen folders renamed by hand: ten listed, and five more.
  HandleClick(reopened, Entered(), again);
  for (const std::string& name : Names()) {
    fs::rename(root_ / Utf8Path(name), root_ / Utf8Path("Mine " + name));
  }
  HandleUndo(reopened, Entered(), again);
  const std::string& box = log.boxes.back();
  EXPECT_EQ(box.rfind("已恢复 0 个文件夹原来的名称。\n\n以下 15 个文件夹没有恢复：", 0), 0u) << box;
  EXPECT_EQ(std::count(box.begin(), box.end(), '\n'), 2 + 10 + 1) << box;
  EXPECT_NE(box.find("\n……另有 5 个"), std::string::npos) << box;
}

// While a pass or an undo holds the library (another window, or --tag), a
// click, Ctrl+Z, --tag and --undo rename nothing and say why.
TEST_F(AppFolder, ASecondPassOverTheLibraryIsRefusedEverywhere) {
  MakeFile("A/a.jpg", 1);
  PassController controller;
  WindowLog log;
  const WindowSide side = LoggingSide(log, controller);
  RenameJournal holder = RenameJournal(log.journal.get().file());
  ASSERT_TRUE(holder.BeginPass(JournalPassKind::kTag, FilePath::FromUtf16(root_.u16string()).value(),
                               "now"));
  HandleClick(controller, Entered(), side);
  ASSERT_EQ(log.boxes.size(), 1u);
  EXPECT_EQ(log.boxes[0], "另一个窗口或程序正在处理这个文件夹：\n" + Utf8(root_.u16string()) +
                              "\n\n没有改动任何文件夹的名称。");
  HandleUndo(controller, Entered(), side);
  EXPECT_EQ(log.boxes.back(), "另一个窗口或程序正在处理这个文件夹。\n\n没有改动任何文件夹的名称。");
  for (const CommandMode mode : {CommandMode::kTag, CommandMode::kUndo}) {
    ConsoleLog console;
    EXPECT_EQ(RunCommandLine(Line(mode, root_.u16string()), Entered(), log.journal.get(),
                             LoggingConsole(console)),
              kExitRefused);
    EXPECT_NE(console.err.find("another pass or undo over this folder is running"),
              std::string::npos)
        << console.err;
    EXPECT_TRUE(console.out.empty()) << console.out;
  }
  EXPECT_EQ(Names(), std::set<std::string>{"A"});
  holder.EndPass(false);
  HandleClick(controller, Entered(), side);
  EXPECT_EQ(Names(), std::set<std::string>{"A [1P-1 B]"});
}

TEST_F(AppFolder, AnUnwritableJournalStopsTheClickBeforeAnyRename) {
  MakeFile("Summer/a.jpg", 1536);
  PassController controller;
  WindowLog log;
  WindowSide side = LoggingSide(log, controller);
  const fs::path blocker = fs::temp_directory_path() /
                           ("fenmarrow-app-blocker-" + std::to_string(std::random_device()()));
  std::ofstream(blocker, std::ios::binary).put('x');
  RenameJournal blocked(FilePath::FromUtf16((blocker / "journal.txt").u16string()).value());
  side.journal = &blocked;
  HandleClick(controller, Entered(), side);
  fs::remove(blocker);
  EXPECT_EQ(Names(), std::set<std::string>{"Summer"});
  ASSERT_EQ(log.boxes.size(), 1u);
  EXPECT_NE(log.boxes[0].find("无法创建保存重命名记录的文件夹"), std::string::npos) << log.boxes[0];
  EXPECT_NE(log.boxes[0].find("没有改动任何文件夹的名称"), std::string::npos);
}

TEST_F(AppFolder, ADroppedFolderBecomesTheLibraryOfTheNextClick) {
  MakeFile("first/One/a.jpg", 10);
  MakeFile("dropped [库]/Two/b.png", 20);
  MakeFile("note.txt", 1);
  const std::u16string first = (root_ / "first").u16string();
  const std::u16string dropped = (root_ / Utf8Path("dropped [库]")).u16string();
  const std::u16string file = (root_ / "note.txt").u16string();
  const std::u16string missing = (root_ / "missing").u16string();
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
    BaseFolderState base = {BaseFolderState::Status::kEntered, PathOf(first)};
    std::vector<std::u16string> paths;
    for (const std::u16string* path : c.paths) paths.push_back(*path);
    EXPECT_EQ(HandleDrop(controller, base, paths, LoggingSide(log, controller)), c.taken);
    EXPECT_EQ(base.status, BaseFolderState::Status::kEntered);
    EXPECT_TRUE(fs::equivalent(fs::path(base.folder.ForDisplay()),
                               c.taken ? fs::path(dropped) : fs::path(first)));
    // Taken as a path: the current directory stays where it was.
    EXPECT_TRUE(fs::equivalent(fs::current_path(), fs::path(first)));
    EXPECT_EQ(log.tips.size(), c.taken ? 1u : 0u);
    if (c.taken) {
      EXPECT_NE(log.tips[0].find(" 中的 1 个文件夹加标签"), std::string::npos) << log.tips[0];
      // The next click tags the dropped library, not the first one.
      controller.EndPass();
      HandleClick(controller, base, LoggingSide(log, controller));
      EXPECT_TRUE(fs::is_directory(fs::path(dropped) / "Two [1P-20 B]"));
      EXPECT_TRUE(fs::is_directory(fs::path(first) / "One"));
      fs::rename(fs::path(dropped) / "Two [1P-20 B]", fs::path(dropped) / "Two");
    }
  }
  fs::current_path(root_);
}

}  // namespace
}  // namespace fenmarrow
