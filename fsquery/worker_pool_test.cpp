#include "fsquery/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "test_support/wait.h"

namespace fenmarrow {
namespace {

using std::chrono::microseconds;

// The rule step by step: each wait noted, with the pool as it then was, and
// how many more workers start.
TEST(PoolGrowth, DoublesOnlyWhileEveryRecentWaitWasSlowAndWorkWaits) {
  struct Note {
    int waited_us;
    int workers;
    std::size_t queued;
    int idle;
    int starts;
  };
  static const struct {
    const char* label;
    PoolSize size;
    std::vector<Note> notes;
  } kCases[] = {
      {"slow waits with work waiting: from the window's end on, doubling",
       {1, 4, microseconds(1000), 3},
       {{2000, 1, 5, 0, 0}, {2000, 1, 5, 0, 0}, {2000, 1, 5, 0, 1}, {1000, 2, 5, 0, 2}}},
      {"a share's readers: from 4 to 16 in two waits",
       {4, 16, microseconds(500), 2},
       {{20000, 4, 60, 0, 0}, {20000, 4, 60, 0, 4}, {20000, 8, 56, 0, 8}, {20000, 16, 48, 0, 0}}},
      {"one fast wait holds it back until it leaves the window",
       {1, 4, microseconds(1000), 3},
       {{2000, 1, 5, 0, 0},
        {2000, 1, 5, 0, 0},
        {999, 1, 5, 0, 0},
        {2000, 1, 5, 0, 0},
        {2000, 1, 5, 0, 0},
        {2000, 1, 5, 0, 1}}},
      {"never beyond the most",
       {2, 3, microseconds(1000), 1},
       {{5000, 2, 9, 0, 1}, {5000, 3, 9, 0, 0}, {5000, 4, 9, 0, 0}}},
      {"never more than the work waiting beyond the idle workers",
       {1, 8, microseconds(1000), 1},
       {{5000, 3, 0, 0, 0}, {5000, 3, 2, 2, 0}, {5000, 3, 3, 2, 1}, {5000, 4, 3, 1, 2}}},
      {"a fixed size never grows",
       {4, 4, microseconds(0), 1},
       {{0, 4, 9, 0, 0}, {5000, 4, 9, 0, 0}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    PoolGrowth growth(c.size);
    for (std::size_t i = 0; i < c.notes.size(); ++i) {
      const Note& n = c.notes[i];
      EXPECT_EQ(growth.Note(microseconds(n.waited_us), n.workers, n.queued, n.idle), n.starts)
          << "note " << i;
    }
  }
}

// The pool grows as its jobs note their waits, with no clock: a job notes a
// made-up wait and is then held, so that what the pool started is known
// once the jobs are inside the gate (a worker starts within NoteWait).
TEST(WorkerPool, GrowsFromWhatItsJobsNoteAndQuitsAtOnce) {
  static const struct {
    const char* label;
    PoolSize size;
    microseconds noted;
    int jobs;
    int held;  // jobs under way at once, in the end
  } kCases[] = {
      {"slow: grows to the most", {1, 3, microseconds(1000), 1}, microseconds(5000), 6, 3},
      {"fast: stays at the first", {2, 6, microseconds(1000), 1}, microseconds(10), 6, 2},
      {"fewer jobs than the first: no idle thread",
       {4, 8, microseconds(1000), 1},
       microseconds(10),
       2,
       2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    test::Gate gate;
    std::atomic<int> ran{0};
    std::atomic<int> saw_quit{0};
    WorkerPool pool(c.size);
    EXPECT_EQ(pool.workers(), 0) << "no thread before the first job";
    // Every job is queued before the first notes its wait: what the pool
    // sees waiting then does not hang on how soon its thread started.
    test::Gate all_posted;
    for (int j = 0; j < c.jobs; ++j) {
      pool.Post([&] {
        ++ran;
        EXPECT_TRUE(all_posted.Pass());
        pool.NoteWait(c.noted);
        EXPECT_TRUE(gate.Pass());
        if (pool.quit_token().stop_requested()) ++saw_quit;
      });
    }
    all_posted.Open();
    ASSERT_TRUE(gate.WaitUntilInside(c.held));
    // Every worker started is held: one more would have taken a job.
    EXPECT_EQ(pool.workers(), c.held);
    EXPECT_EQ(ran.load(), c.held);
    pool.Quit();
    pool.Post([&] { ++ran; });  // dropped
    gate.Open();
    EXPECT_TRUE(pool.Close());
    EXPECT_EQ(pool.workers(), 0);
    EXPECT_EQ(ran.load(), c.held) << "a job queued before the quit ran after it";
    EXPECT_EQ(saw_quit.load(), c.held) << "the jobs under way did not see the quit";
  }
}

}  // namespace
}  // namespace fenmarrow
