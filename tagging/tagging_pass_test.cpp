#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tagging/folder_rename.h"
#include "tagging/folder_rename_seam.h"
#include "tagging/tagging_pass.h"
#include "test_support/files.h"
#include "test_support/known_difference.h"
#include "text/codepage.h"

namespace fenmarrow {
namespace {

namespace fs = std::filesystem;

FilePath NativeOf(const fs::path& path);

using test::Utf8Of;
using test::Utf8Path;

// A base folder of picture sets in a fresh temporary folder, removed
// afterwards. The pass is given the folder; the current directory is never
// looked at.
class Library : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Its own folder per run, so that two runs at once cannot meet.
    root_ = fs::temp_directory_path() / Utf8Path(std::string("fenmarrow-pass-") + info->name() +
                                                 "-" + std::to_string(std::random_device()()));
    fs::remove_all(root_);
    base_ = root_ / "base";
    fs::create_directories(base_);
  }
  void TearDown() override {
    SimulateRenameWithoutNoReplace(false);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // Makes base/relative (UTF-8) with `size` bytes, and its folders.
  void File(const std::string& relative, std::uintmax_t size) {
    test::MakeSizedFile(base_ / Utf8Path(relative), size);
  }
  void Folder(const std::string& relative) { fs::create_directories(base_ / Utf8Path(relative)); }

  // The names in the base folder, in UTF-8; folders end with "/".
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(base_)) {
      names.insert(Utf8Of(entry.path().filename()) + (entry.is_directory() ? "/" : ""));
    }
    return names;
  }

  // The entries of the base folder in the order the platform lists them,
  // which is the order the pass visits its sets in.
  std::vector<std::string> ListingOrder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(base_))
      names.push_back(Utf8Of(entry.path().filename()));
    return names;
  }

  // Runs one pass over the base folder.
  PassReport Pass(const PassHooks& hooks = {}) { return RunTaggingPass(NativeOf(base_), hooks); }

  fs::path root_, base_;
};

FilePath NativeOf(const fs::path& path) { return FilePath::FromUtf16(path.u16string()).value(); }

// A dot name hides a folder on Linux. On Windows only the hidden attribute
// does (Wine sets it on dot names, Windows does not); faults/ covers that.
constexpr bool kDotNamesHide = FilePath::kSeparator == '/';
// A folder the probe names, in UTF-8 with '/' between names.
std::string FolderName(NativeStringView folder) {
  const std::u8string text = fs::path(NativeString(folder)).generic_u8string();
  return std::string(text.begin(), text.end());
}

// Waits until `done` holds, for at most 10 s.
template <typename Condition>
bool WaitFor(Condition done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The names of the folders that kept their names, in UTF-8, with why.
std::multiset<std::pair<std::string, RenameResult>> FailuresOf(const PassReport& report) {
  std::multiset<std::pair<std::string, RenameResult>> failures;
  for (const FolderFailure& failure : report.failures) {
    failures.emplace(Utf8Of(fs::path(failure.name)), failure.reason);
  }
  return failures;
}

TEST_F(Library, TagsEverySubfolderAndRefreshesOnTheNextPass) {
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
  EXPECT_FALSE(first.stopped);
  EXPECT_FALSE(first.base_unreadable);
  EXPECT_FALSE(first.base_listing_incomplete);
  EXPECT_EQ(first.base_refused, BaseRefusal::kNone);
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

TEST_F(Library, NeverReplacesAnEntryAndSaysWhichFoldersKeptTheirNames) {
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
    EXPECT_EQ(failure.reason, RenameResult::kTargetExists);
  }
  EXPECT_EQ(FailuresOf(report).count({"A", RenameResult::kTargetExists}), 1u);
}

TEST_F(Library, TagsNamesBeyondCodePage936AsTheyAre) {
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

TEST_F(Library, ReadsEachSetOnceAndWritesNothingPartial) {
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
      EXPECT_EQ(FailuresOf(report), (std::multiset<std::pair<std::string, RenameResult>>{
                                        {c.failing_set, RenameResult::kContentUnreadable}}));
    }
    // Every folder of every set was listed exactly once.
    const std::map<std::string, int> once = {
        {"A", 1}, {"A/sub", 1}, {"A/\xE8\xA7\x86\xE9\xA2\x91", 1},
        {"B", 1}, {"C", 1},     {"C/deep", 1}};
    EXPECT_EQ(listings, once);
  }
}

TEST_F(Library, ClosingTheWindowDuringAWalkLeavesThatSetAlone) {
  File("one/a.jpg", 1);
  File("one/sub/b.jpg", 1);
  File("two/a.jpg", 1);
  File("two/sub/b.jpg", 1);
  const std::vector<std::string> order = ListingOrder();
  ASSERT_EQ(order.size(), 2u);
  // Written by the window's thread, read by the readers.
  std::atomic<std::int32_t> visiting{-1};
  std::atomic<int> waits_for_second{0};  // pumps while the second set is awaited
  std::atomic<bool> closed{false};
  bool right_after_progress = false;
  int pumped_after_close = 0;
  PassHooks hooks;
  hooks.on_progress = [&](std::int32_t done, std::int32_t) {
    visiting = done;
    right_after_progress = true;
  };
  hooks.keep_alive = [&] {
    if (!right_after_progress && visiting == 1) {
      ++waits_for_second;
      if (closed) ++pumped_after_close;
    }
    right_after_progress = false;
  };
  hooks.stop_requested = [&] { return closed.load(); };
  ScanProbe probe;
  probe.listing_opened = [&](NativeStringView folder) {
    // The user closes the window while the second set is read, once the
    // first one is renamed and the window waits for the second. The window
    // is pumped by time, not per file: let the interval pass.
    if (FolderName(folder) != order[1] + "/sub") return;
    EXPECT_TRUE(WaitFor([&] { return waits_for_second > 0; }));
    closed = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  };
  hooks.probe = &probe;
  const PassReport report = Pass(hooks);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(report.stopped);
  EXPECT_EQ(report.visited, 1);
  EXPECT_GE(pumped_after_close, 1) << "the window was pumped during the walk";
  EXPECT_EQ(Names(), (std::set<std::string>{order[0] + " [1P-2 B]/", order[1] + "/"}))
      << "the set being read keeps its name";
}

