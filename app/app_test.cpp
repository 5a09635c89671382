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

#include "app/command_line.h"
#include "app/front_end.h"
#include "app/program_folder.h"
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

  BaseFolderState Entered() const { return {BaseFolderState::Status::kEntered, root_.u16string()}; }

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
  EXPECT_TRUE(fs::equivalent(fs::current_path(), fs::path(state.folder)));
  EXPECT_TRUE(fs::equivalent(fs::path(state.folder), fs::path(*program).parent_path()));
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

TEST_F(AppFolder, TellsAFolderWithSubfoldersFromOneWithout) {
  MakeFile("files only/a.jpg", 10);
  MakeFile("files only/b.txt", 10);
  fs::create_directories(root_ / "empty");
  fs::create_directories(root_ / Utf8Path("library/相册 集"));
  MakeFile("library/readme.txt", 10);
  MakeFile("nested/deep/sub/x.jpg", 10);
  static const struct {
    const char* folder;
    bool has_subfolders;
  } kCases[] = {
      {"files only", false}, {"empty", false},     {"library", true},
      {"nested", true},      {"not there", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(HasSubfolders((root_ / Utf8Path(c.folder)).u16string()), c.has_subfolders)
        << c.folder;
  }
  EXPECT_FALSE(HasSubfolders(u""));

  // Links to folders, as /usr/bin/X11 → . is one, make no library.
  fs::create_directories(root_ / "bin");
  MakeFile("bin/fenmarrow", 10);
  std::error_code error;
  fs::create_directory_symlink(".", root_ / "bin" / "X11", error);
  if (!error) fs::create_directory_symlink(root_ / "library", root_ / "bin" / "photos", error);
  if (error) GTEST_SKIP() << "no folder links here: " << error.message();
  EXPECT_FALSE(HasSubfolders((root_ / "bin").u16string()));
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
    const BaseFolderState program = {c.program_status, *c.program_folder};
    const std::optional<std::u16string> given =
        c.given ? std::optional<std::u16string>(*c.given) : std::nullopt;
    const BaseFolderState state = EnterLibrary(program, given, [&] {
      ++asked;
      return c.answer ? std::optional<std::u16string>(*c.answer) : std::nullopt;
    });
    EXPECT_EQ(asked, c.asked ? 1 : 0);
    EXPECT_EQ(state.status, c.status);
    EXPECT_EQ(Utf8(state.folder), c.entered ? Utf8(*c.entered) : "");
    // Only a library that was entered becomes the current directory.
    const fs::path expected_current =
        c.status == Status::kEntered ? fs::path(*c.entered) : fs::path(*c.program_folder);
    EXPECT_TRUE(fs::equivalent(fs::current_path(), expected_current))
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
    const BaseFolderState base = {c.status, std::u16string(c.folder)};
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
    // The user acts once the first folder is done; the pump delivers it.
    bool act = false;
    const auto show_progress = side.set_button_caption;
    side.set_button_caption = [&](const std::u16string& caption) {
      show_progress(caption);
      if (caption == u"已处理 1/3") act = true;
    };
    side.pump_messages = [&] {
      if (!act) return;
      act = false;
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
  const BaseFolderState program = {BaseFolderState::Status::kEntered, u"/nowhere"};
  const std::u16string folder = root_.u16string();

  ConsoleLog preview;
  EXPECT_EQ(RunCommandLine({CommandMode::kDryRun, folder, u""}, program, journal.get(),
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
      RunCommandLine({CommandMode::kTag, folder, u""}, program, journal.get(), LoggingConsole(tag)),
      kExitSomeLeft);
  // The preview named exactly what the pass then did.
  std::set<std::string> folders_after = NewNamesOf(preview.out);
  folders_after.insert("Blocked [1P-10 B]");
  EXPECT_EQ(Names(), folders_after);
  EXPECT_NE(tag.out.find("5 sets: 3 renamed, 1 already tagged, 1 left alone.\n"), std::string::npos)
      << tag.out;

  ConsoleLog undo;
  EXPECT_EQ(RunCommandLine({CommandMode::kUndo, folder, u""}, program, journal.get(),
                           LoggingConsole(undo)),
            kExitAllTagged);
  EXPECT_EQ(Names(), before);
  EXPECT_NE(undo.out.find("3 restored, 0 left alone"), std::string::npos) << undo.out;

  ConsoleLog again;
  EXPECT_EQ(RunCommandLine({CommandMode::kUndo, folder, u""}, program, journal.get(),
                           LoggingConsole(again)),
            kExitAllTagged);
  EXPECT_NE(again.out.find("nothing to undo"), std::string::npos);
  EXPECT_EQ(Names(), before);

  // Every set tagged: 0.
  fs::remove(root_ / "Blocked [1P-10 B]");
  ConsoleLog all;
  EXPECT_EQ(
      RunCommandLine({CommandMode::kTag, folder, u""}, program, journal.get(), LoggingConsole(all)),
      kExitAllTagged);
  EXPECT_TRUE(all.err.empty()) << all.err;
}

TEST_F(AppFolder, CommandLineRefusalsExitWithTwo) {
  MakeFile("A/a.jpg", 1);
  TestJournal journal;
  const BaseFolderState program = {BaseFolderState::Status::kEntered, root_.u16string()};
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
    CommandLine line{c.mode, std::nullopt, u"未知的选项 / unknown option: --x"};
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
  EXPECT_EQ(
      RunCommandLine({CommandMode::kTag, std::nullopt, u""}, program, blocked, LoggingConsole(log)),
      kExitRefused);
  EXPECT_NE(log.err.find("无法写入重命名记录"), std::string::npos) << log.err;
  EXPECT_EQ(Names(), (std::set<std::string>{"A", "blocker"}));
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
  EXPECT_EQ(HandleUndo(controller, {BaseFolderState::Status::kNotChosen, u""}, side),
            ClickOutcome::kRefused);
  EXPECT_NE(log.boxes.back().find("没有选择要处理的文件夹"), std::string::npos);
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
    BaseFolderState base = {BaseFolderState::Status::kEntered, first};
    std::vector<std::u16string> paths;
    for (const std::u16string* path : c.paths) paths.push_back(*path);
    EXPECT_EQ(HandleDrop(controller, base, paths, LoggingSide(log, controller)), c.taken);
    EXPECT_EQ(base.status, BaseFolderState::Status::kEntered);
    EXPECT_TRUE(
        fs::equivalent(fs::path(base.folder), c.taken ? fs::path(dropped) : fs::path(first)));
    EXPECT_TRUE(fs::equivalent(fs::current_path(), fs::path(base.folder)));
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
