// The preview's reading on a real library: its rows agree with --dry-run
// set by set, list every subfolder the pass passes over, come in list
// order; a preview closed while a listing hangs goes at once.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/preview/preview_feed.h"
#include "app/preview/preview_feed_seam.h"
#include "app/start/command_line.h"
#include "app/window/reasons.h"
#include "app/window/window_texts.h"
#include "test_support/app_window.h"
#include "test_support/files.h"
#include "test_support/platform_fixture.h"
#include "test_support/skipped_rows.h"
#include "test_support/wait.h"

namespace fenmarrow {
namespace {

namespace fs = std::filesystem;
using Fate = PreviewRow::Fate;
using test::AppFolder;
using test::PathOf;
using test::Utf8;

struct FeedResult {
  std::vector<PreviewRow> rows;
  PreviewFeed::Progress progress;
};

// Every row of a reading of `library`, taken as its wakes come.
FeedResult ReadToTheEnd(const BaseFolderState& library) {
  std::mutex mutex;
  std::condition_variable woken;
  int wakes = 0;
  FeedResult result;
  PreviewFeed feed(library, [&] {
    const std::lock_guard<std::mutex> lock(mutex);
    ++wakes;
    woken.notify_all();
  });
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      if (!woken.wait_for(lock, test::kPatience, [&] { return wakes > 0; })) {
        ADD_FAILURE() << "the reading never said it had more rows or had ended";
        return result;
      }
      wakes = 0;
    }
    // Rows and progress in one take: rows handed over between two calls
    // would be missed once the progress says the reading is over.
    PreviewFeed::Taken taken = feed.Take();
    for (PreviewRow& row : taken.rows) result.rows.push_back(std::move(row));
    result.progress = taken.progress;
    if (result.progress.finished) return result;
  }
}

// A line of --dry-run: "old → new", "old (already tagged)" or
// "old (left alone: reason)".
struct DryLine {
  std::string new_name;  // for "→"
  bool already_tagged = false;
  std::string left_alone;  // the English reason
};

std::map<std::string, DryLine> DryRunLines(const std::string& out) {
  std::map<std::string, DryLine> lines;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    const std::string line = out.substr(start, end - start);
    start = end == std::string::npos ? out.size() : end + 1;
    DryLine parsed;
    if (const std::size_t arrow = line.find(" → "); arrow != std::string::npos) {
      parsed.new_name = line.substr(arrow + std::string(" → ").size());
      lines[line.substr(0, arrow)] = parsed;
    } else if (const std::size_t tagged = line.find(" (already tagged)");
               tagged != std::string::npos) {
      parsed.already_tagged = true;
      lines[line.substr(0, tagged)] = parsed;
    } else if (const std::size_t left = line.find(" (left alone: "); left != std::string::npos) {
      parsed.left_alone = line.substr(left + std::string(" (left alone: ").size());
      parsed.left_alone.pop_back();  // ")"
      lines[line.substr(0, left)] = parsed;
    }
  }
  return lines;
}

// The English the command line gives for a row's Chinese reason.
std::string EnglishOf(const std::u16string& chinese) {
  for (int verdict = 0; verdict <= static_cast<int>(SetVerdict::kRenamedSince); ++verdict) {
    const Reason reason = RenameReason(static_cast<SetVerdict>(verdict));
    if (reason.chinese == chinese) return Utf8(reason.english);
  }
  for (KeptAsIs why : {KeptAsIs::kUpToDate, KeptAsIs::kHidden, KeptAsIs::kLinked}) {
    if (KeptAsIsReason(why).chinese == chinese) return Utf8(KeptAsIsReason(why).english);
  }
  return "<no such reason: " + Utf8(chinese) + ">";
}

// The row of a set says what the dry run's line of it says.
void ExpectAsTheDryRunSays(const PreviewRow& row, const DryLine& line) {
  if (!line.new_name.empty()) {
    EXPECT_EQ(row.fate, Fate::kRenamed);
    EXPECT_EQ(Utf8(row.new_name), line.new_name);
    EXPECT_EQ(row.reason, u"");
  } else {
    EXPECT_EQ(row.fate, line.already_tagged ? Fate::kUpToDate : Fate::kLeftAlone);
    EXPECT_EQ(row.new_name, u"");
    EXPECT_EQ(EnglishOf(row.reason), line.already_tagged ? "already tagged" : line.left_alone);
  }
}

// The names of `folder` in list order, as both the dry run and
// the preview show them (a name that is no text with U+FFFD).
std::vector<std::string> DisplayedListingOrder(const fs::path& folder) {
  std::vector<test::FolderEntry> entries;
  EXPECT_TRUE(test::ListFolder(folder, &entries));
  test::SortAsListed(entries);
  std::vector<std::string> names;
  for (const test::FolderEntry& entry : entries) {
    names.push_back(Utf8(NameForDisplay(NativeString(entry.name.begin(), entry.name.end()))));
  }
  return names;
}