// A listing that blocks until the test lets it go, as one of a share that
// dropped off. Owned by the probe's copy: the pass may return while a reader
// is still blocked in it.
struct BlockedListing {
  std::mutex mutex;
  std::condition_variable changed;
  std::string folder;  // the one that blocks, as FolderName gives it
  bool blocked = false;
  bool released = false;
  // Listings opened once the pass has returned. Between the close and the
  // pass noticing it, readers may still take the next folders: that is
  // reading, not renaming, and ends with the pass.
  int listed_after_pass = 0;
  bool pass_over = false;
};

// The user closes the window while the pass waits for a set whose listing
// never ends: the pass returns within its stop wait, without the blocked
// reader, and nothing is renamed after the close, then or once the listing
// ends.
TEST_F(Library, ClosingDuringABlockedListingEndsThePassWithoutTheReader) {
  for (const char* set : {"A", "B", "C", "D", "E"}) {
    File(std::string(set) + "/p.jpg", 2);
    File(std::string(set) + "/sub/q.jpg", 2);
  }
  const std::vector<std::string> order = ListingOrder();
  const auto listing = std::make_shared<BlockedListing>();
  listing->folder = order[2] + "/sub";
  ScanProbe probe;
  probe.listing_opened = [listing](NativeStringView folder) {
    std::unique_lock<std::mutex> lock(listing->mutex);
    if (listing->pass_over) ++listing->listed_after_pass;
    if (FolderName(folder) != listing->folder) return;
    listing->blocked = true;
    listing->changed.notify_all();
    listing->changed.wait(lock, [&] { return listing->released; });
  };
  PassHooks hooks;
  hooks.probe = &probe;
  hooks.stop_wait = std::chrono::milliseconds(300);
  std::atomic<bool> closed{false};
  std::int32_t visiting = 0;
  hooks.on_progress = [&](std::int32_t done, std::int32_t) { visiting = done; };
  hooks.stop_requested = [&] {
    if (!closed && visiting == 2) {
      const std::lock_guard<std::mutex> lock(listing->mutex);
      // Closed once the third set is awaited and its reader is stuck.
      closed = listing->blocked;
    }
    return closed.load();
  };
  std::int32_t renamed_before_close = -1;
  hooks.on_set_done = [&](const SetPlan&, RenameResult) {
    if (closed) renamed_before_close = -2;  // a set done after the close
  };
  const auto start = std::chrono::steady_clock::now();
  const PassReport report = Pass(hooks);
  {
    const std::lock_guard<std::mutex> lock(listing->mutex);
    listing->pass_over = true;
  }
  probe = {};  // the pass's copy is the last one
  // Generous: a hang, not a speed, is what this looks for.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(closed);
  EXPECT_TRUE(report.stopped);
  EXPECT_EQ(report.visited, 2);
  EXPECT_NE(renamed_before_close, -2) << "a set was handled after the close";
  const std::set<std::string> after_close = {order[0] + " [1P-4 B]/", order[1] + " [1P-4 B]/",
                                             order[2] + "/", order[3] + "/", order[4] + "/"};
  EXPECT_EQ(Names(), after_close);
  {
    const std::lock_guard<std::mutex> lock(listing->mutex);
    listing->released = true;
  }
  listing->changed.notify_all();
  ASSERT_TRUE(WaitFor([&] { return listing.use_count() == 1; }))
      << "the reader left behind did not end once its listing did";
  EXPECT_EQ(Names(), after_close) << "renamed after the close";
  EXPECT_EQ(listing->listed_after_pass, 0) << "the reader left behind went on listing";
}

// A set is read a little before its rename. When its read failed and it is
// gone by the time of the rename, it went away while it was read: it is
// reported gone, not unreadable.
TEST_F(Library, SetWhoseReadFailedIsReportedGoneWhenItIsGone) {
  static const struct {
    const char* label;
    const char* moved_to;  // nullptr: left where it is; "": removed
    RenameResult reason;
  } kCases[] = {
      {"still there", nullptr, RenameResult::kContentUnreadable},
      {"removed", "", RenameResult::kSourceMissing},
      {"renamed", "Elsewhere", RenameResult::kSourceMissing},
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
    DirEntries entries(NativeOf(base_));
    const DirEntry summer = *entries.begin();
    const SetPlan plan = PlanSet(NativeOf(base_), summer, options);
    ASSERT_EQ(plan.verdict, RenameResult::kContentUnreadable);
    if (c.moved_to != nullptr && *c.moved_to == '\0') fs::remove_all(base_ / "Summer");
    if (c.moved_to != nullptr && *c.moved_to != '\0')
      fs::rename(base_ / "Summer", base_ / c.moved_to);
    EXPECT_EQ(ApplyPlan(NativeOf(base_), plan), c.reason);
    EXPECT_EQ(Names().size(), c.moved_to != nullptr && *c.moved_to == '\0' ? 0u : 1u);
  }
}

