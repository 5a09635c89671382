// The question a click asks before it tags what does not look like a
// picture library: when it is asked and what it says, the user's own
// folders it knows, and the click that asks on a real library.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/window/tag_question.h"
#include "app/window/window_actions.h"
#include "safety/user_place.h"
#include "test_support/app_window.h"
#include "test_support/platform_fixture.h"

namespace fenmarrow {
namespace {

namespace fs = std::filesystem;
using test::AppFolder;
using test::LoggingSide;
using test::PathOf;
using test::Utf8;
using test::WindowLog;

TEST(TagQuestion, AsksWhenFewSetsHoldPicturesOrTheLibraryIsTheUsersOwn) {
  static const struct {
    TagFacts facts;
    std::string question;  // "" when none
    std::string warning;   // in English
    std::string zh;        // the warning in Chinese
  } kCases[] = {
      {{40, 3, UserPlace::kNone},
       "要加标签的 40 个文件夹中，只有 3 个含有图片或视频。仍要为这 40 个文件夹加标签吗？",
       "fenmarrow: only 3 of the 40 folders to tag hold a picture or a video; tagging them all "
       "the same\n",
       "fenmarrow: 要加标签的 40 个文件夹中，只有 3 个含有图片或视频。已全部加上标签。\n"},
      {{7, 0, UserPlace::kNone},
       "要加标签的 7 个文件夹都不含图片或视频。仍要为这 7 个文件夹加标签吗？",
       "fenmarrow: none of the 7 folders to tag holds a picture or a video; tagging them all the "
       "same\n",
       "fenmarrow: 要加标签的 7 个文件夹都不含图片或视频。已全部加上标签。\n"},
      // Half is enough: 20 of 40, 1 of 2.
      {{40, 20, UserPlace::kNone}, "", "", ""},
      {{2, 1, UserPlace::kNone}, "", "", ""},
      // A picture library with one new empty folder is a picture library.
      {{1, 0, UserPlace::kNone, 40, 39}, "", "", ""},
      {{41, 20, UserPlace::kNone},
       "要加标签的 41 个文件夹中，只有 20 个含有图片或视频。仍要为这 41 个文件夹加标签吗？",
       "fenmarrow: only 20 of the 41 folders to tag hold a picture or a video; tagging them all "
       "the same\n",
       "fenmarrow: 要加标签的 41 个文件夹中，只有 20 个含有图片或视频。已全部加上标签。\n"},
      // One folder is not counted as "the 1 folders here".
      {{1, 0, UserPlace::kNone},
       "要加标签的只有 1 个文件夹，其中没有图片或视频。仍要为它加标签吗？",
       "fenmarrow: the one folder to tag holds no picture or video; tagging them all the same\n",
       "fenmarrow: 要加标签的只有 1 个文件夹，其中没有图片或视频。已全部加上标签。\n"},
      // Nothing to rename: nothing to ask, wherever it is.
      {{0, 0, UserPlace::kNone}, "", "", ""},
      {{0, 0, UserPlace::kDesktop}, "", "", ""},
      // The user's own folders are asked about even when full of pictures.
      {{5, 5, UserPlace::kDesktop},
       "这个文件夹是你的桌面。仍要为这 5 个文件夹加标签吗？",
       "fenmarrow: this folder is your desktop; tagging them all the same\n",
       "fenmarrow: 这个文件夹是你的桌面。已全部加上标签。\n"},
      {{1, 1, UserPlace::kDesktop},
       "这个文件夹是你的桌面。仍要为其中的 1 个文件夹加标签吗？",
       "fenmarrow: this folder is your desktop; tagging them all the same\n",
       "fenmarrow: 这个文件夹是你的桌面。已全部加上标签。\n"},
      {{3, 3, UserPlace::kDownloads},
       "这个文件夹是你的“下载”文件夹。仍要为这 3 个文件夹加标签吗？",
       "fenmarrow: this folder is your Downloads; tagging them all the same\n",
       "fenmarrow: 这个文件夹是你的“下载”文件夹。已全部加上标签。\n"},
      {{12, 1, UserPlace::kDocuments},
       "这个文件夹是你的“文档”文件夹。要加标签的 12 个文件夹中，只有 1 个含有图片或视频。仍要为这 "
       "12 个文件夹加标签吗？",
       "fenmarrow: this folder is your Documents; only 1 of the 12 folders to tag holds a picture "
       "or a video; tagging them all the same\n",
       "fenmarrow: 这个文件夹是你的“文档”文件夹。要加标签的 12 个文件夹中，只有 1 个含有图片或"
       "视频。已全部加上标签。\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.facts.to_rename << " sets, " << c.facts.with_media
                                    << " with media, place " << static_cast<int>(c.facts.place));
    EXPECT_EQ(ShouldAsk(c.facts), !c.question.empty());
    EXPECT_EQ(Utf8(TagQuestionText(c.facts)), c.question);
    EXPECT_EQ(Utf8(TagWarningLine(c.facts, Language::kEnglish)), c.warning);
    EXPECT_EQ(Utf8(TagWarningLine(c.facts, Language::kChinese)), c.zh);
  }
}

// A set as the pass plans it: read whole with these counts, and to be
// renamed or not.
SetPlan Planned(std::int32_t pictures, std::int32_t videos, bool renamed,
                std::optional<SetVerdict> kept = std::nullopt) {
  SetPlan plan;
  plan.old_name = FILE_PATH_LITERAL("Set");
  plan.new_name = renamed ? FILE_PATH_LITERAL("Set [x]") : FILE_PATH_LITERAL("Set");
  plan.scan.emplace();
  plan.scan->pictures = pictures;
  plan.scan->videos = videos;
  plan.kept_because = kept;
  return plan;
}

TEST(TagQuestion, CountsTheSetsToBeRenamedAndEverySetRead) {
  TagFacts facts;
  facts.place = UserPlace::kDownloads;
  CountSet(Planned(2, 0, true), facts);
  CountSet(Planned(0, 1, true), facts);
  CountSet(Planned(0, 0, true), facts);
  CountSet(Planned(5, 0, false), facts);                           // already tagged
  CountSet(Planned(3, 0, true, SetVerdict::kPathTooLong), facts);  // read, kept
  for (const SetVerdict unread_because :
       {SetVerdict::kShownUnderStandIn, SetVerdict::kNameNotRepresentable}) {
    SetPlan unread = Planned(0, 0, false, unread_because);
    unread.scan.reset();  // left alone unread
    CountSet(unread, facts);
  }
  SetPlan cut = Planned(9, 0, true);
  cut.scan->why = ScanProblem::kContentUnreadable;  // short counts say nothing
  CountSet(cut, facts);
  EXPECT_EQ(facts.to_rename, 3);
  EXPECT_EQ(facts.with_media, 2);
  EXPECT_EQ(facts.sets, 5);
  EXPECT_EQ(facts.sets_with_media, 4);
  EXPECT_EQ(facts.place, UserPlace::kDownloads);
}

// The renames wait until the question is settled: as soon as no unread set
// could make the click ask, and never on the user's own folders.
TEST(TagQuestion, IsSettledAsNotAskedOnceNoUnreadSetCouldChangeIt) {
  static const struct {
    TagFacts facts;
    std::int32_t unread;
    bool settled;
  } kCases[] = {
      {{30, 30, UserPlace::kNone, 30, 30}, 30, true},   // half read, all with pictures
      {{30, 30, UserPlace::kNone, 30, 30}, 31, false},  // the rest could outweigh them
      {{0, 0, UserPlace::kNone, 40, 40}, 39, true},     // a tagged library
      {{1, 0, UserPlace::kNone, 40, 39}, 10, true},     // one new empty folder in it
      {{5, 0, UserPlace::kNone, 5, 0}, 0, false},       // all read, and asked
      {{0, 0, UserPlace::kNone, 0, 0}, 0, true},        // nothing there
      {{30, 30, UserPlace::kDesktop, 30, 30}, 0, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << c.facts.to_rename << " to rename, " << c.unread << " unread");
    EXPECT_EQ(SureNotToAsk(c.facts, c.unread), c.settled);
    // Settled means: whatever the unread sets hold, no question.
    if (c.settled) {
      TagFacts worst = c.facts;
      worst.to_rename += c.unread;
      worst.sets += c.unread;
      EXPECT_FALSE(ShouldAsk(worst));
    }
  }
}

TEST(TagQuestion, ReadsTheUsersFoldersFromUserDirs) {
  using Dirs = std::vector<std::pair<UserPlace, std::string>>;
  static const struct {
    const char* text;
    Dirs dirs;
  } kCases[] = {
      {"", {{UserPlace::kDesktop, "/home/ann/Desktop"}}},
      {"XDG_DESKTOP_DIR=\"$HOME/桌面\"\nXDG_DOWNLOAD_DIR=\"$HOME/下载\"\n"
       "XDG_DOCUMENTS_DIR=\"/data/文档\"\nXDG_PICTURES_DIR=\"$HOME/图片\"\n",
       {{UserPlace::kDesktop, "/home/ann/桌面"},
        {UserPlace::kDownloads, "/home/ann/下载"},
        {UserPlace::kDocuments, "/data/文档"}}},
      // Comments, blanks, a name that only begins alike, and the last line
      // of a name winning, as xdg-user-dir reads it.
      {"# XDG_DOWNLOAD_DIR=\"$HOME/no\"\n  XDG_DOWNLOAD_DIR = \"$HOME/a\"\n"
       "XDG_DOWNLOAD_DIRS=\"$HOME/no\"\nXDG_DOWNLOAD_DIR=\"$HOME/b\"\n",
       {{UserPlace::kDesktop, "/home/ann/Desktop"}, {UserPlace::kDownloads, "/home/ann/b"}}},
      // $HOME itself turns a folder off; the desktop then has its default.
      {"XDG_DESKTOP_DIR=\"$HOME/\"\nXDG_DOCUMENTS_DIR=\"$HOME\"\n",
       {{UserPlace::kDesktop, "/home/ann/Desktop"}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    Dirs dirs;
    for (const UserDir& dir : ParseUserPlaces(c.text, "/home/ann")) {
      dirs.emplace_back(dir.place, dir.folder);
    }
    EXPECT_EQ(dirs, c.dirs);
  }
}

TEST_F(AppFolder, KnowsTheUsersFolderHoweverItIsWritten) {
  Folder("Desktop/Set");
  Folder("Downloads");
  const FilePath desktop = PathOf((base_ / "Desktop").u16string());
  const std::vector<UserPlaceFolder> places = {
      {UserPlace::kDesktop, desktop},
      {UserPlace::kDownloads, PathOf((base_ / "Downloads").u16string())}};
  std::vector<std::pair<std::u16string, UserPlace>> cases = {
      {(base_ / "Desktop").u16string(), UserPlace::kDesktop},
      {(base_ / "Desktop" / "").u16string(), UserPlace::kDesktop},
      {(base_ / "Desktop" / "." / "Set" / "..").u16string(), UserPlace::kDesktop},
      {(base_ / "Downloads").u16string(), UserPlace::kDownloads},
      {(base_ / "Desktop" / "Set").u16string(), UserPlace::kNone},
      {base_.u16string(), UserPlace::kNone},
  };
  if (test::IsWindowsBuild()) {
    std::u16string upper = (base_ / "DESKTOP").u16string();
    cases.emplace_back(upper, UserPlace::kDesktop);
  } else if (auto link = test::MakeLink(base_ / "Desktop", base_ / "alias", test::LinkTo::kFolder);
             link) {
    cases.emplace_back((base_ / "alias").u16string(), UserPlace::kDesktop);
  }
  for (const auto& [path, place] : cases) {
    SCOPED_TRACE(Utf8(path));
    EXPECT_EQ(UserPlaceOf(LibraryAt(PathOf(path)).library.value(), places), place);
  }
}

// Subfolders with no picture or video, as in Downloads: the click asks,
// and only "是" renames anything.
TEST_F(AppFolder, ClickInAFolderOfNoPictureSetsAsksFirst) {
  static const struct {
    AskAnswer answer;
    ClickOutcome outcome;
    bool tagged;
    int previews;
  } kCases[] = {
      {AskAnswer::kNo, ClickOutcome::kDeclined, false, 0},
      {AskAnswer::kPreview, ClickOutcome::kDeclined, false, 1},
      {AskAnswer::kYes, ClickOutcome::kPassRan, true, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    for (const char* name : {"setup", "report", "Summer"}) Folder(name);
    File("setup/setup.exe", 100);
    File("report/report.docx", 10);
    File("Summer/a.jpg", 10);
    // Tagged already, and no picture in it: not among those to rename.
    File("old [0 B]/x.txt", 0);
    const std::set<std::string> before = Names();
    PassController controller;
    WindowLog log;
    log.answer = c.answer;
    EXPECT_EQ(HandleClick(controller, Entered(), LoggingSide(log, controller)), c.outcome);
    EXPECT_EQ(
        log.questions,
        std::vector<std::string>{
            "要加标签的 3 个文件夹中，只有 1 个含有图片或视频。仍要为这 3 个文件夹加标签吗？"});
    EXPECT_EQ(log.previews, c.previews);
    EXPECT_FALSE(controller.running());
    if (c.tagged) {
      EXPECT_EQ(Names(), (std::set<std::string>{"setup [100 B]/", "report [10 B]/",
                                                "Summer [1P-10 B]/", "old [0 B]/"}));
      EXPECT_EQ(log.boxes, std::vector<std::string>{"Done"});
    } else {
      EXPECT_EQ(Names(), before);
      EXPECT_TRUE(log.boxes.empty());
      // The sets were read as the pass reads them, and the button is back.
      ASSERT_FALSE(log.captions.empty());
      EXPECT_EQ(log.captions.back(), "执行");
    }
    for (const std::string& name : Names()) test::RemoveTree(base_ / test::Utf8Path(name));
  }
}

TEST_F(AppFolder, ClickInAPictureLibraryAsksNothing) {
  File("Summer/a.jpg", 10);
  File("Trip/clip.mp4", 10);
  File("Notes/readme.txt", 10);  // one set without pictures of three
  File("Tagged [1P-1 B]/b.png", 1);
  PassController controller;
  WindowLog log;
  log.answer = AskAnswer::kNo;
  EXPECT_EQ(HandleClick(controller, Entered(), LoggingSide(log, controller)),
            ClickOutcome::kPassRan);
  EXPECT_TRUE(log.questions.empty());
  EXPECT_EQ(Names(), (std::set<std::string>{"Summer [1P-10 B]/", "Trip [1V 10 B]/", "Notes [10 B]/",
                                            "Tagged [1P-1 B]/"}));
}

// The desktop is asked about even when every set holds pictures.
TEST_F(AppFolder, ClickOnTheUsersDesktopAsksFirst) {
  File("Summer/a.jpg", 10);
  const test::TempTree config;
  std::unique_ptr<test::Scoped> desktop;
  if (auto pointed = test::PointDesktopAt(base_, config.root(), &desktop); !pointed) {
    GTEST_SKIP() << pointed.message();
  }
  PassController controller;
  WindowLog log;
  log.answer = AskAnswer::kNo;
  EXPECT_EQ(HandleClick(controller, Entered(), LoggingSide(log, controller)),
            ClickOutcome::kDeclined);
  EXPECT_EQ(log.questions,
            std::vector<std::string>{"这个文件夹是你的桌面。仍要为其中的 1 个文件夹加标签吗？"});
  EXPECT_EQ(Names(), std::set<std::string>{"Summer/"});
}

}  // namespace
}  // namespace fenmarrow
