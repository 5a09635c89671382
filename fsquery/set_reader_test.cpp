#include "fsquery/set_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fsquery/thread_group.h"
#include "test_support/blocked_read.h"
#include "test_support/native_path.h"
#include "test_support/temp_tree.h"
#include "test_support/wait.h"

namespace fenmarrow {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

using test::WaitFor;

// A real library in a tree of the test's own.
class Library : public test::TempTree {
 public:
  FilePath base() const { return test::PathOf(root()); }
};

NativeString Name(const std::string& utf8) { return test::NameOf(utf8); }

// A folder as the probe names it, from the base: "s03/f1/g0".
NativeString ProbeName(const std::string& utf8_with_slashes) {
  return test::PathOf(test::Utf8Path(utf8_with_slashes).make_preferred()).value();
}

std::string SetName(int set) { return (set < 10 ? "s0" : "s") + std::to_string(set); }

// Set i holds i % 4 + 1 pictures of i + 1 bytes each, and `folders`
// subfolders, each with a video of 3 bytes and, `depth` levels down, one more
// folder with a file of 1 byte in each: every set has its own figures.
struct Shape {
  int sets;
  int folders;
  int depth;
};

struct Expected {
  std::int32_t pictures;
  std::int64_t bytes;
};

std::vector<Expected> MakeShape(const Library& library, const Shape& shape,
                                std::vector<NativeString>& names,
                                std::map<NativeString, int>& folders) {
  std::vector<Expected> expected;
  for (int s = 0; s < shape.sets; ++s) {
    const std::string set = SetName(s);
    names.push_back(Name(set));
    folders[ProbeName(set)] = 0;
    Expected figures{s % 4 + 1, 0};
    EXPECT_TRUE(library.Folder(set));
    for (int p = 0; p < figures.pictures; ++p) {
      EXPECT_TRUE(library.File(set + "/p" + std::to_string(p) + ".jpg",
                               static_cast<std::uintmax_t>(s + 1)));
      figures.bytes += s + 1;
    }
    for (int f = 0; f < shape.folders; ++f) {
      std::string folder = set + "/f" + std::to_string(f);
      EXPECT_TRUE(library.File(folder + "/v.mp4", 3));  // not in 视频: counts for its size only
      figures.bytes += 3;
      folders[ProbeName(folder)] = 0;
      for (int d = 0; d < shape.depth; ++d) {
        folder += "/g";
        EXPECT_TRUE(library.File(folder + "/x.bin", 1));
        figures.bytes += 1;
        folders[ProbeName(folder)] = 0;
      }
    }
    expected.push_back(figures);
  }
  return expected;
}

TEST(SetReader, HandsEverySetOverInListOrderWithEachFolderListedOnce) {
  static const struct {
    const char* label;
    Shape shape;
    int readers;
    int in_flight;
  } kCases[] = {
      {"flat sets, one reader", {12, 0, 0}, 1, 4},
      {"flat sets, many readers, one set at a time", {12, 0, 0}, 6, 1},
      {"deep sets: folders of one set side by side", {4, 15, 2}, 8, 2},
      {"more readers than folders", {3, 2, 1}, 16, 64},
      {"wide and deep, few sets in flight", {9, 6, 3}, 5, 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    Library library;
    std::vector<NativeString> names;
    std::map<NativeString, int> listed;
    const std::vector<Expected> expected = MakeShape(library, c.shape, names, listed);

    std::mutex mutex;
    ScanProbe probe;
    probe.listing_opened = [&](NativeStringView folder) {
      // Earlier sets are slower: later ones finish first, and must wait.
      if (folder.size() > 1 && folder[1] == '0') std::this_thread::sleep_for(milliseconds(2));
      const std::lock_guard<std::mutex> lock(mutex);
      ++listed[NativeString(folder)];
    };
    SetReaderOptions options;
    options.readers = ReaderCountFor(0, c.readers);
    options.sets_in_flight = c.in_flight;
    options.probe = &probe;
    SetReader reader(library.base(), names, options);
    for (int s = 0; s < c.shape.sets; ++s) {
      const std::optional<SetScan> scan = reader.Next(nullptr, milliseconds(50));
      ASSERT_TRUE(scan.has_value()) << "set " << s;
      EXPECT_TRUE(scan->complete()) << "set " << s;
      EXPECT_EQ(scan->pictures, expected[s].pictures) << "set " << s;
      EXPECT_EQ(scan->videos, 0) << "set " << s;
      EXPECT_EQ(scan->bytes, expected[s].bytes) << "set " << s;
    }
    EXPECT_FALSE(reader.Next(nullptr, milliseconds(50)).has_value()) << "after the last";
    EXPECT_TRUE(reader.Close());
    for (const auto& [folder, times] : listed) {
      EXPECT_EQ(times, 1) << "listings of " << testing::PrintToString(folder);
    }
  }
}

TEST(SetReader, ReadsNoSetBeyondTheOnesInFlight) {
  // One folder per set: a set is begun when its folder is opened. The taker
  // holds each scan until the readers have begun every set they may, so that
  // they would run ahead if nothing held them back.
  constexpr int kSets = 14;
  static const int kInFlight[] = {1, 3, 5};
  for (const int in_flight : kInFlight) {
    SCOPED_TRACE(in_flight);
    Library library;
    std::vector<NativeString> names;
    std::map<NativeString, int> listed;
    MakeShape(library, {kSets, 0, 0}, names, listed);
    std::map<NativeString, int> position;
    for (int s = 0; s < kSets; ++s) position[names[s]] = s;

    std::atomic<int> asked{0};  // scans asked for, the one being asked included
    std::atomic<int> begun{0};
    std::atomic<int> beyond{-1};
    ScanProbe probe;
    probe.listing_opened = [&](NativeStringView folder) {
      const int set = position.at(NativeString(folder));
      // While scan s is awaited, sets up to s + in_flight - 1 may be read;
      // once it is handed over, one more. `asked` (s + 1) moves only when
      // the next scan is asked for, so the bound seen here is one too kind:
      // the count below is exact.
      if (set >= asked.load() + in_flight) beyond = set;
      ++begun;
    };
    SetReaderOptions options;
    options.readers = ReaderCountFor(0, 4);
    options.sets_in_flight = in_flight;
    options.probe = &probe;
    SetReader reader(library.base(), names, options);
    for (int s = 0; s < kSets; ++s) {
      asked = s + 1;
      ASSERT_TRUE(reader.Next(nullptr, milliseconds(50)).has_value());
      const int may_begin = std::min(kSets, s + 1 + in_flight);
      ASSERT_TRUE(WaitFor([&] { return begun.load() >= may_begin; })) << "after set " << s;
      EXPECT_EQ(begun.load(), may_begin) << "after set " << s;
    }
    EXPECT_EQ(beyond.load(), -1) << "a set begun before it was within reach";
    EXPECT_EQ(begun.load(), kSets);
  }
}

// Start begins the sets in flight with nobody asking for a scan yet, each
// listed once however often it is called; a reader stopped first begins
// nothing. The scans then come in order, whole.
TEST(SetReader, StartBeginsTheSetsInFlightBeforeAnyScanIsAskedFor) {
  static const struct {
    const char* label;
    int sets;
    int in_flight;
    bool stopped_first;
    int begun;  // sets listed before the first Next
  } kCases[] = {
      {"more places than sets", 4, 6, false, 4},
      {"more sets than places", 7, 3, false, 3},
      {"stopped before the start", 4, 6, true, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    Library library;
    std::vector<NativeString> names;
    std::map<NativeString, int> listed;
    const std::vector<Expected> expected = MakeShape(library, {c.sets, 0, 0}, names, listed);
    std::mutex mutex;
    ScanProbe probe;
    probe.listing_opened = [&](NativeStringView folder) {
      const std::lock_guard<std::mutex> lock(mutex);
      ++listed[NativeString(folder)];
    };
    const auto sets_listed = [&] {
      const std::lock_guard<std::mutex> lock(mutex);
      return static_cast<int>(std::count_if(listed.begin(), listed.end(),
                                            [](const auto& folder) { return folder.second > 0; }));
    };
    SetReaderOptions options;
    options.readers = ReaderCountFor(0, 4);
    options.sets_in_flight = c.in_flight;
    options.probe = &probe;
    SetReader reader(library.base(), names, options);
    if (c.stopped_first) reader.Stop();
    reader.Start();
    reader.Start();
    if (c.stopped_first) {
      EXPECT_FALSE(reader.Next(nullptr, milliseconds(50)).has_value());
      EXPECT_TRUE(reader.Close());
      EXPECT_EQ(sets_listed(), 0);
      continue;
    }
    ASSERT_TRUE(WaitFor([&] { return sets_listed() >= c.begun; }));
    {
      const std::lock_guard<std::mutex> lock(mutex);
      for (int s = 0; s < c.sets; ++s) {
        EXPECT_EQ(listed[ProbeName(SetName(s))], s < c.begun ? 1 : 0) << "set " << s;
      }
    }
    for (int s = 0; s < c.sets; ++s) {
      const std::optional<SetScan> scan = reader.Next(nullptr, milliseconds(50));
      ASSERT_TRUE(scan.has_value()) << "set " << s;
      EXPECT_TRUE(scan->complete()) << "set " << s;
      EXPECT_EQ(scan->pictures, expected[s].pictures) << "set " << s;
      EXPECT_EQ(scan->bytes, expected[s].bytes) << "set " << s;
    }
    EXPECT_TRUE(reader.Close());
    for (const auto& [folder, times] : listed) {
      EXPECT_EQ(times, 1) << "listings of " << testing::PrintToString(folder);
    }
  }
}

// Where listings are quick (a warm disk), sets begin as far ahead as the
// window allows, once the first few listings have shown it; where they
// wait (a share), at most kSetsReadAtOnce are read at once, and after
// ReadGently a few while nobody waits. The reader starts held back.
TEST(SetReader, ReadsFreelyWhileListingsAreQuickAndHoldsBackWhileTheyWait) {
  constexpr int kSets = 100;
  static const struct {
    const char* label;
    std::chrono::microseconds slow;  // a listing this slow or slower waits
    bool gently;
    bool freely;  // sets begin beyond the held-back bound with nobody waiting
  } kCases[] = {
      {"quick listings", std::chrono::hours(1), false, true},
      {"quick listings, reading gently", std::chrono::hours(1), true, true},
      {"every listing waits", std::chrono::microseconds(0), false, false},
      {"every listing waits, reading gently", std::chrono::microseconds(0), true, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    Library library;
    std::vector<NativeString> names;
    std::map<NativeString, int> listed;
    MakeShape(library, {kSets, 0, 0}, names, listed);
    struct Begun {
      std::size_t being_read;
      bool taker_waits;
    };
    std::mutex mutex;
    std::vector<Begun> begun;
    ScanProbe probe;
    probe.set_begun = [&](std::size_t, std::size_t being_read, bool taker_waits) {
      const std::lock_guard<std::mutex> lock(mutex);
      begun.push_back({being_read, taker_waits});
    };
    SetReaderOptions options;
    options.readers = ReaderCountFor(0, 4);
    options.readers.slow = c.slow;
    options.sets_in_flight = kSets;
    options.probe = &probe;
    SetReader reader(library.base(), names, options);
    if (c.gently) reader.ReadGently();
    reader.Start();
    // The window holds every set, so all of them begin with no scan asked
    // for: nobody waits while they do.
    ASSERT_TRUE(WaitFor([&] {
      const std::lock_guard<std::mutex> lock(mutex);
      return begun.size() == static_cast<std::size_t>(kSets);
    }));
    for (int s = 0; s < kSets; ++s) {
      ASSERT_TRUE(reader.Next(nullptr, milliseconds(50)).has_value()) << "set " << s;
    }
    EXPECT_TRUE(reader.Close());
    const std::size_t held_back_bound = c.gently ? kSetsReadGently : kSetsReadAtOnce;
    const std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(begun.size(), static_cast<std::size_t>(kSets));
    EXPECT_LE(begun[held_back_bound].being_read, held_back_bound) << "the reader starts held back";
    std::size_t most = 0;
    for (const Begun& set : begun) {
      EXPECT_FALSE(set.taker_waits);
      most = std::max(most, set.being_read);
    }
    EXPECT_EQ(most > held_back_bound, c.freely) << "most sets read at once: " << most;
  }
}

// Told to read gently (a pass that renames), a reader ahead of its taker
// begins a set only while fewer than kSetsReadGently are being read; a
// taker that waits has every free place filled at once. The first call
// shows both under one hold of the reader's lock: two sets begin, then it
// waits for the first one and the others begin.
TEST(SetReader, ReadingGentlyBeginsFewSetsUnlessTheTakerWaits) {
  constexpr std::size_t kSets = 12;
  constexpr std::size_t kInFlight = 6;
  Library library;
  std::vector<NativeString> names;
  std::map<NativeString, int> listed;
  MakeShape(library, {static_cast<int>(kSets), 2, 0}, names, listed);
  struct Begun {
    std::size_t set;
    std::size_t being_read;
    bool taker_waits;
  };
  std::mutex mutex;
  std::vector<Begun> begun;
  ScanProbe probe;
  probe.set_begun = [&](std::size_t set, std::size_t being_read, bool taker_waits) {
    const std::lock_guard<std::mutex> lock(mutex);
    begun.push_back({set, being_read, taker_waits});
  };
  SetReaderOptions options;
  options.readers = ReaderCountFor(0, 4);
  options.readers.slow = std::chrono::microseconds(0);  // every listing waits, as on a share
  options.sets_in_flight = static_cast<int>(kInFlight);
  options.probe = &probe;
  SetReader reader(library.base(), names, options);
  reader.ReadGently();
  for (std::size_t s = 0; s < kSets; ++s) {
    ASSERT_TRUE(reader.Next(nullptr, milliseconds(50)).has_value()) << "set " << s;
  }
  const std::lock_guard<std::mutex> lock(mutex);
  ASSERT_EQ(begun.size(), kSets);
  for (std::size_t i = 0; i < kSets; ++i) {
    EXPECT_EQ(begun[i].set, i) << "sets begin in list order";
    if (i < kInFlight) {
      EXPECT_EQ(begun[i].being_read, i + 1);
      EXPECT_EQ(begun[i].taker_waits, i >= kSetsReadGently) << "set " << i;
    }
    if (!begun[i].taker_waits) {
      EXPECT_LE(begun[i].being_read, kSetsReadGently)
          << "set " << i << " began with nobody waiting";
    }
  }
}

TEST(SetReader, KeepWaitingRunsOnTheTakersThreadAndFalseStopsTheReading) {
  Library library;
  std::vector<NativeString> names;
  std::map<NativeString, int> listed;
  MakeShape(library, {6, 3, 0}, names, listed);
  // The first set's listing never ends by itself, like a set on a share
  // that stopped answering; the taker waits and pumps, then gives up.
  auto hold = std::make_shared<test::Gate>();
  ScanProbe probe;
  probe.listing_opened = [hold](NativeStringView folder) {
    if (folder == Name("s00")) hold->Pass();
  };
  SetReaderOptions options;
  options.readers = ReaderCountFor(0, 3);
  options.probe = &probe;
  SetReader reader(library.base(), names, options);
  const std::thread::id taker = std::this_thread::get_id();
  int calls = 0;
  bool elsewhere = false;
  const std::optional<SetScan> scan = reader.Next(
      [&] {
        elsewhere |= std::this_thread::get_id() != taker;
        return ++calls < 3;
      },
      milliseconds(5));
  EXPECT_FALSE(scan.has_value());
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(elsewhere) << "keep_waiting ran on a reader";
  EXPECT_FALSE(reader.Next(nullptr, milliseconds(5)).has_value()) << "stays stopped";
  hold->Open();
  EXPECT_TRUE(reader.Close()) << "every reader ended once released";
}

// Listings that block until the test lets them go, as those of a share that
// dropped off: what they use is their own, since a reader blocked in one may
// outlive the SetReader.
struct BlockedListings {
  test::Gate gate;
  std::atomic<int> listings{0};  // every listing opened
};

TEST(SetReader, CloseLeavesReadersBlockedInAListingBehindWithinItsWait) {
  static const struct {
    const char* label;
    Shape shape;
    int blocked;  // sets whose own listing blocks: the first ones
    int readers;
  } kCases[] = {
      {"one reader blocked, others free", {8, 2, 0}, 1, 3},
      {"every reader blocked", {8, 2, 0}, 3, 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    Library library;
    std::vector<NativeString> names;
    std::map<NativeString, int> listed;
    MakeShape(library, c.shape, names, listed);
    const auto blocking = std::make_shared<BlockedListings>();
    std::set<NativeString> blocked_sets;
    for (int s = 0; s < c.blocked; ++s) blocked_sets.insert(names[s]);
    ScanProbe probe;
    // The own folders of the first sets: the set awaited first among them,
    // whichever reader gets there first.
    probe.listing_opened = [blocking, blocked_sets](NativeStringView folder) {
      ++blocking->listings;
      if (blocked_sets.count(NativeString(folder)) != 0) blocking->gate.Pass();
    };
    const std::thread::id taker = std::this_thread::get_id();
    SetReaderOptions options;
    options.readers = ReaderCountFor(0, c.readers);
    options.probe = &probe;
    std::atomic<int> pumped{0};
    std::atomic<bool> pumped_elsewhere{false};
    options.stop_wait = milliseconds(200);
    options.keep_alive = [&] {
      if (std::this_thread::get_id() != taker) pumped_elsewhere = true;
      ++pumped;
    };
    int listings_at_close = 0;
    {
      SetReader reader(library.base(), names, options);
      probe = {};  // the reader has its own copy
      // The taker waits for the first set while readers block; the user
      // closes the window once they all are.
      const std::optional<SetScan> scan =
          reader.Next([&] { return blocking->gate.inside() < c.blocked; }, milliseconds(5));
      EXPECT_FALSE(scan.has_value());
      // Close returns while the blocked readers are still in their listings.
      EXPECT_FALSE(reader.Close()) << "the blocked readers were waited for";
      EXPECT_EQ(blocking->gate.inside(), c.blocked);
      EXPECT_GE(pumped.load(), 1) << "the window was not pumped while its readers ended";
      EXPECT_FALSE(pumped_elsewhere.load());
      listings_at_close = blocking->listings;
    }
    // Let go: the readers left behind end by themselves and free what they
    // held, the probe's copy among it, and list nothing more.
    blocking->gate.Open();
    ASSERT_TRUE(WaitFor([&] { return blocking.use_count() == 1; }))
        << "a reader left behind did not end once released";
    EXPECT_EQ(blocking->gate.inside(), 0);
    EXPECT_EQ(blocking->listings, listings_at_close) << "a folder was listed after the close";
  }
}

TEST(SetReader, ListingErrorsCarryTheirFolder) {
  Library library;
  std::vector<NativeString> names;
  std::map<NativeString, int> listed;
  MakeShape(library, {4, 3, 2}, names, listed);
  static const struct {
    const char* failing;  // from the base
    int set;
    const char* folder;  // reported, from the set
  } kCases[] = {
      {"s00", 0, ""},
      {"s01/f2", 1, "f2"},
      {"s03/f0/g/g", 3, "f0/g/g"},
  };
  std::map<NativeString, std::string> failing;
  for (const auto& c : kCases) failing[ProbeName(c.failing)] = c.folder;
  ScanProbe probe;
  probe.fail_listing = [&failing](NativeStringView folder, std::int64_t read) {
    return read == 1 && failing.count(NativeString(folder)) != 0;
  };
  SetReaderOptions options;
  options.readers = ReaderCountFor(0, 4);
  options.probe = &probe;
  SetReader reader(library.base(), names, options);
  std::vector<SetScan> scans;
  while (auto scan = reader.Next(nullptr, milliseconds(50))) scans.push_back(*scan);
  ASSERT_EQ(scans.size(), 4u);
  EXPECT_TRUE(scans[2].complete());
  for (const auto& c : kCases) {
    EXPECT_EQ(scans[c.set].why, ScanProblem::kListingFailed) << c.failing;
    EXPECT_EQ(scans[c.set].problem_folder, ProbeName(c.folder)) << c.failing;
  }
}

TEST(SetReader, AddsReadersWhileListingsAreSlowUpToTheMost) {
  Library library;
  std::vector<NativeString> names;
  std::map<NativeString, int> listed;
  MakeShape(library, {6, 20, 0}, names, listed);
  std::atomic<int> begun{0};
  std::atomic<int> inside{0};
  std::atomic<int> most_inside{0};
  // Opened once three listings are under way at once. By the 20th listing
  // two readers have seen enough slow ones to add more; from then on each
  // listing waits there, so that the readers added meet those held, however
  // late the machine starts their threads.
  test::Gate side_by_side;
  ScanProbe probe;
  probe.listing_opened = [&](NativeStringView) {
    const int now = ++inside;
    int seen = most_inside.load();
    while (now > seen && !most_inside.compare_exchange_weak(seen, now)) {
    }
    if (now >= 3) side_by_side.Open();
    // A share: every listing takes a few round trips.
    std::this_thread::sleep_for(milliseconds(3));
    if (++begun > 20 && !side_by_side.Pass()) side_by_side.Open();  // no reader came: give up
    --inside;
  };
  SetReaderOptions options;
  options.readers = {2, 6, std::chrono::microseconds(1000)};
  options.probe = &probe;
  SetReader reader(library.base(), names, options);
  for (int s = 0; s < 6; ++s) ASSERT_TRUE(reader.Next(nullptr, milliseconds(50)).has_value());
  EXPECT_GT(most_inside.load(), 2) << "no reader was added";
  EXPECT_LE(most_inside.load(), 6);
}

TEST(SetReader, NothingIsReadBeforeTheFirstScanIsAskedFor) {
  Library library;
  std::vector<NativeString> names;
  std::map<NativeString, int> listed;
  MakeShape(library, {3, 1, 0}, names, listed);
  std::atomic<int> listings{0};
  ScanProbe probe;
  probe.listing_opened = [&](NativeStringView) { ++listings; };
  SetReaderOptions options;
  options.probe = &probe;
  {
    SetReader reader(library.base(), names, options);
    EXPECT_EQ(listings.load(), 0);
  }
  EXPECT_EQ(listings.load(), 0);
}

// A close that comes before the pass asks for its first set: nothing is
// read, and there is no set to hand over.
TEST(SetReader, AStopBeforeTheFirstScanReadsNothing) {
  Library library;
  std::vector<NativeString> names;
  std::map<NativeString, int> listed;
  MakeShape(library, {3, 1, 0}, names, listed);
  std::atomic<int> listings{0};
  ScanProbe probe;
  probe.listing_opened = [&](NativeStringView) { ++listings; };
  std::stop_source close;
  SetReaderOptions options;
  options.probe = &probe;
  options.stop = close.get_token();
  SetReader reader(library.base(), names, options);
  close.request_stop();
  EXPECT_FALSE(reader.Next(nullptr, milliseconds(5)).has_value());
  EXPECT_FALSE(reader.Next(nullptr, milliseconds(5)).has_value()) << "stays stopped";
  reader.Close();
  EXPECT_EQ(listings.load(), 0);
}

// The reader's cancel, as the fixture's blocked read asks for it.
class IoCanceller : public test::Canceller {
 public:
  void Cancel() const override { io_.Cancel(); }

 private:
  BlockedIo io_;  // of the thread that makes it
};

TEST(ReaderThread, CancelEndsABlockedReadOnWindowsOnly) {
  // On Linux a blocked read cannot be ended from another thread: the reader
  // is left behind instead, and Cancel must leave the read alone.
  const test::BlockedReadEnd end =
      test::CancelBlockedPipeRead([] { return std::make_unique<IoCanceller>(); });
  if (FilePath::kSeparator == '/') {
    EXPECT_EQ(end, test::BlockedReadEnd::kData);
    return;
  }
  EXPECT_EQ(end, test::BlockedReadEnd::kCancelled) << "ReadFile on a pipe, CancelSynchronousIo";
}

TEST(ReaderThread, DoneSignalWaitsWithThePumpRunning) {
  static const struct {
    const char* label;
    int set_after_pumps;  // -1: never set; 0: set before the wait
    bool answer;
  } kCases[] = {{"set before", 0, true}, {"set while waiting", 2, true}, {"never set", -1, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    DoneSignal done;
    std::atomic<int> pumps{0};
    if (c.set_after_pumps == 0) done.Set();
    std::thread setter([&] {
      if (c.set_after_pumps <= 0) return;
      if (WaitFor([&] { return pumps.load() >= c.set_after_pumps; })) done.Set();
    });
    const std::thread::id waiter = std::this_thread::get_id();
    bool pumped_elsewhere = false;
    const bool answer = done.WaitPumping(
        std::chrono::steady_clock::now() +
            (c.answer ? std::chrono::seconds(20) : milliseconds(150)),
        [&] {
          pumped_elsewhere |= std::this_thread::get_id() != waiter;
          ++pumps;
        },
        milliseconds(10));
    setter.join();
    EXPECT_EQ(answer, c.answer);
    EXPECT_FALSE(pumped_elsewhere);
    if (c.set_after_pumps > 0) {
      EXPECT_GE(pumps.load(), c.set_after_pumps);
    }
    if (!c.answer) {
      EXPECT_GE(pumps.load(), 1) << "the pump did not run while waiting";
    }
  }
}

TEST(SetReader, ReaderCountFollowsTheCores) {
  static const struct {
    unsigned cores;
    int fixed;
    int initial;
    int most;
  } kCases[] = {{0, 0, 2, 16}, {2, 0, 4, 16}, {4, 0, 8, 16}, {64, 0, 8, 16}, {2, 5, 5, 5}};
  for (const auto& c : kCases) {
    const PoolSize count = ReaderCountFor(c.cores, c.fixed);
    EXPECT_EQ(count.initial, c.initial) << c.cores << " cores, fixed " << c.fixed;
    EXPECT_EQ(count.most, c.most) << c.cores << " cores, fixed " << c.fixed;
  }
}

}  // namespace
}  // namespace fenmarrow
