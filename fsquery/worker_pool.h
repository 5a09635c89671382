// One elastic pool of worker threads, after the pool of a parallel
// directory walker: jobs wait in one queue, whichever worker is free takes
// the next, and one quit flag ends them all. The set reader lists its
// folders with one, the renamer makes a batch's renames with another.
// A listing of a share or a rename over it is mostly waiting for round
// trips, and many side by side hide them, while on a warm local disk more
// threads only contend. So a pool starts a few workers and doubles them
// while the jobs say they waited on the disk.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

#include "fsquery/thread_group.h"

namespace fenmarrow {

// How many workers a pool runs: up to `initial` as jobs come, then one
// more at a time, up to `most`, while each of the last `window` waits that
// the jobs noted took `slow` or longer.
struct PoolSize {
  int initial = 1;
  int most = 1;
  std::chrono::microseconds slow{0};
  std::size_t window = 8;
};

// The growth rule alone, with no thread and no clock: the waits are handed
// in. The workers double when fewer than `most` run, jobs wait with no
// worker free to take them, and the last `window` waits all took `slow` or
// longer (a single fast one says the disk answers at once: more threads
// would only contend). Doubling, not one at a time: on a share every
// listing waits for the network, and a pool that grew by one per wait
// spent the first 200 ms of a reading below its most. Never more than the
// jobs waiting beyond the idle workers, nor beyond `most`.
// ({1, 3, 1 ms, window 2}; waits 2 ms, 2 ms, with 1 worker, 4 jobs queued,
// 0 idle) → 0 (one wait seen), 1; ({4, 16, …}; a slow wait, 4 workers, 64
// jobs queued, 0 idle) → 4.
class PoolGrowth {
 public:
  explicit PoolGrowth(const PoolSize& size);

  // One job's wait, with the pool as it is now: how many more workers
  // should start.
  int Note(std::chrono::steady_clock::duration waited, int workers, std::size_t queued, int idle);

 private:
  PoolSize size_;
  std::vector<std::chrono::steady_clock::duration> recent_;  // the last `window` waits
  std::size_t seen_ = 0;
};

class WorkerPool {
 public:
  using Job = std::function<void()>;

  // Starts no thread before the first job.
  explicit WorkerPool(const PoolSize& size);
  // Close() with no deadline, unless closed already.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues `job`, for the next free worker; starts a worker while fewer
  // than `initial` run and none is free. Dropped once quitting. From any
  // thread, a job's too.
  void Post(Job job);

  // How long a job waited on the disk or the share (a listing's first
  // entry, a rename's answer): may start one more worker (PoolGrowth).
  // From any thread while the pool lives.
  void NoteWait(std::chrono::steady_clock::duration waited);

  // The one quit flag: the jobs queued are dropped, no job starts, and the
  // workers end once their job returns. A job under way sees it through
  // quit_token(), which stays valid after the pool has gone.
  void Quit();
  bool quitting() const;
  std::stop_token quit_token() const;

  // Workers started so far and not ended: for tests.
  int workers() const;

  // Quits, then waits for the workers until `deadline`, running `pump`
  // every kPumpInterval meanwhile; with `cancel_io`, also cancels the I/O
  // each one is blocked in, again at each step (BlockedIo). Those left then
  // end on their own, with the jobs that hold them: a job must own what it
  // touches, or reach it only while quit_token() says the pool lives.
  // True when every worker ended.
  bool Close(
      std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max(),
      const std::function<void()>& pump = {}, bool cancel_io = false);

  struct State;

 private:
  void StartWorkerLocked();

  std::shared_ptr<State> state_;
  ThreadGroup threads_;
  bool closed_ = false;
  bool all_ended_ = true;  // what Close found
};

}  // namespace fenmarrow
