// Sets that change while the pass runs: another program renames, deletes
// or takes their new names; the window closes after a set, while sets are
// read ahead, or while the window waits for one; a listing fails part way.
// Whatever happens, no file is lost, changed or moved, and each set ends
// with its old name or its right new one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "faults/fault_checks.h"
#include "fsquery/scan_set.h"
#include "test_support/native_path.h"
#include "test_support/pass_report.h"
#include "test_support/platform_fixture.h"
#include "test_support/wait.h"

namespace fenmarrow::faults {
namespace {

namespace fs = std::filesystem;

constexpr const char* kThreeSets[] = {"s1", "s2", "s3"};

enum class Injection {
  kRenameAway,        // another program renames every untagged set
  kDelete,            // another program deletes every untagged set
  kMakeTargetFile,    // another program makes a file with each set's new name
  kMakeTargetFolder,  // the same with an empty folder
};
enum class When {
  kWhileReading,     // while the first set is being read
  kAfterFirstVisit,  // right after the first rename, the others read and not yet renamed
};

// Another program's changes to every set not yet tagged; which of them took
// effect. With `until_free`, a rename or delete that Windows refuses while a
// search of the folder is open is tried again until it is closed: the sets
// read after the first one may still be being read when it is renamed.
std::vector<std::string> ChangeSets(const fs::path& base, Injection injection, bool until_free) {
  std::vector<std::string> touched;
  for (const char* set : kThreeSets) {
    const fs::path path = base / set;
    std::error_code error;
    if (!fs::is_directory(path, error)) continue;  // renamed by the pass already
    const fs::path target = base / (std::string(set) + " [3P-30 B]");
    const auto tried = [&](const auto& change) {
      if (!until_free) return change();
      const bool done = test::WaitFor([&] {
        change();
        return !error;
      });
      EXPECT_TRUE(done) << set << ": " << error.message();
    };
    switch (injection) {
      case Injection::kRenameAway:
        tried([&] { fs::rename(path, base / (std::string(set) + "-moved"), error); });
        break;
      case Injection::kDelete:
        tried([&] { fs::remove_all(path, error); });
        break;
      case Injection::kMakeTargetFile:
        EXPECT_TRUE(test::MakeFileExact(target, "taken"));
        break;
      case Injection::kMakeTargetFolder:
        EXPECT_TRUE(test::MakeFolderExact(target));
        break;
    }
    // Only what took effect counts; the table says how much must.
    if (!error && (injection == Injection::kMakeTargetFile ||
                   injection == Injection::kMakeTargetFolder || !fs::exists(path))) {
      touched.push_back(set);
    }
  }
  return touched;
}

// Sets "s1", "s2", "s3" with three pictures of 10 bytes each: "sN [3P-30 B]".
// One reader lists them, in list order, so that exactly one set is being
// read when the other program acts while the sets are read: Windows refuses
// to rename or delete a folder while a search of it is open (a sharing
// violation), so that set escapes the other program there and the pass tags
// it; on Linux it is changed like the others. After the first rename the
// others are changed on both, once no search of them is open.
TEST_F(Faults, AnotherProgramChangesSetsDuringThePass) {
  static const struct {
    const char* label;
    Injection injection;
    When when;
    std::size_t left_alone_linux;
    std::size_t left_alone_windows;
    const char* reason;
  } kInjections[] = {
      {"renamed while reading", Injection::kRenameAway, When::kWhileReading, 3, 2, kFolderGone},
      {"renamed between visits", Injection::kRenameAway, When::kAfterFirstVisit, 2, 2, kFolderGone},
      {"deleted while reading", Injection::kDelete, When::kWhileReading, 3, 2, kFolderGone},
      {"deleted between visits", Injection::kDelete, When::kAfterFirstVisit, 2, 2, kFolderGone},
      {"a file takes the new names", Injection::kMakeTargetFile, When::kWhileReading, 3, 3,
       kNameTaken},
      {"an empty folder takes the new names", Injection::kMakeTargetFolder, When::kWhileReading, 3,
       3, kNameTaken},
  };
  int row = 0;
  for (const auto& c : kInjections) {
    SCOPED_TRACE(c.label);
    UseRowBase(++row);
    for (const char* set : kThreeSets) {
      for (const char* picture : {"/a.jpg", "/b.png", "/c.gif"})
        File(set + std::string(picture), 10);
    }
    const std::vector<std::string> order = test::ListingOrder(base_);
    // The set being read when the other program acts, held there till then.
    const NativeString read_then = test::NameOf(order[0]);
    std::optional<Snapshot> before;
    std::vector<std::string> touched;
    test::Gate reading;
    const auto inject = [&] {
      touched = ChangeSets(base_, c.injection, c.when == When::kAfterFirstVisit);
      before = Take(base_);  // what another program leaves is what the pass must keep
      reading.Open();
    };
    PassHooks hooks;
    hooks.readers = 1;
    hooks.renames_at_once = 1;  // the others wait while the first is renamed
    // Between visits: the progress of the first rename.
    hooks.on_progress = [&](std::int32_t done, std::int32_t) {
      if (c.when == When::kAfterFirstVisit && done == 1 && !reading.is_open()) inject();
    };
    ScanProbe probe;
    probe.listing_opened = [&](NativeStringView folder) {
      if (folder != read_then || c.when != When::kWhileReading) return;
      inject();
      EXPECT_TRUE(reading.Pass());
    };
    hooks.probe = &probe;
    const PassOutcome outcome = RunPassIn(base_, hooks);
    ASSERT_TRUE(before.has_value()) << "the other program never acted";
    ExpectNothingLost(*before, Take(base_));
    const std::size_t left_alone =
        test::IsWindowsBuild() ? c.left_alone_windows : c.left_alone_linux;
    EXPECT_EQ(touched.size(), left_alone) << "the other program's changes that took effect";
    ExpectBoxListsLeftAlone(outcome, left_alone, touched, c.reason);
  }
}

// The user closes the window while a set is being counted: that set and
// the ones after it keep their names, and no box shows.
TEST_F(Faults, ClosingTheWindowStopsAfterTheSetInProgress) {
  static const struct {
    const char* label;
    std::int32_t closed_at;  // the progress at which the window closes
    std::int32_t visited;
  } kCloses[] = {
      {"while the first set is counted", 1, 0},
      {"after the first set", 2, 1},
      {"after the second set", 3, 2},
  };
  int row = 0;
  for (const auto& c : kCloses) {
    SCOPED_TRACE(c.label);
    UseRowBase(++row);
    for (const char* set : {"s1", "s2", "s3", "s4"}) File(std::string(set) + "/a.jpg", 10);
    const Snapshot before = Take(base_);
    PassHooks hooks;
    // One rename at a time, so that the close lands between two of them.
    hooks.renames_at_once = 1;
    std::stop_source close;
    hooks.stop = close.get_token();
    std::int32_t progress_calls = 0;
    hooks.on_progress = [&](std::int32_t, std::int32_t total) {
      EXPECT_EQ(total, 4);
      if (++progress_calls >= c.closed_at) close.request_stop();
    };
    const PassOutcome outcome = RunPassIn(base_, hooks);
    ExpectNothingLost(before, Take(base_));
    EXPECT_EQ(outcome.report.ending, PassEnding::kStopped);
    EXPECT_EQ(outcome.report.visited, c.visited);
    EXPECT_EQ(outcome.report.renamed, c.visited);
    EXPECT_EQ(outcome.boxes_shown, 0) << "the program is closing: no box";
    int tagged = 0;
    for (const std::string& name : Names()) tagged += name.ends_with(" [1P-10 B]/") ? 1 : 0;
    EXPECT_EQ(tagged, c.visited);
  }
}

// `count` sets "set000" …: set i has (i % 7) + 1 pictures of (i % 40) + 1
// bytes, a video in 视频 for every third, and for every twentieth a folder of
// 300 one-byte files. Each old name with its right new one.
std::map<std::string, std::string> MakeManySets(const fs::path& base, int count) {
  std::map<std::string, std::string> tagged;
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "set%03d", i);
    const fs::path set = base / name;
    const int pictures = i % 7 + 1;
    const int videos = i % 3 == 0 ? 1 : 0;
    int bytes = 0;
    for (int p = 0; p < pictures; ++p) {
      // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "p" + ….
      std::string picture = "p";
      picture += std::to_string(p);
      picture += ".jpg";
      EXPECT_TRUE(test::MakeFile(set / picture, i % 40 + 1));
      bytes += i % 40 + 1;
    }
    if (videos > 0) {
      EXPECT_TRUE(test::MakeFile(set / test::Utf8Path("\xE8\xA7\x86\xE9\xA2\x91") / "v.mp4", 3));
      bytes += 3;
    }
    if (i % 20 == 0) {
      for (int f = 0; f < 300; ++f) EXPECT_TRUE(test::MakeFile(set / "raw" / std::to_string(f), 1));
      bytes += 300;
    }
    tagged[name] = std::string(name) + " [" + std::to_string(pictures) + "P-" +
                   (videos > 0 ? std::to_string(videos) + "V " : "") + std::to_string(bytes) +
                   " B]";
  }
  return tagged;
}