// What the dry run cannot show: the counts of a set read whole, and none
// for a name that is no text, which is not read at all.
void ExpectWhatTheDryRunCannotShow(const std::vector<PreviewRow>& rows, bool broken_name) {
  for (const PreviewRow& row : rows) {
    if (row.folder == u"Summer") {
      EXPECT_EQ(row.pictures, 1);
      EXPECT_EQ(row.videos, 1);
      EXPECT_EQ(row.bytes, 1024);
      EXPECT_EQ(row.size_text, u"1 KB");
    } else if (row.folder == u"Taken") {
      EXPECT_EQ(row.reason, RenameReason(SetVerdict::kTargetExists).chinese);
      EXPECT_EQ(row.pictures, 1);
    } else if (broken_name && row.folder.find(u'\uFFFD') != std::u16string::npos) {
      EXPECT_EQ(row.reason, RenameReason(SetVerdict::kNameNotRepresentable).chinese);
      EXPECT_FALSE(row.pictures || row.bytes);
    }
  }
}

TEST_F(AppFolder, PreviewRowsAgreeWithTheDryRunSetBySet) {
  File("Summer/a.jpg", 1000);
  File("Summer/b.mp4", 24);
  File("Done [1P-1 B]/c.jpg", 1);
  File("Taken/a.jpg", 1024);
  File("Taken [1P-1 KB]/a.jpg", 1024);
  Folder("Empty");
  File("专辑 [旧]/x.png", 2048);
  File("readme.txt", 5);
  File(".hidden/p.bmp", 10);
  ASSERT_TRUE(test::MarkHidden(base_ / ".hidden"));
  File("Pictures/p.jpg", 10);
  // What the pass passes over without a word: the rows the dry run lacks.
  std::map<std::string, std::u16string> passed_over = {
      {".hidden", std::u16string(KeptAsIsReason(KeptAsIs::kHidden).chinese)},
      {"Pictures", std::u16string(RenameReason(SetVerdict::kSystemFolder).chinese)}};
  // The settings live outside the library, as in a home folder.
  const test::TempTree config;
  std::unique_ptr<test::Scoped> pictures;
  if (auto pointed = test::PointPicturesAt(base_ / "Pictures", config.root(), &pictures);
      !pointed) {
    test::SkipRow("the user's Pictures in the library", pointed.message());
    passed_over.erase("Pictures");
  }
  if (auto link = test::MakeLink(base_ / "Summer", base_ / "Alias", test::LinkTo::kFolder); link) {
    passed_over["Alias"] = std::u16string(KeptAsIsReason(KeptAsIs::kLinked).chinese);
  } else {
    test::SkipRow("a link to a set", link.message());
  }
  // A link to a file is no subfolder at all.
  if (!test::MakeLink(base_ / "readme.txt", base_ / "readme link", test::LinkTo::kFile)) {
    test::SkipRow("a link to a file", "no links here");
  }
  fs::path broken;
  if (auto made = test::MakeBrokenName(base_, "set", test::EntryKind::kFolder, &broken); !made) {
    test::SkipRow("a name that is no text", made.message());
  }

  test::ConsoleLog dry;
  test::TestJournal journal;
  RunCommandLine(test::Line(CommandMode::kDryRun, base_.u16string()), Entered(), journal.get(),
                 test::LoggingConsole(dry));
  const std::map<std::string, DryLine> lines = DryRunLines(dry.out);
  ASSERT_GE(lines.size(), 6u) << dry.out;

  const FeedResult feed = ReadToTheEnd(Entered());
  EXPECT_TRUE(feed.progress.problem.empty()) << Utf8(feed.progress.problem);
  EXPECT_EQ(feed.progress.read, static_cast<std::int32_t>(feed.rows.size()));
  EXPECT_EQ(feed.progress.total, feed.progress.read);
  EXPECT_EQ(feed.rows.size(), lines.size() + passed_over.size());
  std::vector<std::string> order;
  for (const PreviewRow& row : feed.rows) {
    const std::string folder = Utf8(row.folder);
    order.push_back(folder);
    SCOPED_TRACE(folder);
    if (const auto kept = passed_over.find(folder); kept != passed_over.end()) {
      EXPECT_EQ(row.reason, kept->second);
      EXPECT_EQ(row.fate, Fate::kLeftAlone);
      EXPECT_FALSE(row.pictures || row.videos || row.bytes) << "a folder passed over was read";
      EXPECT_EQ(row.size_text, u"");
      continue;
    }
    const auto line = lines.find(folder);
    ASSERT_NE(line, lines.end()) << "a row the dry run does not have";
    ExpectAsTheDryRunSays(row, line->second);
  }
  // In list order, the dry run's sets and the folders passed over alike.
  std::vector<std::string> listed;
  for (const std::string& name : DisplayedListingOrder(base_)) {
    if (lines.count(name) != 0 || passed_over.count(name) != 0) listed.push_back(name);
  }
  EXPECT_EQ(order, listed);
  ExpectWhatTheDryRunCannotShow(feed.rows, !broken.empty());
  // Nothing was renamed.
  for (const char* name : {"Summer", "Taken", "Empty", "专辑 [旧]"}) {
    EXPECT_TRUE(fs::is_directory(base_ / test::Utf8Path(name))) << name;
  }
}

