#include "fsquery/worker_pool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace fenmarrow {

using Clock = std::chrono::steady_clock;

PoolGrowth::PoolGrowth(const PoolSize& size)
    : size_(size), recent_(std::max<std::size_t>(size.window, 1)) {}

int PoolGrowth::Note(Clock::duration waited, int workers, std::size_t queued, int idle) {
  recent_[seen_++ % recent_.size()] = waited;
  if (workers >= size_.most || seen_ < recent_.size()) return 0;
  const std::size_t free = static_cast<std::size_t>(std::max(idle, 0));
  if (queued <= free) return 0;
  if (*std::min_element(recent_.begin(), recent_.end()) < size_.slow) return 0;
  const std::size_t waiting = queued - free;
  return static_cast<int>(
      std::min<std::size_t>({static_cast<std::size_t>(std::max(workers, 1)),
                             static_cast<std::size_t>(size_.most - workers), waiting}));
}

struct WorkerPool::State {
  explicit State(const PoolSize& pool_size) : size(pool_size), growth(pool_size) {}

  const PoolSize size;
  std::mutex mutex;
  std::condition_variable work;  // a job was queued, or quitting
  std::deque<Job> jobs;
  PoolGrowth growth;
  std::stop_source quit;
  bool open = true;  // workers may start; false once Close began
  int workers = 0;   // started and not ended
  int idle = 0;      // waiting for a job
  // One per worker while it runs, for Close to cancel its blocked I/O.
  std::vector<std::unique_ptr<BlockedIo>> blocked_io;

  void Work(std::size_t index) {
    auto io = std::make_unique<BlockedIo>();
    std::unique_lock<std::mutex> lock(mutex);
    blocked_io[index] = std::move(io);
    for (;;) {
      ++idle;
      work.wait(lock, [this] { return quit.stop_requested() || !jobs.empty(); });
      --idle;
      if (quit.stop_requested()) break;
      Job job = std::move(jobs.front());
      jobs.pop_front();
      lock.unlock();
      job();
      job = nullptr;  // what it holds goes outside the lock
      lock.lock();
    }
    blocked_io[index].reset();
    --workers;
  }
};

WorkerPool::WorkerPool(const PoolSize& size) : state_(std::make_shared<State>(size)) {}

WorkerPool::~WorkerPool() { Close(); }

void WorkerPool::StartWorkerLocked() {
  State& s = *state_;
  const std::size_t index = s.blocked_io.size();
  s.blocked_io.emplace_back();
  ++s.workers;
  // A worker left behind by Close holds the state; the group itself is
  // only touched here, under the lock, while the pool is open.
  threads_.Start([state = state_, index] { state->Work(index); });
}

void WorkerPool::Post(Job job) {
  State& s = *state_;
  {
    const std::lock_guard<std::mutex> lock(s.mutex);
    if (s.quit.stop_requested()) return;
    s.jobs.push_back(std::move(job));
    // Up to `initial` as work comes, while jobs wait with no worker free.
    if (s.open && s.workers < s.size.initial && s.jobs.size() > static_cast<std::size_t>(s.idle)) {
      StartWorkerLocked();
    }
  }
  s.work.notify_one();
}

void WorkerPool::NoteWait(Clock::duration waited) {
  State& s = *state_;
  const std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.open || s.quit.stop_requested()) return;
  for (int more = s.growth.Note(waited, s.workers, s.jobs.size(), s.idle); more > 0; --more) {
    StartWorkerLocked();
  }
}

void WorkerPool::Quit() {
  State& s = *state_;
  {
    // Under the lock, so that no worker checks the flag and then sleeps
    // through the wake-up.
    const std::lock_guard<std::mutex> lock(s.mutex);
    s.quit.request_stop();
    s.jobs.clear();
  }
  s.work.notify_all();
}

bool WorkerPool::quitting() const { return state_->quit.stop_requested(); }

std::stop_token WorkerPool::quit_token() const { return state_->quit.get_token(); }

int WorkerPool::workers() const {
  const std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->workers;
}

bool WorkerPool::Close(Clock::time_point deadline, const std::function<void()>& pump,
                       bool cancel_io) {
  if (closed_) return all_ended_;
  closed_ = true;
  State& s = *state_;
  Quit();
  {
    const std::lock_guard<std::mutex> lock(s.mutex);
    s.open = false;  // from here on nothing starts a thread: the group is ours alone
  }
  for (;;) {
    if (cancel_io) {
      const std::lock_guard<std::mutex> lock(s.mutex);
      for (const auto& io : s.blocked_io) {
        if (io) io->Cancel();
      }
    }
    const auto now = Clock::now();
    // A cancel misses a call that starts just after it: cancel again at
    // each step.
    const auto step = cancel_io ? std::min(deadline, now + kPumpInterval) : deadline;
    if (threads_.Wait(step, pump, kPumpInterval) || now >= deadline) break;
  }
  all_ended_ = threads_.Join(Clock::now());
  return all_ended_;
}

}  // namespace fenmarrow