// The window's side of a close while sets are read ahead: it closes right
// after the progress of `visits` sets finished, or (while_waiting) once it
// waits for set number `visits`, which is held in its listing until then.
struct ReadAheadClose {
  ReadAheadClose(std::int32_t visits_done, bool waiting)
      : visits(visits_done), while_waiting(waiting) {}

  const std::int32_t visits;
  const bool while_waiting;
  std::atomic<bool> closed{false};
  std::stop_source close;
  bool right_after_progress = false;
  std::atomic<int> furthest_started{-1};  // in list order, by a reader
  int furthest_at_close = -1;
  test::Gate awaited;

  void Close() {
    furthest_at_close = furthest_started;
    closed = true;
    close.request_stop();
    awaited.Open();
  }
  PassHooks Hooks() {
    PassHooks hooks;
    hooks.renames_at_once = 1;  // one at a time: the close lands between two
    hooks.stop = close.get_token();
    hooks.on_progress = [this](std::int32_t done, std::int32_t) {
      right_after_progress = true;
      if (!while_waiting && done == visits && !closed) Close();
    };
    // A pump that follows no progress is one while the pass waits for a
    // read: the set awaited is held in its listing, so the pass is waiting
    // for it then.
    hooks.keep_alive = [this] {
      if (while_waiting && !right_after_progress && awaited.inside() > 0 && !closed) Close();
      right_after_progress = false;
    };
    return hooks;
  }
  // A set's own listing began: `at` in list order.
  void Started(int at) {
    int seen = furthest_started;
    while (at > seen && !furthest_started.compare_exchange_weak(seen, at)) {
    }
    if (while_waiting && at == visits) {
      EXPECT_TRUE(awaited.Pass()) << "the window never closed while it waited";
    }
    // A slow disk, so that readers are at work when the window closes.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
};

// Many sets, read several at a time ahead of the renames; the window closes
// while readers are at work, at the start, part way and near the end.
TEST_F(Faults, ClosingWhileSetsAreReadAheadLeavesEachSetOldOrRightlyTagged) {
  constexpr int kSets = 120;
  static const struct {
    const char* label;
    std::int32_t visits;  // visits done when the window closes
    bool while_waiting;   // closed while the window waits for a read, else right
                          // after the progress of that many visits
  } kCloses[] = {
      {"while the first set is awaited", 0, true},
      {"after the first rename", 1, false},
      {"while a set a third of the way is awaited", 40, true},
      {"after most renames", 117, false},
  };
  int row = 0;
  for (const auto& c : kCloses) {
    SCOPED_TRACE(c.label);
    UseRowBase(++row);
    std::map<std::string, std::string> tagged = MakeManySets(base_, kSets);
    const Snapshot before = Take(base_);
    const std::vector<std::string> order = test::ListingOrder(base_);
    std::map<NativeString, int> position;
    for (std::size_t i = 0; i < order.size(); ++i) {
      position[test::NameOf(order[i])] = static_cast<int>(i);
    }
    ReadAheadClose window(c.visits, c.while_waiting);
    PassHooks hooks = window.Hooks();
    ScanProbe probe;
    probe.listing_opened = [&](NativeStringView folder) {
      if (folder.find(FilePath::kSeparator) == NativeStringView::npos) {
        window.Started(position.at(NativeString(folder)));
      }
    };
    hooks.probe = &probe;
    const PassOutcome outcome = RunPassIn(base_, hooks);

    ASSERT_TRUE(window.closed);
    EXPECT_EQ(outcome.report.ending, PassEnding::kStopped);
    EXPECT_EQ(outcome.boxes_shown, 0);
    ExpectNothingLost(before, Take(base_));
    if (c.while_waiting) {
      // Sets are renamed a batch at a time: the batch that holds the set
      // awaited was never renamed.
      EXPECT_LE(outcome.report.visited, c.visits);
      EXPECT_EQ(outcome.report.visited,
                static_cast<std::int32_t>(test::RenamesBefore(outcome.report.visited)));
      EXPECT_GE(window.furthest_at_close, c.visits) << "the set awaited was being read";
    } else {
      EXPECT_EQ(outcome.report.visited, c.visits);
    }
    EXPECT_LT(outcome.report.visited, kSets);
    // The first sets in list order have their right new names, the others
    // their old ones: nothing was renamed out of order, half way or twice.
    std::set<std::string> expected;
    for (std::size_t i = 0; i < order.size(); ++i) {
      const bool renamed = static_cast<std::int32_t>(i) < outcome.report.visited;
      expected.insert((renamed ? tagged[order[i]] : order[i]) + "/");
    }
    EXPECT_EQ(Names(), expected);
    EXPECT_EQ(outcome.report.renamed, outcome.report.visited);
    EXPECT_TRUE(outcome.report.failures.empty());
  }
}

TEST_F(Faults, ListingThatFailsPartWayKeepsTheSetsName) {
  // Sets whose listing (or one inside them) ends on an error, as a dropped
  // share or a failing cloud folder does: what was read is not the whole.
  static const struct {
    const char* label;
    const char* set;     // the set whose walk fails
    const char* folder;  // where in it, relative, '/' between names
    std::int64_t after;  // entries read first
  } kFailures[] = {
      {"the set's own listing", "s2", "", 3},
      {"a folder inside", "s2", "inner", 2},
      {"the 视频 folder", "s3", "\xE8\xA7\x86\xE9\xA2\x91", 1},
  };
  int row = 0;
  for (const auto& c : kFailures) {
    SCOPED_TRACE(c.label);
    UseRowBase(++row);
    for (const char* set : {"s1", "s2", "s3"}) {
      File(std::string(set) + "/a.jpg", 10);
      File(std::string(set) + "/b.png", 10);
      File(std::string(set) + "/inner/c.bin", 10);
      File(std::string(set) + "/\xE8\xA7\x86\xE9\xA2\x91/d.mp4", 10);
    }
    const Snapshot before = Take(base_);
    // The probe names a folder from the base folder: the set, then the
    // folder inside it. Sets are read on several threads at once.
    const auto where = [](NativeStringView folder) {
      const std::size_t separator = folder.find(FilePath::kSeparator);
      const NativeStringView set = folder.substr(0, separator);
      const NativeStringView inside =
          separator == NativeStringView::npos ? NativeStringView() : folder.substr(separator + 1);
      return ExactUtf8(Native(set.begin(), set.end())).value_or("?") + "|" +
             ExactUtf8(Native(inside.begin(), inside.end())).value_or("?");
    };
    std::mutex mutex;
    std::map<std::string, int> listings;  // "set|folder" → times listed
    ScanProbe probe;
    probe.listing_opened = [&](NativeStringView folder) {
      const std::lock_guard<std::mutex> lock(mutex);
      ++listings[where(folder)];
    };
    probe.fail_listing = [&](NativeStringView folder, std::int64_t read) {
      return read == c.after && where(folder) == std::string(c.set) + "|" + c.folder;
    };
    PassHooks hooks;
    hooks.probe = &probe;
    const PassOutcome outcome = RunPassIn(base_, hooks);
    ExpectNothingLost(before, Take(base_));
    std::set<std::string> expected;
    for (const char* set : {"s1", "s2", "s3"}) {
      expected.insert(std::string(set) == c.set ? std::string(set) + "/"
                                                : std::string(set) + " [2P-1V 40 B]/");
    }
    EXPECT_EQ(Names(), expected);
    ExpectBoxListsLeftAlone(outcome, 1, {c.set}, kPartlyUnreadable);
    // Each set and each folder in it was listed exactly once (those of the
    // failing set as far as its walk went).
    for (const char* set : {"s1", "s2", "s3"}) {
      if (std::string(set) == c.set) continue;
      for (const char* folder : {"", "inner", "\xE8\xA7\x86\xE9\xA2\x91"}) {
        EXPECT_EQ(listings[std::string(set) + "|" + folder], 1) << set << "|" << folder;
      }
    }
    for (const auto& [folder, times] : listings) EXPECT_EQ(times, 1) << folder;
  }
}

}  // namespace
}  // namespace fenmarrow::faults