TEST_F(Library, FolderRemovedDuringThePassIsReportedNotRecreated) {
  Folder("first");
  Folder("second");
  Folder("third");
  PassHooks hooks;
  // Another program removes every folder not yet visited after the first
  // visit.
  std::set<std::string> seen;
  hooks.on_progress = [&](std::int32_t done, std::int32_t) {
    if (done != 1) return;
    for (const auto& entry : fs::directory_iterator(base_)) {
      const std::string name = Utf8Of(entry.path().filename());
      if (name.find('[') == std::string::npos) fs::remove_all(entry.path());
    }
  };
  const PassReport report = Pass(hooks);
  EXPECT_EQ(Names().size(), 1u);
  EXPECT_EQ(report.visited, 3);
  ASSERT_EQ(report.failures.size(), 2u);
  for (const FolderFailure& failure : report.failures) {
    EXPECT_EQ(failure.reason, RenameResult::kSourceMissing);
  }
}

// Names in `folder`, UTF-8; folders end with "/".
std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(Utf8Of(entry.path().filename()) + (entry.is_directory() ? "/" : ""));
  }
  return names;
}

// An ASCII name as it is on disk.
NativeString AsciiName(std::string_view name) { return NativeString(name.begin(), name.end()); }

// Both ways of renaming: where the file system refuses to replace by itself,
// and where only the check made first stands between the set and what holds
// its new name.
TEST_F(Library, RenameNeverReplacesWhatHoldsTheNewName) {
  static const struct {
    const char* label;
    bool without_no_replace;
    const char* taken_by;  // "folder" (empty), "file", or nullptr: the name is free
    RenameResult result;
    std::set<std::string> names_after;
  } kCases[] = {
      {"empty folder", false, "folder", RenameResult::kTargetExists, {"S/", "S [1P-5 B]/"}},
      {"file", false, "file", RenameResult::kTargetExists, {"S/", "S [1P-5 B]"}},
      {"free", false, nullptr, RenameResult::kRenamed, {"S [1P-5 B]/"}},
      {"empty folder, check first",
       true,
       "folder",
       RenameResult::kTargetExists,
       {"S/", "S [1P-5 B]/"}},
      {"file, check first", true, "file", RenameResult::kTargetExists, {"S/", "S [1P-5 B]"}},
      {"free, check first", true, nullptr, RenameResult::kRenamed, {"S [1P-5 B]/"}},
  };
  int row = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    const std::string folder = "row" + std::to_string(++row);
    File(folder + "/S/a.jpg", 5);
    if (c.taken_by != nullptr && std::string(c.taken_by) == "folder")
      Folder(folder + "/S [1P-5 B]");
    if (c.taken_by != nullptr && std::string(c.taken_by) == "file") File(folder + "/S [1P-5 B]", 3);
    SimulateRenameWithoutNoReplace(c.without_no_replace);
    const RenameResult result =
        RenameFolder(NativeOf(base_ / folder), AsciiName("S"), AsciiName("S [1P-5 B]"));
    SimulateRenameWithoutNoReplace(false);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(NamesIn(base_ / folder), c.names_after);
    // The set's picture went wherever the set went; the empty folder or
    // the file that held the name is still what it was.
    const std::string set = c.result == RenameResult::kRenamed ? "/S [1P-5 B]" : "/S";
    EXPECT_EQ(fs::file_size(base_ / folder / Utf8Path(set.substr(1)) / "a.jpg"), 5u);
    if (c.taken_by != nullptr && std::string(c.taken_by) == "folder") {
      EXPECT_TRUE(fs::is_empty(base_ / folder / "S [1P-5 B]"));
    }
    if (c.taken_by != nullptr && std::string(c.taken_by) == "file") {
      EXPECT_EQ(fs::file_size(base_ / folder / "S [1P-5 B]"), 3u);
    }
  }
}

TEST_F(Library, RenameThatOnlyChangesLetterCase) {
  // The volume decides: on a case-insensitive one "summer" and "SUMMER" are
  // one folder, so a twin cannot exist beside it.
  Folder("probe");
  const bool ignores_case = fs::exists(base_ / "PROBE");
  fs::remove(base_ / "probe");
  static const struct {
    const char* label;
    std::vector<std::string> folders;
    RenameResult result;
    std::set<std::string> names_after;
    bool needs_case_sensitive_volume;
  } kCases[] = {
      {"alone", {"summer"}, RenameResult::kRenamed, {"SUMMER/"}, false},
      {"beside a twin that differs in case",
       {"summer", "SUMMER"},
       RenameResult::kTargetExists,
       {"summer/", "SUMMER/"},
       true},
  };
  int row = 0;
  for (const bool without_no_replace : {false, true}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(c.label) + (without_no_replace ? ", check first" : ""));
      if (c.needs_case_sensitive_volume && ignores_case) continue;  // cannot be made here
      const std::string folder = "row" + std::to_string(++row);
      for (const std::string& name : c.folders) File(folder + "/" + name + "/" + name + ".jpg", 7);
      SimulateRenameWithoutNoReplace(without_no_replace);
      const RenameResult result =
          RenameFolder(NativeOf(base_ / folder), AsciiName("summer"), AsciiName("SUMMER"));
      SimulateRenameWithoutNoReplace(false);
      EXPECT_EQ(result, c.result);
      test::ExpectOnRealWindows(
          "a folder renamed to its own name in capitals shows the new name",
          "Wine answers success for a rename that changes only letter case, and keeps the old "
          "spelling",
          [&] { EXPECT_EQ(NamesIn(base_ / folder), c.names_after); },
          [&] { EXPECT_EQ(NamesIn(base_ / folder), std::set<std::string>{"summer/"}); });
      // Each folder kept its own picture: nothing merged (where case is
      // ignored, either spelling finds it).
      for (const std::string& name : c.folders) {
        const fs::path kept =
            base_ / folder / (c.result == RenameResult::kRenamed ? "SUMMER" : name);
        EXPECT_TRUE(fs::exists(kept / (name + ".jpg"))) << kept;
      }
    }
  }
}

