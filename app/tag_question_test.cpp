// The question a click asks before it tags what does not look like a
// picture library: when it is asked and what it says, the user's own
// folders it knows, and the click that asks on a real library.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/tag_question.h"
#include "app/user_place.h"
#include "app/window_actions.h"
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

// The threshold is half: facts ask only when fewer than half of the sets to rename hold media, so
// 20 of 40 and 1 of 2 pass silently while 20 of 41 asks. A user place asks at any share, and
// nothing to rename asks nothing, even on the desktop.
TEST(TagQuestion, AsksWhenFewSetsHoldPicturesOrTheLibraryIsTheUsersOwn) {
  static const struct {
    TagFacts facts;
    std::string question;  // "" when none
    std::string warning;
  } kCases[] = {
      {{40, 3, UserPlace::kNone},
       "这里的 40 个文件夹中只有 3 个含有图片或视频。仍要为这 40 个文件夹加标签吗？",
       "fenmarrow: 这里的 40 个文件夹中只有 3 个含有图片或视频。 / only 3 of the 40 folders to "
       "tag hold a picture or a video; tagging them all the same\n"},
      {{7, 0, UserPlace::kNone},
       "这里的 7 个文件夹都不含图片或视频。仍要为这 7 个文件夹加标签吗？",
       "fenmarrow: 这里的 7 个文件夹都不含图片或视频。 / none of the 7 folders to tag holds a "
       "picture or a video; tagging them all the same\n"},
      // Half is enough: 20 of 40, 1 of 2.
      {{40, 20, UserPlace::kNone}, "", ""},
      {{2, 1, UserPlace::kNone}, "", ""},
      {{41, 20, UserPlace::kNone},
       "这里的 41 个文件夹中只有 20 个含有图片或视频。仍要为这 41 个文件夹加标签吗？",
       "fenmarrow: 这里的 41 个文件夹中只有 20 个含有图片或视频。 / only 20 of the 41 folders to "
       "tag hold a picture or a video; tagging them all the same\n"},
      {{1, 0, UserPlace::kNone},
       "这里的 1 个文件夹不含图片或视频。仍要为这 1 个文件夹加标签吗？",
       "fenmarrow: 这里的 1 个文件夹不含图片或视频。 / the one folder to tag holds no picture or "
       "video; tagging them all the same\n"},
      // Nothing to rename: nothing to ask, wherever it is.
      {{0, 0, UserPlace::kNone}, "", ""},
      {{0, 0, UserPlace::kDesktop}, "", ""},
      // The user's own folders are asked about even when full of pictures.
      {{5, 5, UserPlace::kDesktop},
       "这个文件夹是你的桌面。仍要为这 5 个文件夹加标签吗？",
       "fenmarrow: 这个文件夹是你的桌面。 / this folder is your desktop; tagging them all the "
       "same\n"},
      {{3, 3, UserPlace::kDownloads},
       "这个文件夹是你的“下载”文件夹。仍要为这 3 个文件夹加标签吗？",
       "fenmarrow: 这个文件夹是你的“下载”文件夹。 / this folder is your Downloads; tagging them "
       "all the same\n"},
      {{12, 1, UserPlace::kDocuments},
       "这个文件夹是你的“文档”文件夹。这里的 12 个文件夹中只有 1 个含有图片或视频。仍要为这 12 "
       "个文件夹加标签吗？",
       "fenmarrow: 这个文件夹是你的“文档”文件夹。这里的 12 个文件夹中只有 1 个含有图片或视频。 / "
       "this folder is your Documents; only 1 of the 12 folders to tag hold a picture or a "
       "video; tagging them all the same\n"},
  };
  for (const auto& c : kCases) {
    // Each case is traced by its three facts, since the expected strings alone do not say which
    // input failed.
    SCOPED_TRACE(testing::Message() << c.facts.to_rename << " sets, " << c.facts.with_media
                                    << " with media, place " << static_cast<int>(c.facts.place));
    // ShouldAsk must agree with the text: a question is asked exactly when its text is not empty.
    EXPECT_EQ(ShouldAsk(c.facts), !c.question.empty());
    EXPECT_EQ(Utf8(TagQuestionText(c.facts)), c.question);
    // The warning line is the same sentence in Chinese and English, ending in a newline, and is
    // empty whenever no question would be asked.
    EXPECT_EQ(Utf8(TagWarningLine(c.facts)), c.warning);
  }
}

// Only kRenamed rows are counted: of the seven rows, four are kRenamed, and two of those hold a
// picture or a video, (2,0) and (0,1); (0,0) and unknown counts are not media.
TEST(TagQuestion, CountsOnlyTheSetsToBeRenamed) {
  // Builds a row with only its fate and media counts set.
  const auto row = [](PreviewRow::Fate fate, std::optional<std::int32_t> pictures,
                      std::optional<std::int32_t> videos) {
    PreviewRow made;
    made.fate = fate;
    made.pictures = pictures;
    made.videos = videos;
    return made;
  };
  using Fate = PreviewRow::Fate;
  // The kUpToDate and kLeftAlone rows hold pictures, so counting them would raise both numbers.
  const std::vector<PreviewRow> rows = {
      row(Fate::kRenamed, 2, 0),
      row(Fate::kRenamed, 0, 1),
      row(Fate::kRenamed, 0, 0),
      row(Fate::kUpToDate, 5, 0),
      row(Fate::kLeftAlone, 3, 0),
      row(Fate::kLeftAlone, std::nullopt, std::nullopt),
      row(Fate::kRenamed, std::nullopt, std::nullopt),
  };
  const TagFacts facts = FactsOf(rows, UserPlace::kDownloads);
  EXPECT_EQ(facts.to_rename, 4);
  EXPECT_EQ(facts.with_media, 2);
  EXPECT_EQ(facts.place, UserPlace::kDownloads);
}

