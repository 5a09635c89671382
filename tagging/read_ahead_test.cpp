#include "tagging/read_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace fenmarrow {
namespace {

using std::chrono::milliseconds;

// Waits until `done` holds, for at most 10 s.
template <typename Condition>
bool WaitFor(Condition done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return true;
}

TEST(ReadAhead, DepthFollowsTheCoresWithinBounds) {
  static const struct {
    unsigned cores;
    int depth;
  } kCases[] = {{0, 8}, {1, 8}, {2, 8}, {3, 12}, {4, 16}, {64, 16}};
  for (const auto& c : kCases) EXPECT_EQ(ReadAheadDepth(c.cores), c.depth) << c.cores;
}

TEST(ReadAhead, HandsOutEveryItemOnceInOrderWhateverOrderTheyFinishIn) {
  static const struct {
    std::size_t count;
    int depth;
  } kCases[] = {{0, 2}, {1, 2}, {2, 8}, {7, 1}, {25, 2}, {25, 3}, {40, 8}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.count << " items, depth " << c.depth);
    const auto runs = std::make_unique<std::atomic<int>[]>(c.count + 1);
    ReadAhead<std::size_t> items(
        c.count, c.depth, [&](std::size_t index, const std::function<bool()>&) {
          ++runs[index];
          // Earlier items take longer: later ones finish first.
          std::this_thread::sleep_for(milliseconds(index % 3 == 0 ? 3 : 0));
          return index * 10;
        });
    std::vector<std::size_t> got;
    while (const auto item = items.Next(nullptr, milliseconds(50))) got.push_back(*item);
    ASSERT_EQ(got.size(), c.count);
    for (std::size_t i = 0; i < c.count; ++i) {
      EXPECT_EQ(got[i], i * 10);
      EXPECT_EQ(runs[i].load(), 1) << "item " << i;
    }
    EXPECT_FALSE(items.Next(nullptr, milliseconds(50)).has_value()) << "after the last";
  }
}

TEST(ReadAhead, WorksAtMostDepthItemsPastTheLastOneTaken) {
  constexpr std::size_t kCount = 12;
  constexpr int kDepth = 3;
  std::atomic<std::size_t> taken{0};
  std::atomic<std::size_t> started{0};
  std::atomic<bool> too_far{false};
  ReadAhead<std::size_t> items(kCount, kDepth,
                               [&](std::size_t index, const std::function<bool()>&) {
                                 ++started;
                                 if (index >= taken.load() + kDepth) too_far = true;
                                 return index;
                               });
  // The first item is taken and held; the next three are worked out ahead of
  // it, and no fourth one, however long the holder takes. (`taken` counts an
  // item as taken from the moment it is asked for.)
  taken = 1;
  ASSERT_EQ(items.Next(nullptr, milliseconds(50)), std::optional<std::size_t>(0));
  ASSERT_TRUE(WaitFor([&] { return started.load() == 1 + kDepth; }));
  std::this_thread::sleep_for(milliseconds(100));
  EXPECT_EQ(started.load(), 1u + kDepth) << "an item beyond the look-ahead was started";
  for (std::size_t i = 1; i < kCount; ++i) {
    taken = i + 1;
    const auto item = items.Next(nullptr, milliseconds(50));
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(*item, i);
  }
  EXPECT_FALSE(too_far.load());
}

TEST(ReadAhead, WaitingRunsKeepWaitingOnTheTakersThreadAndFalseStopsTheWork) {
  const std::thread::id taker = std::this_thread::get_id();
  std::atomic<int> working{0};
  std::atomic<int> stopped_early{0};
  int calls = 0;
  bool elsewhere = false;
  {
    ReadAhead<int> items(100, 4, [&](std::size_t, const std::function<bool()>& keep_going) {
      // Work that would never end by itself, like the walk of a huge set.
      ++working;
      while (keep_going()) std::this_thread::sleep_for(milliseconds(1));
      ++stopped_early;
      return 0;
    });
    const std::optional<int> item = items.Next(
        [&] {
          elsewhere |= std::this_thread::get_id() != taker;
          return ++calls < 3;
        },
        milliseconds(5));
    EXPECT_FALSE(item.has_value());
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(elsewhere) << "keep_waiting ran on a worker";
    EXPECT_FALSE(items.Next(nullptr, milliseconds(5)).has_value()) << "stays stopped";
  }  // joins every worker: none may be left waiting
  EXPECT_EQ(stopped_early.load(), working.load());
  EXPECT_LE(working.load(), 4);
}

TEST(ReadAhead, StopAndDestructionEndWorkUnderWay) {
  static const struct {
    const char* label;
    bool call_stop;  // else only the destructor ends it
  } kCases[] = {{"Stop", true}, {"destructor", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    std::atomic<int> working{0};
    std::atomic<int> ended{0};
    {
      ReadAhead<int> items(50, 2, [&](std::size_t index, const std::function<bool()>& keep_going) {
        if (index == 0) return 0;
        ++working;
        while (keep_going()) std::this_thread::sleep_for(milliseconds(1));
        ++ended;
        return 0;
      });
      ASSERT_EQ(items.Next(nullptr, milliseconds(50)), std::optional<int>(0));
      ASSERT_TRUE(WaitFor([&] { return working.load() == 2; }));
      if (c.call_stop) {
        items.Stop();
        EXPECT_FALSE(items.Next(nullptr, milliseconds(50)).has_value());
      }
    }
    EXPECT_EQ(ended.load(), 2);
  }
}

TEST(ReadAhead, NothingStartsBeforeTheFirstItemIsAskedFor) {
  std::atomic<int> started{0};
  {
    ReadAhead<int> items(5, 2, [&](std::size_t, const std::function<bool()>&) {
      ++started;
      return 0;
    });
    std::this_thread::sleep_for(milliseconds(20));
    EXPECT_EQ(started.load(), 0);
  }
  EXPECT_EQ(started.load(), 0);
}

}  // namespace
}  // namespace fenmarrow