TEST_F(Library, UnreadableFolderKeepsItsNameInsteadOfAFalseZeroSize) {
  File("locked/a.jpg", 100);
  File("open/a.jpg", 100);
  fs::permissions(base_ / "locked", fs::perms::none);
  std::error_code probe;
  const bool readable_anyway =
      fs::directory_iterator(base_ / "locked", probe) != fs::directory_iterator();
  if (readable_anyway) {
    fs::permissions(base_ / "locked", fs::perms::owner_all);
    GTEST_SKIP() << "this user reads every folder (root, or a platform without such rights)";
  }
  const PassReport report = Pass();
  fs::permissions(base_ / "locked", fs::perms::owner_all);
  EXPECT_EQ(Names(), std::set<std::string>({"locked/", "open [1P-100 B]/"}));
  ASSERT_EQ(report.failures.size(), 1u);
  EXPECT_EQ(report.failures[0].reason, RenameResult::kFolderUnreadable);
}

TEST_F(Library, StopsAfterTheVisitInProgressWhenTheWindowCloses) {
  Folder("one");
  Folder("two");
  Folder("three");
  PassHooks hooks;
  int progress_calls = 0;
  hooks.on_progress = [&](std::int32_t, std::int32_t total) {
    EXPECT_EQ(total, 3);
    ++progress_calls;
  };
  hooks.stop_requested = [&] { return progress_calls >= 2; };
  const PassReport report = Pass(hooks);
  EXPECT_TRUE(report.stopped);
  EXPECT_EQ(report.visited, 1);
  EXPECT_EQ(report.renamed, 1);
}

TEST_F(Library, EmptyBaseFolderEndsWithDone) {
  File("only-a-file.jpg", 1);
  const PassReport report = Pass();
  EXPECT_EQ(report.visited, 0);
  EXPECT_TRUE(report.failures.empty());
  EXPECT_FALSE(report.base_unreadable);
  EXPECT_EQ(Names(), std::set<std::string>({"only-a-file.jpg"}));
}

TEST_F(Library, BaseFolderBeyondCodePage936Works) {
  // "Jörg 图库": code page 936 has no ö, and once the whole pass refused it.
  const std::string odd_name = "J\xC3\xB6rg \xE5\x9B\xBE\xE5\xBA\x93";
  ASSERT_FALSE(Utf16ToCp936(Utf8Path(odd_name).u16string(), Conversion::kExact).has_value());
  base_ = root_ / Utf8Path(odd_name);
  File("Summer/a.jpg", 10);
  File("\xE4\xB8\x93\xE8\xBE\x91/b.png", 20);  // 专辑
  const PassReport report = Pass();
  EXPECT_FALSE(report.base_unreadable);
  EXPECT_TRUE(report.failures.empty());
  EXPECT_EQ(Names(),
            std::set<std::string>({"Summer [1P-10 B]/", "\xE4\xB8\x93\xE8\xBE\x91 [1P-20 B]/"}));
}

TEST_F(Library, BaseFolderThatCannotBeListedTagsNothing) {
  const PassReport report = RunTaggingPass(NativeOf(root_ / "missing"), {});
  EXPECT_TRUE(report.base_unreadable);
  EXPECT_EQ(report.visited, 0);
}

// The facts of a made-up machine, in its own path rules.
SystemFolders WindowsFacts() {
  SystemFolders facts;
  facts.rules = PathRules::kWindows;
  facts.kept = {u"C:\\Users\\Ann",
                u"C:\\Users\\Ann\\Pictures",
                u"D:\\Redirected\\Documents",
                u"C:\\Windows",
                u"C:\\Users",
                u"C:\\Users\\Ann\\AppData\\Local"};
  facts.refused = {{u"C:\\Windows", BaseRefusal::kSystemFolder, true},
                   {u"C:\\Program Files", BaseRefusal::kSystemFolder, true},
                   {u"C:\\Users\\Ann\\AppData\\Local", BaseRefusal::kSystemFolder, true},
                   {u"C:\\Users\\Ann\\AppData\\Local\\Temp\\", BaseRefusal::kSystemFolder},
                   {u"C:\\Users", BaseRefusal::kSystemFolder},
                   {u"C:\\Users\\Ann", BaseRefusal::kUserHome},
                   {u"C:\\", BaseRefusal::kSystemRoot}};
  facts.allowed_trees = {u"C:\\Users\\Ann\\AppData\\Local\\Temp\\"};
  return facts;
}

SystemFolders PosixFacts() {
  SystemFolders facts;
  facts.rules = PathRules::kPosix;
  facts.kept = {u"/home/ann", u"/home/ann/Bilder"};
  facts.volume_roots = {u"/", u"/media/ann/CARD", u"/mnt/my card/"};
  facts.refused = {
      {u"/usr", BaseRefusal::kSystemFolder, true}, {u"/var", BaseRefusal::kSystemFolder, true},
      {u"/var/tmp", BaseRefusal::kSystemFolder},   {u"/home", BaseRefusal::kSystemFolder},
      {u"/home/ann", BaseRefusal::kUserHome},      {u"/", BaseRefusal::kSystemRoot}};
  facts.allowed_trees = {u"/var/tmp", u"/var/home"};
  return facts;
}