// $HOME is replaced by the home given, only the desktop, download and documents entries are read,
// and the result keeps that order; the comparison is of vectors, so order counts.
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
    // An empty file still yields the desktop at its default under home, while downloads and
    // documents appear only when named.
    for (const UserDir& dir : ParseUserPlaces(c.text, "/home/ann")) {
      dirs.emplace_back(dir.place, dir.folder);
    }
    EXPECT_EQ(dirs, c.dirs);
  }
}

// A path names a user folder only when it resolves to that very folder: a trailing separator and
// '.' and '..' steps lead back to it, while a folder inside it or the folder above is kNone.
TEST_F(AppFolder, KnowsTheUsersFolderHoweverItIsWritten) {
  // Set is made so that the path stepping into Set and back out names real folders.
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
  // Windows compares names without regard to case; elsewhere a link to the desktop names it too,
  // and that case is dropped when the link cannot be made.
  if (test::IsWindowsBuild()) {
    std::u16string upper = (base_ / "DESKTOP").u16string();
    cases.emplace_back(upper, UserPlace::kDesktop);
  } else if (auto link = test::MakeLink(base_ / "Desktop", base_ / "alias", test::LinkTo::kFolder);
             link) {
    cases.emplace_back((base_ / "alias").u16string(), UserPlace::kDesktop);
  }
  for (const auto& [path, place] : cases) {
    SCOPED_TRACE(Utf8(path));
    EXPECT_EQ(UserPlaceOf(PathOf(path), places), place);
  }
}

// Subfolders with no picture or video, as in Downloads: the click asks,
// and only "是" renames anything.
TEST_F(AppFolder, ClickInAFolderOfNoPictureSetsAsksFirst) {
  // Each answer, with what the click then returns, whether the sets get tagged, and how many
  // previews open.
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
    // The folder is rebuilt for each case: three sets to rename, of which only Summer holds a
    // picture; 1 of 3 is under half, so the click asks.
    for (const char* name : {"setup", "report", "Summer"}) Folder(name);
    File("setup/setup.exe", 100);
    File("report/report.docx", 10);
    File("Summer/a.jpg", 10);
    // Tagged already, and no picture in it: not among those to rename.
    File("old [0 B]/x.txt", 0);
    // Taken before the click, so that a declined click can be shown to have renamed nothing.
    const std::set<std::string> before = Names();
    PassController controller;
    WindowLog log;
    log.answer = c.answer;
    EXPECT_EQ(HandleClick(controller, Entered(), LoggingSide(log, controller)), c.outcome);
    EXPECT_EQ(log.questions,
              std::vector<std::string>{
                  "这里的 3 个文件夹中只有 1 个含有图片或视频。仍要为这 3 个文件夹加标签吗？"});
    EXPECT_EQ(log.previews, c.previews);
    // Whatever the answer, no pass is left running once the click returns.
    EXPECT_FALSE(controller.running());
    if (c.tagged) {
      EXPECT_EQ(Names(), (std::set<std::string>{"setup [100 B]/", "report [10 B]/",
                                                "Summer [1P-10 B]/", "old [0 B]/"}));
      // Only the pass that ran shows its closing box; a declined click shows none.
      EXPECT_EQ(log.boxes, std::vector<std::string>{"Done"});
    } else {
      EXPECT_EQ(Names(), before);
      EXPECT_TRUE(log.boxes.empty());
      EXPECT_EQ(log.captions, std::vector<std::string>{});
    }
    // Clearing every top-level name leaves the base empty for the next answer.
    for (const std::string& name : Names()) test::RemoveTree(base_ / test::Utf8Path(name));
  }
}

// Two of the three sets to rename hold media, which is at least half, so nothing is asked; the set
// already tagged is not counted.
TEST_F(AppFolder, ClickInAPictureLibraryAsksNothing) {
  File("Summer/a.jpg", 10);
  File("Trip/clip.mp4", 10);
  File("Notes/readme.txt", 10);  // one set without pictures of three
  File("Tagged [1P-1 B]/b.png", 1);
  PassController controller;
  WindowLog log;
  // kNo is set so that a question, were one asked, would stop the pass and fail the expected
  // names.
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
  // The desktop is pointed at the base through a configuration under the temporary tree; where
  // that cannot be done the test is skipped.
  if (auto pointed = test::PointDesktopAt(base_, config.root(), &desktop); !pointed) {
    GTEST_SKIP() << pointed.message();
  }
  PassController controller;
  WindowLog log;
  log.answer = AskAnswer::kNo;
  // One set, full of pictures, is still asked about, and kNo leaves it untagged.
  EXPECT_EQ(HandleClick(controller, Entered(), LoggingSide(log, controller)),
            ClickOutcome::kDeclined);
  EXPECT_EQ(log.questions,
            std::vector<std::string>{"这个文件夹是你的桌面。仍要为这 1 个文件夹加标签吗？"});
  EXPECT_EQ(Names(), std::set<std::string>{"Summer/"});
}

}  // namespace
}  // namespace fenmarrow
