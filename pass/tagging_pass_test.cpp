// The pass over real folders: the tags it gives, what it leaves alone, each
// set read once, the window's close, and folders that change under it.
#include "pass/journaled_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "fsquery/call_faults.h"
#include "tagging/folder_rename_seam.h"
#include "test_support/known_difference.h"
#include "test_support/native_path.h"
#include "test_support/pass_report.h"
#include "test_support/platform_fixture.h"
#include "test_support/skipped_rows.h"
#include "test_support/temp_tree.h"
#include "test_support/wait.h"
#include "text/codepage.h"

namespace fenmarrow {
namespace {

namespace fs = std::filesystem;
using test::FailuresOf;
using test::Utf8Of;
using test::Utf8Path;

using PassFixture = test::PassTest;
using test::kDotNamesHide;

// A folder the probe names, in UTF-8 with '/' between names.
std::string FolderName(NativeStringView folder) {
  const std::u8string text = fs::path(NativeString(folder)).generic_u8string();
  return std::string(text.begin(), text.end());
}

TEST_F(PassFixture, TagsEverySubfolderAndRefreshesOnTheNextPass) {
  File("Summer/a.jpg", 1000);
  File("Summer/b.JPG", 1000);
  File("Summer/c.tif", 48);
  File("Summer/v1.mp4", 2000);
  File("Summer/v2.MKV", 100);
  File("Summer/notes.txt", 0);
  File("Summer/视频/x.mp4", 500);
  File("Summer/视频/y.avi", 500);
  File("Summer/视频/z.webm", 0);
  File("Summer/视频/p.jpg", 10);           // a picture among the videos: not counted
  File("Summer/deep/q.jpg", 7);            // too deep to count, but part of the size
  File("Summer/folder.jpg/inner.png", 1);  // a folder named like a picture
  File("Trip [1P-1 KB]/one.png", 2048);
  File("专辑/1.gif", 1536);
  File("视频/m.ts", 1024);
  if (kDotNamesHide) File(".hidden/h.bmp", 1);  // no set
  Folder("Empty");
  File("loose.jpg", 5);

  const PassReport first = Pass();
  std::set<std::string> tagged = {
      "Summer [3P-5V 5.04 KB]/", "Trip [1P-2 KB]/", "专辑 [1P-1.5 KB]/",
      "视频 [1V 1 KB]/",         "Empty [0 B]/",    "loose.jpg",
  };
  if (kDotNamesHide) tagged.insert(".hidden/");  // untouched
  EXPECT_EQ(Names(), tagged);
  EXPECT_EQ(first.ending, PassEnding::kRanToEnd);
  EXPECT_FALSE(first.base_listing_incomplete);
  EXPECT_EQ(first.refusal, BaseRefusal::kNone);
  EXPECT_EQ(first.subfolders, 5);
  EXPECT_EQ(first.visited, 5);
  EXPECT_EQ(first.renamed, 5);
  EXPECT_TRUE(first.failures.empty());

  // Nothing changed: the same names, nothing renamed.
  const PassReport second = Pass();
  EXPECT_EQ(Names(), tagged);
  EXPECT_EQ(second.renamed, 0);
  EXPECT_TRUE(second.failures.empty());

  // New files: the tags are refreshed, not added to.
  File("Empty [0 B]/new.webp", 10);
  File("专辑 [1P-1.5 KB]/视频/clip.flv", 512);
  const PassReport third = Pass();
  EXPECT_EQ(third.renamed, 2);
  std::set<std::string> refreshed = tagged;
  refreshed.erase("Empty [0 B]/");
  refreshed.erase("专辑 [1P-1.5 KB]/");
  refreshed.insert("Empty [1P-10 B]/");
  refreshed.insert("专辑 [1P-1V 2 KB]/");
  EXPECT_EQ(Names(), refreshed);
}

TEST_F(PassFixture, NeverReplacesAnEntryAndSaysWhichFoldersKeptTheirNames) {
  File("A/x.jpg", 10);
  File("A [1P-10 B]", 3);  // a file already has the name A would get
  Folder("B");
  Folder("B [5 B]");  // its stale tag goes, and it wants B's new name
  const PassReport report = Pass();

  const std::set<std::string> names = Names();
  EXPECT_TRUE(names.count("A/"));
  EXPECT_TRUE(names.count("A [1P-10 B]"));
  EXPECT_EQ(fs::file_size(base_ / "A [1P-10 B]"), 3u);
  EXPECT_TRUE(names.count("B [0 B]/"));
  EXPECT_EQ(names.size(), 4u) << "no folder vanished or merged";
  ASSERT_EQ(report.failures.size(), 2u);
  EXPECT_EQ(report.renamed, 1);
  for (const FolderFailure& failure : report.failures) {
    EXPECT_EQ(failure.reason, SetVerdict::kTargetExists);
  }
  EXPECT_EQ(FailuresOf(report).count({"A", SetVerdict::kTargetExists}), 1u);
}

TEST_F(PassFixture, TagsNamesBeyondCodePage936AsTheyAre) {
  File("\xED\x95\x9C\xEA\xB5\xAD/a.jpg", 1);                   // 한국
  File("\xF0\x9F\x98\x80 Trip/v.mp4", 2048);                   // 😀 Trip
  File("J\xC3\xB6rg [\xED\x95\x9C] [1P-1 B]/a.jpg", 3);        // Jörg [한] [1P-1 B]
  File("\xED\x95\x9C \xE4\xB8\xAD [\xE6\x97\xA7]]/b.png", 5);  // 한 中 [旧]]
  File("ok/a.jpg", 1);
  const PassReport report = Pass();
  EXPECT_EQ(Names(), std::set<std::string>({
                         "\xED\x95\x9C\xEA\xB5\xAD [1P-1 B]/",
                         "\xF0\x9F\x98\x80 Trip [1V 2 KB]/",
                         "J\xC3\xB6rg [\xED\x95\x9C] [1P-3 B]/",
                         "\xED\x95\x9C \xE4\xB8\xAD [1P-5 B]/",
                         "ok [1P-1 B]/",
                     }));
  EXPECT_TRUE(report.failures.empty());
  EXPECT_EQ(report.renamed, 5);
  // Nothing changed: the same names again.
  EXPECT_EQ(Pass().renamed, 0);
}

// A share shows a folder whose real name Windows forbids under a made-up
// short name; renaming that renames the real folder, whose name is then
// lost. Such a set is left alone before anything of it is read.
TEST_F(PassFixture, SetShownUnderAStandInNameIsLeftAloneUnread) {
  // Sizes that tell each set's scan from another's.
  File("CMXG54~S/a.jpg", 10);
  File("AB~1.JPG/b.jpg", 20);
  File("Summer/c.jpg", 30);
  std::mutex mutex;
  std::set<std::string> listed;
  ScanProbe probe;
  probe.listing_opened = [&](NativeStringView folder) {
    const std::lock_guard<std::mutex> lock(mutex);
    listed.insert(FolderName(folder));
  };
  PassHooks hooks;
  hooks.probe = &probe;
  const PassReport report = Pass(hooks);
  EXPECT_EQ(Names(), std::set<std::string>({"CMXG54~S/", "AB~1.JPG/", "Summer [1P-30 B]/"}));
  EXPECT_EQ(FailuresOf(report), (test::Failures{{"CMXG54~S", SetVerdict::kShownUnderStandIn},
                                                {"AB~1.JPG", SetVerdict::kShownUnderStandIn}}));
  EXPECT_EQ(report.renamed, 1);
  EXPECT_EQ(listed, std::set<std::string>{"Summer"});
}

TEST_F(PassFixture, ReadsEachSetOnceAndWritesNothingPartial) {
  File("A/a.jpg", 1);
  File("A/sub/b.jpg", 2);
  File("A/\xE8\xA7\x86\xE9\xA2\x91/c.mp4", 3);  // 视频
  File("B/d.png", 4);
  File("C/e.gif", 5);
  File("C/deep/f.bin", 6);
  static const struct {
    const char* label;
    const char* failing_set;     // "" for none
    const char* failing_folder;  // from the base folder, '/' between names
    std::set<std::string> names_after;
  } kCases[] = {
      {"nothing fails", "", "", {"A [1P-1V 6 B]/", "B [1P-4 B]/", "C [1P-11 B]/"}},
      {"a set's own listing ends on an error", "B", "B", {"A [1P-1V 6 B]/", "B/", "C [1P-11 B]/"}},
      {"a listing inside a set ends on an error",
       "C",
       "C/deep",
       {"A [1P-1V 6 B]/", "B [1P-4 B]/", "C/"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    // Back to the names the sets started with.
    for (const std::string& name : Names()) {
      if (name.size() > 2)
        fs::rename(base_ / name.substr(0, name.size() - 1), base_ / name.substr(0, 1));
    }
    // The sets are read on several threads at once.
    std::mutex mutex;
    std::map<std::string, int> listings;  // folder → times listed
    ScanProbe probe;
    probe.listing_opened = [&](NativeStringView folder) {
      const std::lock_guard<std::mutex> lock(mutex);
      ++listings[FolderName(folder)];
    };
    probe.fail_listing = [&](NativeStringView folder, std::int64_t read) {
      return read == 2 && FolderName(folder) == c.failing_folder;
    };
    PassHooks hooks;
    hooks.probe = &probe;
    const PassReport report = Pass(hooks);
    EXPECT_EQ(Names(), c.names_after);
    if (std::string(c.failing_set).empty()) {
      EXPECT_TRUE(report.failures.empty());
    } else {
      EXPECT_EQ(FailuresOf(report),
                (test::Failures{{c.failing_set, SetVerdict::kContentUnreadable}}));
    }
    // Every folder of every set was listed exactly once.
    const std::map<std::string, int> once = {
        {"A", 1}, {"A/sub", 1}, {"A/\xE8\xA7\x86\xE9\xA2\x91", 1},
        {"B", 1}, {"C", 1},     {"C/deep", 1}};
    EXPECT_EQ(listings, once);
  }
}

// The user closes the window while a set of the first batch is read: no
// set of that batch is renamed, and the window is pumped meanwhile.
TEST_F(PassFixture, ClosingTheWindowDuringAWalkRenamesNothingOfItsBatch) {
  File("one/a.jpg", 1);
  File("one/sub/b.jpg", 1);
  File("two/a.jpg", 1);
  File("two/sub/b.jpg", 1);
  const std::vector<std::string> order = test::ListingOrder(base_);
  ASSERT_EQ(order.size(), 2u);
  const std::set<std::string> before = Names();
  std::stop_source close;
  std::atomic<bool> walking{false};
  std::atomic<int> pumped_while_walking{0};
  std::atomic<int> pumped_after_close{0};
  // Holds the first set's walk until the window has been pumped after the
  // close: the pass pumps by time, not per file.
  test::Gate walk;
  PassHooks hooks;
  hooks.stop = close.get_token();
  hooks.keep_alive = [&] {
    if (!walking) return;
    ++pumped_while_walking;
    if (close.stop_requested() && ++pumped_after_close == 1) walk.Open();
  };
  ScanProbe probe;
  probe.listing_opened = [&](NativeStringView folder) {
    if (FolderName(folder) != order[0] + "/sub") return;
    walking = true;
    EXPECT_TRUE(test::WaitFor([&] { return pumped_while_walking > 0; }));
    close.request_stop();
    EXPECT_TRUE(walk.Pass()) << "the window was not pumped during the walk";
  };
  hooks.probe = &probe;
  const PassReport report = Pass(hooks);
  EXPECT_EQ(report.ending, PassEnding::kStopped);
  EXPECT_EQ(report.visited, 0);
  EXPECT_EQ(report.renamed, 0);
  EXPECT_GE(pumped_after_close, 1) << "the window was pumped during the walk";
  EXPECT_EQ(Names(), before) << "no set of the batch being read is renamed";
}

// A listing that blocks until the test lets it go, as one of a share that
// dropped off. Owned by the probe's copy: the pass may return while a reader
// is still blocked in it.
struct BlockedListing {
  std::string folder;  // the one that blocks, as FolderName gives it
  test::Gate gate;
  std::atomic<bool> closed{false};
  std::atomic<bool> pass_returned{false};
  std::atomic<int> listed_after_return{0};
};

// The user closes the window while a set's listing never ends: the pass
// returns within its stop wait, without the blocked reader. The renames in
// flight at the close finish; nothing of the batch being read is renamed,
// and nothing after the close, then or once the listing ends.
TEST_F(PassFixture, ClosingDuringABlockedListingEndsThePassWithoutTheReader) {
  constexpr int kSets = static_cast<int>(kRenameBatch) + 3;
  for (int i = 0; i < kSets; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "S%03d", i);
    File(std::string(name) + "/p.jpg", 2);
    File(std::string(name) + "/sub/q.jpg", 2);
  }
  const std::vector<std::string> order = test::ListingOrder(base_);
  const auto listing = std::make_shared<BlockedListing>();
  // A set of a later batch: those before its batch may be renamed.
  constexpr std::size_t kBlocked = kRenameBatch + 1;
  const std::size_t renamable = test::RenamesBefore(kBlocked);
  listing->folder = order[kBlocked] + "/sub";
  ScanProbe probe;
  probe.listing_opened = [listing](NativeStringView folder) {
    if (listing->pass_returned) ++listing->listed_after_return;
    if (FolderName(folder) == listing->folder) listing->gate.Pass();
  };
  std::stop_source close;
  PassHooks hooks;
  hooks.probe = &probe;
  hooks.stop = close.get_token();
  hooks.stop_wait = std::chrono::milliseconds(300);
  // Closed once the pass waits and the set's reader is stuck.
  hooks.keep_alive = [&] {
    if (!listing->closed && listing->gate.inside() > 0) {
      listing->closed = true;
      close.request_stop();
    }
  };
  const PassReport report = Pass(hooks);
  listing->pass_returned = true;
  probe = {};  // the pass's copy is the last one
  EXPECT_EQ(listing->gate.inside(), 1) << "the pass waited for the blocked reader";
  EXPECT_TRUE(listing->closed);
  EXPECT_EQ(report.ending, PassEnding::kStopped);
  EXPECT_LE(report.renamed, static_cast<std::int32_t>(renamable));
  EXPECT_EQ(report.visited, report.renamed);
  // Each set has its old name or its whole tag, and only the sets of the
  // batches before the blocked one may have their tags.
  const std::set<std::string> after_close = Names();
  std::int32_t tagged = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const bool has_tag = after_close.count(order[i] + " [1P-4 B]/") != 0;
    EXPECT_TRUE(has_tag || after_close.count(order[i] + "/") != 0) << order[i];
    if (has_tag) {
      EXPECT_LT(i, renamable) << order[i];
    }
    tagged += has_tag ? 1 : 0;
  }
  EXPECT_EQ(tagged, report.renamed);
  listing->gate.Open();
  ASSERT_TRUE(test::WaitFor([&] { return listing.use_count() == 1; }))
      << "the reader left behind did not end once its listing did";
  EXPECT_EQ(Names(), after_close) << "renamed after the close";
  EXPECT_EQ(listing->listed_after_return, 0);
}

// A set is read a little before its rename. When its read failed and it is
// gone by the time of the rename, it went away while it was read: it is
// reported gone, not unreadable.
TEST_F(PassFixture, SetWhoseReadFailedIsReportedGoneWhenItIsGone) {
  static const struct {
    const char* label;
    const char* moved_to;  // nullptr: left where it is; "": removed
    SetVerdict reason;
  } kCases[] = {
      {"still there", nullptr, SetVerdict::kContentUnreadable},
      {"removed", "", SetVerdict::kSourceMissing},
      {"renamed", "Elsewhere", SetVerdict::kSourceMissing},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(base_);
    File("Summer/a.jpg", 1);
    File("Summer/b.jpg", 1);
    ScanProbe probe;
    probe.fail_listing = [](NativeStringView, std::int64_t read) { return read == 2; };
    ScanOptions options;
    options.probe = &probe;
    DirEntries entries(test::PathOf(base_));
    const DirEntry summer = *entries.begin();
    const SetPlan plan =
        PlanFromScan(test::PathOf(base_), summer, ScanSet(test::PathOf(base_ / "Summer"), options));
    ASSERT_EQ(plan.kept_because, SetVerdict::kContentUnreadable);
    if (c.moved_to != nullptr && *c.moved_to == '\0') fs::remove_all(base_ / "Summer");
    if (c.moved_to != nullptr && *c.moved_to != '\0')
      fs::rename(base_ / "Summer", base_ / c.moved_to);
    EXPECT_EQ(KeptVerdict(test::PathOf(base_), plan), c.reason);
    EXPECT_EQ(Names().size(), c.moved_to != nullptr && *c.moved_to == '\0' ? 0u : 1u);
  }
}

TEST_F(PassFixture, FolderRemovedDuringThePassIsReportedNotRecreated) {
  Folder("first");
  Folder("second");
  Folder("third");
  PassHooks hooks;
  hooks.renames_at_once = 1;  // the others wait while the first is renamed
  // Another program removes every folder not yet visited after the first
  // visit. Windows (and Wine) refuse to remove a folder while it is being
  // listed, and the readers may be reading one ahead: that program tries
  // until the folder is free.
  hooks.on_progress = [&](std::int32_t done, std::int32_t) {
    if (done != 1) return;
    std::vector<fs::path> untagged;
    for (const auto& entry : fs::directory_iterator(base_)) {
      if (Utf8Of(entry.path().filename()).find('[') == std::string::npos) {
        untagged.push_back(entry.path());
      }
    }
    for (const fs::path& folder : untagged) {
      EXPECT_TRUE(test::WaitFor([&] {
        std::error_code error;
        fs::remove_all(folder, error);
        return !error;
      })) << Utf8Of(folder);
    }
  };
  const PassReport report = Pass(hooks);
  EXPECT_EQ(Names().size(), 1u);
  EXPECT_EQ(report.visited, 3);
  ASSERT_EQ(report.failures.size(), 2u);
  for (const FolderFailure& failure : report.failures) {
    EXPECT_EQ(failure.reason, SetVerdict::kSourceMissing);
  }
}

// The rename takes the set's kind and the new name's absence from the
// pass's listing. What changes on the disk after the listing, made here
// right before the rename (the rename's seam), is refused as before: by
// the rename itself, or, on a volume that cannot refuse to replace (as
// sshfs; simulated), by its one look at the new name. Nothing is replaced,
// and a file or a link that took a set's name is not renamed in its place.
TEST_F(PassFixture, WhatChangedSinceTheListingIsRefusedByTheRename) {
  enum class Change {
    kFolderUnderNewName,
    kFileUnderNewName,
    kSetRemoved,
    kSetNowAFile,
    kSetNowALink
  };
  static const struct {
    const char* label;
    Change change;
    SetVerdict verdict;
    std::set<std::string> names_after;  // besides the other set, renamed
  } kCases[] = {
      {"an empty folder made under the new name",
       Change::kFolderUnderNewName,
       SetVerdict::kTargetExists,
       {"S/", "S [1P-5 B]/"}},
      {"a file made under the new name",
       Change::kFileUnderNewName,
       SetVerdict::kTargetExists,
       {"S/", "S [1P-5 B]"}},
      {"the set removed", Change::kSetRemoved, SetVerdict::kSourceMissing, {}},
      {"the set replaced by a file", Change::kSetNowAFile, SetVerdict::kSourceMissing, {"S"}},
      {"the set replaced by a link to it",
       Change::kSetNowALink,
       SetVerdict::kSourceMissing,
       {"S", "S moved/"}},
  };
  for (const bool without_no_replace : {false, true}) {
    for (const auto& c : kCases) {
      const std::string label = std::string(c.label) +
                                (without_no_replace ? ", the volume cannot refuse to replace" : "");
      SCOPED_TRACE(label);
      fs::remove_all(base_);
      fs::create_directories(base_);
      File("S/a.jpg", 5);
      File("T/b.jpg", 5);
      bool changed = false;
      testing::AssertionResult made = testing::AssertionSuccess();
      SetRenameObserver([&](NativeStringView from, NativeStringView) {
        if (changed || NativeString(from) != test::NameOf("S")) return;
        changed = true;
        const fs::path set = base_ / "S";
        switch (c.change) {
          case Change::kFolderUnderNewName:
            fs::create_directory(base_ / "S [1P-5 B]");
            break;
          case Change::kFileUnderNewName:
            std::ofstream(base_ / "S [1P-5 B]", std::ios::binary).put('x');
            break;
          case Change::kSetRemoved:
            fs::remove_all(set);
            break;
          case Change::kSetNowAFile:
            fs::remove_all(set);
            std::ofstream(set, std::ios::binary).put('x');
            break;
          case Change::kSetNowALink:
            fs::rename(set, base_ / "S moved");
            made = test::MakeLink(base_ / "S moved", set, test::LinkTo::kFolder);
            break;
        }
      });
      SimulateRenameWithoutNoReplace(without_no_replace);
      const PassReport report = Pass();
      SimulateRenameWithoutNoReplace(false);
      SetRenameObserver(nullptr);
      ASSERT_TRUE(changed);
      if (!made) {
        test::SkipRow(label, "no link to a folder here: " + std::string(made.message()));
        continue;
      }
      std::set<std::string> expected = c.names_after;
      expected.insert("T [1P-5 B]/");
      EXPECT_EQ(Names(), expected);
      EXPECT_EQ(FailuresOf(report), (test::Failures{{"S", c.verdict}}));
      EXPECT_EQ(report.renamed, 1);
      // What took the name, or the set's place, is as it was made.
      if (c.change == Change::kFolderUnderNewName) {
        EXPECT_TRUE(fs::is_empty(base_ / "S [1P-5 B]"));
      }
      if (c.change == Change::kFileUnderNewName) {
        EXPECT_EQ(fs::file_size(base_ / "S [1P-5 B]"), 1u);
      }
      if (c.change == Change::kFolderUnderNewName || c.change == Change::kFileUnderNewName) {
        EXPECT_EQ(fs::file_size(base_ / "S" / "a.jpg"), 5u);
      }
      if (c.change == Change::kSetNowALink) {
        EXPECT_TRUE(fs::is_symlink(base_ / "S"));
        EXPECT_EQ(fs::file_size(base_ / "S moved" / "a.jpg"), 5u);
      }
    }
  }
}

// On a share every Win32 call is a round trip at least. A set the pass
// renames costs MoveFileExW and one look at its old name (and one at its
// new name where MoveFileExW would replace an empty folder: a Wine found
// so by the rename's probe); a change of letter case alone, one listing
// more to see whether it held; a set up to date, nothing beyond the pass's
// listing. Counted through the call seam.
TEST_F(PassFixture, ARenameMakesMoveFileExAndOneLook) {
  if (!test::IsWindowsBuild()) {
    GTEST_SKIP() << "counts Win32 calls through their seam; on Linux the rename's looks are "
                    "counted on the share (bench/run share)";
  }
  static const struct {
    const char* label;
    std::vector<std::string> files;  // 5 bytes each
    std::set<std::string> names_after;
    int moves, looks, listings;
    bool new_name_looked_at;  // where the rename must look at it too
  } kCases[] = {
      {"a set to tag beside one up to date",
       {"S/a.jpg", "U [1P-5 B]/b.jpg"},
       {"S [1P-5 B]/", "U [1P-5 B]/"},
       1,
       1,
       0,
       true},
      {"only a set up to date", {"U [1P-5 B]/b.jpg"}, {"U [1P-5 B]/"}, 0, 0, 0, false},
      // The folder itself holds the new name: no look at it anywhere.
      {"a tag whose letter case changes", {"C [1p-5 b]/c.jpg"}, {"C [1P-5 B]/"}, 1, 1, 1, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(base_);
    fs::create_directories(base_);
    for (const std::string& file : c.files) File(file, 5);
    const Library library = TheLibrary();
    CountCalls(true);
    const PassReport report = RunTaggingPass(library, {});
    CountCalls(false);
    const int moves = CallsCounted(FaultyCall::kMoveFileEx);
    const int looks = CallsCounted(FaultyCall::kGetFileAttributes);
    const int opens = CallsCounted(FaultyCall::kCreateFile);
    const int listings = CallsCounted(FaultyCall::kFindFirstFile);
    EXPECT_EQ(moves, c.moves);
    EXPECT_EQ(opens, 0);
    const int extra = c.new_name_looked_at && RenameLooksAtNewNameFirst() ? 1 : 0;
    EXPECT_EQ(looks, c.looks + extra);
    EXPECT_EQ(listings, c.listings);
    if (c.listings == 0) {
      EXPECT_EQ(Names(), c.names_after);
      EXPECT_TRUE(report.failures.empty());
      continue;
    }
    test::ExpectOnRealWindows(
        "a tag that changes letter case alone is given",
        "Wine answers success for a rename that changes only letter case, and keeps the old "
        "spelling; the rename's one listing afterwards tells so",
        [&] {
          EXPECT_EQ(Names(), c.names_after);
          EXPECT_TRUE(report.failures.empty());
        },
        [&] {
          EXPECT_EQ(FailuresOf(report),
                    (test::Failures{{"C [1p-5 b]", SetVerdict::kCaseUnchanged}}));
        });
  }
}

TEST_F(PassFixture, UnreadableFolderKeepsItsNameInsteadOfAFalseZeroSize) {
  File("locked/a.jpg", 100);
  File("open/a.jpg", 100);
  if (auto given = test::GiveToUnprivilegedUser(root()); !given) {
    GTEST_SKIP() << "cannot hand the folders to an unprivileged user: " << given.message();
  }
  if (auto locked = test::LockFolder(base_ / "locked"); !locked) {
    GTEST_SKIP() << "cannot take a folder's rights away here: " << locked.message();
  }
  // The pass in a child without root's rights, which root's would ignore:
  // the folders it left alone, and why.
  std::string failures;
  const auto ran = test::RunUnprivileged(
      [&] {
        std::string text;
        for (const auto& [name, reason] : FailuresOf(Pass())) {
          text += name + ":" + std::to_string(static_cast<int>(reason)) + ";";
        }
        return text;
      },
      &failures);
  test::UnlockFolder(base_ / "locked");
  if (!ran) GTEST_SKIP() << "cannot run the pass without root's rights here: " << ran.message();
  EXPECT_EQ(Names(), std::set<std::string>({"locked/", "open [1P-100 B]/"}));
  EXPECT_EQ(failures,
            "locked:" + std::to_string(static_cast<int>(SetVerdict::kFolderUnreadable)) + ";");
}

TEST_F(PassFixture, ListsSetsAsFileManagersDoWhateverTheDiskOrder) {
  // Made in an order of their own; each disk keeps another.
  const char* const kMade[] = {"set 2", "Banana", "Set 10", "apple", "B", "Set 1", "b", "10", "9"};
  for (const char* name : kMade) Folder(name);
  File("1.jpg", 1);  // a file: no set, not listed
  const PassOpening opening = OpenPass(TheLibrary(), SystemFolders{});
  ASSERT_EQ(opening.outcome, PassOpening::Outcome::kReady);
  std::vector<std::string> listed;
  for (const ListedFolder& folder : opening.folders) {
    listed.push_back(Utf8Of(fs::path(folder.entry.native_name)));
  }
  // On a Windows volume "B" and "b" are one name: only one of them is made.
  std::vector<std::string> expected = {"9",      "10",    "apple", "B",     "b",
                                       "Banana", "Set 1", "set 2", "Set 10"};
  if (fs::equivalent(base_ / "b", base_ / "B")) {
    expected.erase(std::find(expected.begin(), expected.end(), "b"));
  }
  EXPECT_EQ(listed, expected);
}

TEST_F(PassFixture, EmptyBaseFolderEndsWithDone) {
  File("only-a-file.jpg", 1);
  const PassReport report = Pass();
  EXPECT_EQ(report.visited, 0);
  EXPECT_TRUE(report.failures.empty());
  EXPECT_NE(report.ending, PassEnding::kBaseUnreadable);
  EXPECT_EQ(Names(), std::set<std::string>({"only-a-file.jpg"}));
}

TEST_F(PassFixture, BaseFolderBeyondCodePage936Works) {
  // "Jörg 图库": code page 936 has no ö, and once the whole pass refused it.
  const std::string odd_name = "J\xC3\xB6rg \xE5\x9B\xBE\xE5\xBA\x93";
  ASSERT_FALSE(Utf16ToCp936(Utf8Path(odd_name).u16string(), Conversion::kExact).has_value());
  UseBase(root() / Utf8Path(odd_name));
  File("Summer/a.jpg", 10);
  File("\xE4\xB8\x93\xE8\xBE\x91/b.png", 20);  // 专辑
  const PassReport report = Pass();
  EXPECT_NE(report.ending, PassEnding::kBaseUnreadable);
  EXPECT_TRUE(report.failures.empty());
  EXPECT_EQ(Names(),
            std::set<std::string>({"Summer [1P-10 B]/", "\xE4\xB8\x93\xE8\xBE\x91 [1P-20 B]/"}));
}

TEST_F(PassFixture, BaseFolderThatCannotBeListedTagsNothing) {
  // Gone between the moment it was chosen and the click.
  Folder("gone");
  const Library gone = Library::Open(test::PathOf(base_ / "gone")).value();
  fs::remove_all(base_ / "gone");
  const PassReport report = RunTaggingPass(gone, {});
  EXPECT_EQ(report.ending, PassEnding::kBaseUnreadable);
  EXPECT_EQ(report.visited, 0);
}

}  // namespace
}  // namespace fenmarrow