TEST(SystemFolders, RefusesTheSystemsOwnBaseFolders) {
  static const struct {
    bool windows;
    std::u16string_view base;
    BaseRefusal expected;
  } kCases[] = {
      {true, u"C:\\Windows", BaseRefusal::kSystemFolder},
      {true, u"c:\\windows\\", BaseRefusal::kSystemFolder},
      {true, u"\\\\?\\C:\\WINDOWS", BaseRefusal::kSystemFolder},
      {true, u"C:/Program Files", BaseRefusal::kSystemFolder},
      {true, u"C:\\\\Users", BaseRefusal::kSystemFolder},
      {true, u"C:\\users\\ann", BaseRefusal::kUserHome},
      {true, u"C:\\", BaseRefusal::kSystemRoot},
      {true, u"c:", BaseRefusal::kNone},    // the drive's current folder, not its root
      {true, u"E:\\", BaseRefusal::kNone},  // a picture disk
      {true, u"C:\\Users\\Ann\\Pictures", BaseRefusal::kNone},
      {true, u"C:\\Windows2", BaseRefusal::kNone},
      {true, u"C:\\Users\\Anna", BaseRefusal::kNone},
      {true, u"", BaseRefusal::kNone},
      {false, u"/", BaseRefusal::kSystemRoot},
      {false, u"//", BaseRefusal::kSystemRoot},
      {false, u"/usr/", BaseRefusal::kSystemFolder},
      {false, u"/home/ann", BaseRefusal::kUserHome},
      {false, u"/home//ann/", BaseRefusal::kUserHome},
      {false, u"/home/Ann", BaseRefusal::kNone},  // Linux names keep their case
      {false, u"/home/ann/Bilder", BaseRefusal::kNone},
      // Below the system's trees, but not below the users' places in them.
      {true, u"C:\\Windows\\System32", BaseRefusal::kInsideSystemFolder},
      {true, u"c:\\program files\\SomeApp\\", BaseRefusal::kInsideSystemFolder},
      {true, u"C:\\Users\\Ann\\AppData\\Local\\SomeApp", BaseRefusal::kInsideSystemFolder},
      {true, u"C:\\Users\\Ann\\AppData\\Local", BaseRefusal::kSystemFolder},
      {true, u"C:\\Users\\Ann\\AppData\\Local\\Temp", BaseRefusal::kSystemFolder},
      {true, u"C:\\Users\\Ann\\AppData\\Local\\Temp\\Temp1_photos.zip", BaseRefusal::kNone},
      {true, u"C:\\Program Files2\\x", BaseRefusal::kNone},
      {true, u"C:\\Users\\Ann\\Pictures\\2024", BaseRefusal::kNone},
      {false, u"/usr/share/pictures", BaseRefusal::kInsideSystemFolder},
      {false, u"/var/lib/x", BaseRefusal::kInsideSystemFolder},
      {false, u"/var/tmp", BaseRefusal::kSystemFolder},
      {false, u"/var/tmp/photos", BaseRefusal::kNone},
      {false, u"/var/home/ann/Bilder", BaseRefusal::kNone},  // /home links there
      {false, u"/var/tmpx", BaseRefusal::kInsideSystemFolder},
      {false, u"/usr2/x", BaseRefusal::kNone},
      {false, u"/home/ann/x", BaseRefusal::kNone},
  };
  const SystemFolders windows = WindowsFacts();
  const SystemFolders posix = PosixFacts();
  for (const auto& c : kCases) {
    EXPECT_EQ(RefusedBase(c.base, c.windows ? windows : posix), c.expected)
        << Utf8Of(fs::path(std::u16string(c.base)));
  }
}

TEST(SystemFolders, RefusesABaseInAHiddenFolder) {
  // Hidden folders of a made-up machine: the names here, as the platform
  // would mark them.
  static const std::map<std::u16string, HiddenMark> kMarks = {
      {u"C:\\USERS\\ANN\\APPDATA", HiddenMark::kHidden},
      {u"C:\\USERS\\ANN\\PICTURES", HiddenMark::kSystem},  // desktop.ini's, kept
      {u"C:\\USERS\\ANN\\STUFF", HiddenMark::kSystem},
      {u"E:\\", HiddenMark::kHidden},  // a drive's root carries both marks
      {u"E:\\HIDDEN", HiddenMark::kHidden},
      {u"\\\\NAS\\SHARE$", HiddenMark::kHidden},
      {u"/home/ann/.config", HiddenMark::kHidden},
      {u"/home/ann/.local", HiddenMark::kHidden},
      {u"/", HiddenMark::kHidden},
  };
  const auto mark_of = [](std::u16string_view folder) {
    const auto found = kMarks.find(std::u16string(folder));
    return found == kMarks.end() ? HiddenMark::kNone : found->second;
  };
  static const struct {
    bool windows;
    std::u16string_view base;
    BaseRefusal expected;
  } kCases[] = {
      {false, u"/home/ann/.config", BaseRefusal::kHiddenFolder},
      {false, u"/home/ann/.config/x", BaseRefusal::kHiddenFolder},
      {false, u"/home/ann/.local/share", BaseRefusal::kHiddenFolder},
      {false, u"/home/ann/Bilder", BaseRefusal::kNone},
      {false, u"/media/ann/CARD", BaseRefusal::kNone},
      {true, u"C:\\Users\\Ann\\AppData\\Roaming\\x", BaseRefusal::kHiddenFolder},
      {true, u"C:\\Users\\Ann\\Pictures\\Trip", BaseRefusal::kNone},
      {true, u"C:\\Users\\Ann\\Stuff\\Trip", BaseRefusal::kHiddenFolder},
      {true, u"E:\\", BaseRefusal::kNone},
      {true, u"E:\\Fotos", BaseRefusal::kNone},
      {true, u"e:\\hidden\\Fotos", BaseRefusal::kHiddenFolder},
      {true, u"\\\\nas\\share$\\Fotos", BaseRefusal::kNone},  // a share is a root
      // Wherever the temporary folder lies, what lies below it is the user's.
      {true, u"C:\\Users\\Ann\\AppData\\Local\\Temp\\x", BaseRefusal::kNone},
  };
  const SystemFolders windows = WindowsFacts();
  const SystemFolders posix = PosixFacts();
  for (const auto& c : kCases) {
    EXPECT_EQ(RefusedBase(c.base, c.windows ? windows : posix, mark_of), c.expected)
        << Utf8Of(fs::path(std::u16string(c.base)));
  }
  // Nothing to ask: nothing counts as hidden.
  EXPECT_EQ(RefusedBase(u"/home/ann/.config", PosixFacts()), BaseRefusal::kNone);
}