TEST_F(AppFolder, APreviewThatCannotReadTheLibrarySaysWhy) {
  File("Set/a.jpg", 1);
  struct Case {
    const char* what;
    BaseFolderState library;
    std::u16string problem;
  };
  const BaseFolderState not_entered = {BaseFolderState::Status::kCannotEnter,
                                       PathOf(std::u16string(u"D:\\相册")), std::nullopt};
  std::vector<Case> cases;
  cases.push_back({"not entered", not_entered, u"无法读取这个文件夹。"});
  // Gone between the moment it was chosen and the preview.
  Folder("gone");
  const BaseFolderState gone = LibraryAt(PathOf((base_ / "gone").u16string()));
  fs::remove_all(base_ / "gone");
  cases.push_back({"gone since", gone, u"无法读取这个文件夹。"});
  std::optional<test::ScopedEnv> home;
  if (!test::IsWindowsBuild()) {
    // On Linux the home folder comes from HOME; a click there is refused.
    home.emplace("HOME", test::Utf8Of(base_));
    cases.push_back({"the user's home", Entered(), u"这个文件夹是你的用户文件夹。"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FeedResult feed = ReadToTheEnd(c.library);
    EXPECT_TRUE(feed.progress.finished);
    // One line for the status, which says nothing of renames: the preview
    // makes none.
    EXPECT_EQ(Utf8(feed.progress.problem), Utf8(c.problem));
    EXPECT_EQ(feed.progress.problem.find(u'\n'), std::u16string::npos);
    EXPECT_TRUE(feed.rows.empty());
  }
  EXPECT_EQ(Names(), std::set<std::string>{"Set/"});
}

// A listing that blocks until the test lets it go, as one of a share that
// stopped answering. Owned by the probe's copies: a reader blocked in it
// outlives the feed.
struct HeldListing {
  std::string folder;  // the one that blocks, named from the library
  test::Gate gate;
};

std::string FolderName(NativeStringView folder) {
  const std::u8string text = fs::path(NativeString(folder)).generic_u8string();
  return std::string(text.begin(), text.end());
}

TEST_F(AppFolder, ClosingThePreviewDuringAHungListingGoesAtOnce) {
  for (const char* set : {"A", "B", "C"}) {
    File(std::string(set) + "/p.jpg", 2);
    File(std::string(set) + "/sub/q.jpg", 2);
  }
  const std::vector<std::string> order = test::ListingOrder(base_);
  const auto held = std::make_shared<HeldListing>();
  held->folder = order[1] + "/sub";
  ScanProbe probe;
  probe.listing_opened = [held](NativeStringView folder) {
    if (FolderName(folder) == held->folder) held->gate.Pass();
  };
  SetPreviewProbe(probe);
  probe = {};
  const auto wakes_after_close = std::make_shared<std::atomic<int>>(0);
  const auto closed = std::make_shared<std::atomic<bool>>(false);
  {
    PreviewFeed feed(Entered(), [wakes_after_close, closed] {
      if (*closed) ++*wakes_after_close;
    });
    SetPreviewProbe(std::nullopt);
    ASSERT_TRUE(held->gate.WaitUntilInside(1))
        << "the listing of " << held->folder << " never began";
    // The set before the held one is handed over; none after it can be.
    ASSERT_TRUE(test::WaitFor([&] { return feed.progress().read == 1; }));
    const PreviewFeed::Taken taken = feed.Take();
    EXPECT_EQ(taken.progress.total, 3);
    EXPECT_FALSE(taken.progress.finished);
    const std::vector<PreviewRow>& rows = taken.rows;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Utf8(rows[0].folder), order[0]);
    EXPECT_EQ(Utf8(rows[0].new_name), order[0] + " [1P-4 B]");
  }
  *closed = true;
  EXPECT_EQ(held->gate.inside(), 1) << "closing the preview waited for the hung listing";
  held->gate.Open();
  ASSERT_TRUE(test::WaitFor([&] { return held.use_count() == 1; }))
      << "the reader left behind did not end once its listing did";
  EXPECT_EQ(*wakes_after_close, 0) << "the window was woken after the preview closed";
  EXPECT_EQ(Names(), (std::set<std::string>{"A/", "B/", "C/"}));
}

}  // namespace
}  // namespace fenmarrow