TEST(SystemFolders, KnowsTheFoldersItKeeps) {
  static const struct {
    bool windows;
    std::u16string_view path;
    bool kept;
  } kCases[] = {
      {true, u"C:\\Users\\Ann\\Pictures", true},
      {true, u"C:\\USERS\\ANN\\PICTURES\\", true},
      {true, u"\\\\?\\D:\\redirected\\documents", true},
      {true, u"D:\\Redirected\\Documents\\Album", false},
      {true, u"C:\\Users\\Ann\\Pictures 2", false},
      {false, u"/home/ann/Bilder", true},
      {false, u"/home/ann/bilder", false},
      {false, u"/home/ann/Bilder/2024", false},
      // A camera's or a phone's pictures, at the root of its card or drive.
      {true, u"E:\\DCIM", true},
      {true, u"e:\\dcim\\", true},
      {true, u"\\\\?\\F:\\DCIM", true},
      {true, u"E:\\Photos\\DCIM", false},
      {true, u"E:\\DCIM\\100CANON", false},
      {true, u"E:\\DCIM2", false},
      {false, u"/media/ann/CARD/DCIM", true},
      {false, u"/media/ann/CARD/dcim", true},  // a FAT card shown in lower case
      {false, u"/mnt/my card/DCIM", true},
      {false, u"/DCIM", true},
      {false, u"/media/ann/CARD/Photos/DCIM", false},
      {false, u"/media/ann/DCIM", false},  // /media/ann is no volume root here
      {false, u"/home/ann/DCIM", false},
  };
  const SystemFolders windows = WindowsFacts();
  const SystemFolders posix = PosixFacts();
  for (const auto& c : kCases) {
    EXPECT_EQ(IsKeptFolder(c.path, c.windows ? windows : posix), c.kept)
        << Utf8Of(fs::path(std::u16string(c.path)));
  }
  // Letters beyond ASCII fold as the file system folds them.
  SystemFolders accented = windows;
  accented.kept = {u"C:\\Users\\J\u00D6RG\\\u0424\u043E\u0442\u043E"};
  EXPECT_TRUE(IsKeptFolder(u"c:\\users\\j\u00F6rg\\\u0444\u043E\u0442\u043E", accented));
}

TEST(SystemFolders, ReadsUserDirsAsXdgUserDirDoes) {
  static const struct {
    const char* label;
    const char* text;
    std::vector<std::string> folders;
  } kCases[] = {
      {"relative to $HOME, absolute, a comment",
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_PICTURES_DIR=\"/data/Bilder\"\n",
       {"/home/ann/Desktop", "/data/Bilder"}},
      {"blanks around, escapes inside",
       "  XDG_MUSIC_DIR = \"$HOME/My \\\"Music\\\"\"\n\tXDG_VIDEOS_DIR=\"$HOME/a\\\\b\"",
       {"/home/ann/My \"Music\"", "/home/ann/a\\b"}},
      {"$HOME itself disables the folder",
       "XDG_TEMPLATES_DIR=\"$HOME/\"\nXDG_DOWNLOAD_DIR=\"$HOME\"\n",
       {}},
      {"neither $HOME nor absolute, no quotes, not XDG_",
       "XDG_DOCUMENTS_DIR=\"Documents\"\nXDG_MUSIC_DIR=$HOME/Music\nFOO_DIR=\"/x\"\n# "
       "XDG_A_DIR=\"/y\"\n",
       {}},
      {"an unclosed quote runs to the end of the line",
       "XDG_PUBLICSHARE_DIR=\"$HOME/Public\n",
       {"/home/ann/Public"}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ParseUserDirs(c.text, "/home/ann"), c.folders) << c.label;
  }
}

TEST(SystemFolders, ReadsMountPointsAsTheKernelWritesThem) {
  static const struct {
    const char* label;
    const char* text;
    std::vector<std::string> points;
  } kCases[] = {
      {"two mounts",
       "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
       "36 22 8:17 / /media/ann/CARD rw,nosuid shared:20 - vfat /dev/sdb1 rw\n",
       {"/", "/media/ann/CARD"}},
      {"a space, a tab, a backslash and a newline escaped",
       "40 22 8:33 / /mnt/my\\040card\\011x\\134y\\012z rw - exfat /dev/sdc1 rw",
       {"/mnt/my card\tx\\y\nz"}},
      {"a bind mount's root is not its mount point",
       "41 22 8:1 /srv/photos /home/ann/photos rw - ext4 /dev/sda1 rw\n",
       {"/home/ann/photos"}},
      {"lines too short or not a path", "1 2 3\n\n5 6 7:8 / relative rw\n", {}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ParseMountPoints(c.text), c.points) << c.label;
  }
}

TEST(SystemFolders, FindsWhenATagPushesAPathTo260Units) {
  static const struct {
    std::u16string_view base;
    std::size_t old_units, new_units;
    std::int32_t longest;
    std::size_t limit;
    bool crosses;
  } kCases[] = {
      {u"C:\\sets", 5, 25, 226, 260, true},   // C:\sets\<25>\<226>: 260
      {u"C:\\sets", 5, 25, 225, 260, false},  // 259
      {u"C:\\sets\\", 5, 25, 226, 260, true},
      {u"\\\\?\\C:\\sets", 5, 25, 226, 260, true},
      {u"C:\\", 5, 25, 231, 260, true},  // C:\<25>\<231>: 3 + 25 + 1 + 231
      {u"C:\\sets", 5, 25, 0, 260, false},
      {u"C:\\sets", 230, 252, 0, 260, true},   // the set folder itself
      {u"C:\\sets", 20, 40, 240, 260, false},  // already 269 before: no worse off
      {u"C:\\sets", 5, 25, 226, 0, false},     // no limit
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(CrossesPathLimit(c.base, c.old_units, c.new_units, c.longest, c.limit), c.crosses)
        << c.old_units << " → " << c.new_units << ", " << c.longest;
  }
}

// This machine's own folders, as the environment names them too.
TEST(SystemFolders, KnowsThisMachinesFolders) {
  const SystemFolders facts = ReadSystemFolders();
  const auto refusal = [&facts](const std::string& path) {
    return RefusedBase(ComparablePath(NativeOf(Utf8Path(path))), facts);
  };
  const auto env = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value != nullptr ? value : "");
  };
  // The temporary folder holds other programs' folders; one below it is the
  // user's (a zip opened in Explorer, or these tests).
  std::string temp = Utf8Of(fs::temp_directory_path());
  while (temp.size() > 1 && (temp.back() == '/' || temp.back() == '\\')) temp.pop_back();
  EXPECT_EQ(refusal(temp), BaseRefusal::kSystemFolder) << temp;
  EXPECT_EQ(refusal(temp + "/Fotos"), BaseRefusal::kNone) << temp;
  if (facts.rules == PathRules::kWindows) {
    const std::string windows = env("SystemRoot");
    const std::string profile = env("USERPROFILE");
    ASSERT_GE(windows.size(), 3u);
    EXPECT_EQ(refusal(windows), BaseRefusal::kSystemFolder) << windows;
    EXPECT_EQ(refusal(env("ProgramFiles")), BaseRefusal::kSystemFolder);
    EXPECT_EQ(refusal(windows.substr(0, 3)), BaseRefusal::kSystemRoot) << windows;
    EXPECT_EQ(refusal(profile), BaseRefusal::kUserHome) << profile;
    EXPECT_EQ(refusal(profile + "\\Documents"), BaseRefusal::kNone);
    EXPECT_EQ(refusal(profile + "\\Pictures\\Fotos"), BaseRefusal::kNone);
    // An .exe saved into a program's folder renames nothing there.
    for (const std::string& inside :
         {windows + "\\System32", env("ProgramFiles") + "\\SomeApp", env("ProgramData") + "\\x",
          env("APPDATA") + "\\SomeApp", env("LOCALAPPDATA") + "\\x\\y",
          env("LOCALAPPDATA") + "Low\\x"}) {
      EXPECT_EQ(refusal(inside), BaseRefusal::kInsideSystemFolder) << inside;
    }
    EXPECT_EQ(refusal(env("APPDATA")), BaseRefusal::kSystemFolder);
    // Folders Wine knows too: LocalLow and the Public ones.
    const auto kept = [&facts](const std::string& path) {
      return IsKeptFolder(ComparablePath(NativeOf(Utf8Path(path))), facts);
    };
    const std::string public_folder = env("PUBLIC");
    ASSERT_FALSE(public_folder.empty());
    EXPECT_TRUE(kept(env("LOCALAPPDATA") + "Low")) << env("LOCALAPPDATA");
    EXPECT_TRUE(kept(public_folder)) << public_folder;
    EXPECT_TRUE(kept(public_folder + "\\Pictures")) << public_folder;
    EXPECT_TRUE(kept(public_folder + "\\Documents")) << public_folder;
    for (const std::u16string& path : facts.kept) EXPECT_FALSE(path.empty());
    // The folders Windows 10 keeps in Pictures and OneDrive's own, named on
    // disk in English whatever the language shown: on a real PC the last
    // part of a kept path, which Wine 8 does not know at all.
    const auto kept_named = [&facts](std::u16string_view name) {
      return std::any_of(facts.kept.begin(), facts.kept.end(), [&](const std::u16string& path) {
        const std::u16string key = PathKey(path, PathRules::kWindows);
        return key.size() > name.size() && key.ends_with(name) &&
               key[key.size() - name.size() - 1] == u'\\';
      });
    };
    test::ExpectOnRealWindows(
        "Screenshots, Camera Roll, Saved Pictures and OneDrive are kept",
        "Wine 8's SHGetKnownFolderPath does not know them (0x80070002)",
        [&] {
          EXPECT_TRUE(kept_named(u"SCREENSHOTS"));
          EXPECT_TRUE(kept_named(u"CAMERA ROLL"));
          EXPECT_TRUE(kept_named(u"SAVED PICTURES"));
          EXPECT_TRUE(kept_named(u"ONEDRIVE"));
        },
        [&] {
          EXPECT_FALSE(kept_named(u"SCREENSHOTS"));
          EXPECT_FALSE(kept_named(u"CAMERA ROLL"));
          EXPECT_FALSE(kept_named(u"SAVED PICTURES"));
          EXPECT_FALSE(kept_named(u"ONEDRIVE"));
        });
  } else {
    EXPECT_EQ(refusal("/"), BaseRefusal::kSystemRoot);
    EXPECT_EQ(refusal("/usr"), BaseRefusal::kSystemFolder);
    EXPECT_EQ(refusal("/etc/"), BaseRefusal::kSystemFolder);
    EXPECT_EQ(refusal("/bin"), BaseRefusal::kSystemFolder);  // a link to /usr/bin on many systems
    EXPECT_EQ(refusal("/home"), BaseRefusal::kSystemFolder);
    EXPECT_EQ(refusal("/var/tmp"), BaseRefusal::kSystemFolder);
    for (const char* inside : {"/usr/share", "/usr/share/x", "/var/lib/x", "/etc/x", "/proc/self",
                               "/sys/kernel", "/dev/shm", "/run/user", "/boot/grub"}) {
      EXPECT_EQ(refusal(inside), BaseRefusal::kInsideSystemFolder) << inside;
    }
    for (const char* users : {"/var/tmp/x", "/run/media/ann/CARD", "/media/ann/CARD", "/mnt/photos",
                              "/srv/photos", "/tmp/x"}) {
      EXPECT_EQ(refusal(users), BaseRefusal::kNone) << users;
    }
    EXPECT_NE(refusal(env("HOME")), BaseRefusal::kNone);
    EXPECT_TRUE(IsKeptFolder(ComparablePath(NativeOf(Utf8Path(env("HOME")))), facts));
    // The root is always mounted.
    EXPECT_NE(std::find(facts.volume_roots.begin(), facts.volume_roots.end(), u"/"),
              facts.volume_roots.end());
  }
}

// The folders a Windows 10 keeps in Pictures, as ReadSystemFolders names
// them there (Wine 8 does not know them), and a camera card's DCIM where the
// platform can mount one: kept and listed; the sets beside them tagged.
TEST_F(Library, KeepsWindowsFoldersInPicturesAndACamerasDcim) {
  File("Screenshots/s.png", 10);
  File("Camera Roll/c.jpg", 10);
  File("Saved Pictures/p.jpg", 10);
  File("DCIM/100CANON/IMG_1.jpg", 10);  // not at a volume root: a set like any other
  File("Trip/t.jpg", 10);
  SystemFolders facts = ReadSystemFolders();
  for (const char* name : {"Screenshots", "Camera Roll", "Saved Pictures"}) {
    facts.kept.push_back(ComparablePath(NativeOf(base_ / name)));
  }
  PassHooks hooks;
  hooks.system_folders = &facts;
  const PassReport report = Pass(hooks);
  EXPECT_EQ(Names(), std::set<std::string>({"Screenshots/", "Camera Roll/", "Saved Pictures/",
                                            "DCIM [10 B]/", "Trip [1P-10 B]/"}));
  EXPECT_EQ(FailuresOf(report), (std::multiset<std::pair<std::string, RenameResult>>{
                                    {"Screenshots", RenameResult::kSystemFolder},
                                    {"Camera Roll", RenameResult::kSystemFolder},
                                    {"Saved Pictures", RenameResult::kSystemFolder}}));

  // Where the base is the root of a volume (a card), its DCIM is the camera's.
  File("card/DCIM/100CANON/IMG_1.jpg", 10);
  File("card/Trip/t.jpg", 10);
  facts.volume_roots.push_back(ComparablePath(NativeOf(base_ / "card")));
  const PassReport card = RunTaggingPass(NativeOf(base_ / "card"), hooks);
  EXPECT_EQ(NamesIn(base_ / "card"), std::set<std::string>({"DCIM/", "Trip [1P-10 B]/"}));
  EXPECT_EQ(
      FailuresOf(card),
      (std::multiset<std::pair<std::string, RenameResult>>{{"DCIM", RenameResult::kSystemFolder}}));
}

TEST_F(Library, SkipsHiddenFoldersAndKeepsTheSystemsOwn) {
  File("Summer/a.jpg", 10);
  File("Pictures/b.jpg", 10);
  if (kDotNamesHide) {
    File(".git/objects/x.jpg", 10);
    File(".cache/y.png", 10);
  }
  SystemFolders facts = ReadSystemFolders();
  facts.kept.push_back(ComparablePath(NativeOf(base_ / "Pictures")));
  PassHooks hooks;
  hooks.system_folders = &facts;
  const PassReport report = Pass(hooks);
  std::set<std::string> expected = {"Summer [1P-10 B]/", "Pictures/"};
  if (kDotNamesHide) expected.insert({".git/", ".cache/"});
  EXPECT_EQ(Names(), expected);
  EXPECT_EQ(report.subfolders, 1);
  EXPECT_EQ(report.renamed, 1);
  EXPECT_EQ(FailuresOf(report), (std::multiset<std::pair<std::string, RenameResult>>{
                                    {"Pictures", RenameResult::kSystemFolder}}));
}

TEST_F(Library, RefusedBaseFolderRenamesNothing) {
  File("Summer/a.jpg", 10);
  SystemFolders facts = ReadSystemFolders();
  facts.refused.push_back({ComparablePath(NativeOf(base_)), BaseRefusal::kUserHome});
  PassHooks hooks;
  hooks.system_folders = &facts;
  std::int32_t progress_calls = 0;
  hooks.on_progress = [&](std::int32_t, std::int32_t) { ++progress_calls; };
  const PassReport report = Pass(hooks);
  EXPECT_EQ(report.base_refused, BaseRefusal::kUserHome);
  EXPECT_EQ(report.visited, 0);
  EXPECT_EQ(progress_calls, 0);
  EXPECT_EQ(Names(), std::set<std::string>({"Summer/"}));
}

}  // namespace
}  // namespace fenmarrow
