#include "tagging/rename_batch.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "fsquery/path_key.h"
#include "fsquery/set_reader.h"

namespace fenmarrow {
namespace {

using Clock = std::chrono::steady_clock;

// The orders as tasks: each independent order alone, and every order whose
// names meet another's, together in list order. Names meet regardless of
// letter case on any volume: a camera's exFAT card or a share ignores case
// on Linux too, where two such renames side by side would race for one
// name, and a volume that a fallback renames by looking first could let
// one replace the other's empty folder.
std::vector<std::vector<std::size_t>> TasksOf(std::span<const RenameOrder> orders) {
  std::map<NativeString, int> uses;
  for (const RenameOrder& order : orders) {
    const NativeString from = CaseBlindNameKey(order.from);
    const NativeString to = CaseBlindNameKey(order.to);
    ++uses[from];
    if (to != from) ++uses[to];
  }
  std::vector<std::vector<std::size_t>> tasks;
  std::vector<std::size_t> tangled;
  for (std::size_t i = 0; i < orders.size(); ++i) {
    if (uses[CaseBlindNameKey(orders[i].from)] > 1 || uses[CaseBlindNameKey(orders[i].to)] > 1) {
      tangled.push_back(i);
    } else {
      tasks.push_back({i});
    }
  }
  if (!tangled.empty()) tasks.push_back(std::move(tangled));
  return tasks;
}

// The rename, and, when it answered an error that may hide a rename made
// all the same (a share that lost its answer), whether it was.
RenameResult RenameMadeOrNot(const FilePath& base, const RenameOrder& order,
                             const RenameWait& wait) {
  const RenameResult result = RenameFolderWaiting(base, order.from, order.to, wait, order.origin, order.seen);
  if (MayHaveRenamed(result) && RenameHappened(base, order.from, order.to)) {
    return RenameResult::kRenamed;
  }
  return result;
}

// The pool's size: `at_once` throughout; one where the system takes the
// renames of a folder one at a time anyway (Linux), so that between two
// renames the folder is free for the readers' lookups; else a few per core
// at first, growing to kMostRenamesAtOnce while renames are slow (a share).
// Judged on the last 4 renames: a batch holds 32 at most.
PoolSize RenamerCount(int at_once) {
  constexpr std::size_t kWindow = 4;
  if (at_once > 0) return {at_once, at_once, {}, kWindow};
  if (kRenamesInAFolderGoOneAtATime) return {1, 1, {}, kWindow};
  return {ReaderCountFor(std::thread::hardware_concurrency()).initial, kMostRenamesAtOnce,
          std::chrono::microseconds(500), kWindow};
}

}  // namespace

struct BatchRenamer::State {
  const FilePath base;
  RenameWait wait;
  // The renamer's pool; null once the renamer goes (a rename left in
  // flight past a stop finishes on its own).
  WorkerPool* pool = nullptr;

  std::mutex mutex;
  std::uint64_t batch = 0;  // whose results count
  std::vector<RenameOrder> orders;
  std::vector<std::optional<RenameResult>> results;
  std::stop_token stop;
  // Set as each order finishes, so that the waiting thread reports it; a
  // fresh one for each wait.
  std::shared_ptr<DoneSignal> changed = std::make_shared<DoneSignal>();
  std::size_t tasks_left = 0;
  std::vector<std::size_t> finished;  // orders finished, not yet told

  State(const FilePath& base_folder, RenameWait rename_wait)
      : base(base_folder), wait(std::move(rename_wait)) {}

  // One job of the pool: the orders of one task of batch `mine`, in order.
  void RunTask(const std::vector<std::size_t>& task, std::uint64_t mine) {
    std::unique_lock<std::mutex> lock(mutex);
    if (mine != batch) return;  // a batch that has gone
    const std::stop_token token = stop;
    for (const std::size_t index : task) {
      if (token.stop_requested()) break;  // the rest are not started
      const RenameOrder order = orders[index];
      lock.unlock();
      RenameWait own = wait;
      own.keep_going = [token] { return !token.stop_requested(); };
      const auto start = Clock::now();
      const RenameResult result = RenameMadeOrNot(base, order, own);
      const auto took = Clock::now() - start;
      lock.lock();
      if (mine != batch) return;  // left behind by a batch that has gone
      results[index] = result;
      finished.push_back(index);
      changed->Set();
      // Slow renames: the workers wait on the share, not on a core.
      if (pool != nullptr) pool->NoteWait(took);
    }
    if (--tasks_left == 0) changed->Set();
  }
};

BatchRenamer::BatchRenamer(const FilePath& base, RenameWait wait, int at_once)
    : state_(std::make_shared<State>(base, std::move(wait))),
      pool_(std::make_unique<WorkerPool>(RenamerCount(at_once))),
      one_by_one_(at_once == 1) {
  state_->pool = pool_.get();
}

std::vector<std::optional<RenameResult>> BatchRenamer::RunOneByOne(
    std::span<const RenameOrder> orders, const std::stop_token& stop,
    const std::function<void()>& pump, const Finished& finished) {
  // One at a time needs no other thread: each rename on this one, in list
  // order, with the window pumped while a brief lock is waited out.
  std::vector<std::optional<RenameResult>> results(orders.size());
  RenameWait wait = state_->wait;
  wait.keep_going = [&stop, &pump] {
    if (pump) pump();
    return !stop.stop_requested();
  };
  for (std::size_t i = 0; i < orders.size(); ++i) {
    if (stop.stop_requested()) break;
    results[i] = RenameMadeOrNot(state_->base, orders[i], wait);
    if (finished) finished(i, *results[i]);
  }
  return results;
}

BatchRenamer::~BatchRenamer() {
  {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    state_->pool = nullptr;
  }
  // A rename left behind at a stop ends with the process: it holds its own
  // share of the state.
  pool_->Close(left_behind_ ? Clock::now() : Clock::time_point::max());
}

std::vector<std::optional<RenameResult>> BatchRenamer::Run(
    std::span<const RenameOrder> orders, const std::stop_token& stop,
    const std::function<void()>& pump, const Finished& finished,
    std::optional<std::chrono::milliseconds> stop_wait) {
  State& s = *state_;
  if (one_by_one_) return RunOneByOne(orders, stop, pump, finished);
  {
    const std::lock_guard<std::mutex> lock(s.mutex);
    ++s.batch;
    s.orders.assign(orders.begin(), orders.end());
    s.results.assign(orders.size(), std::nullopt);
    std::vector<std::vector<std::size_t>> tasks = TasksOf(orders);
    s.tasks_left = tasks.size();
    s.finished.clear();
    s.stop = stop;
    if (s.tasks_left == 0) return {};
    for (std::vector<std::size_t>& task : tasks) {
      s.pool->Post(
          [state = state_, task = std::move(task), mine = s.batch] { state->RunTask(task, mine); });
    }
  }
  std::optional<Clock::time_point> give_up;
  for (;;) {
    std::shared_ptr<DoneSignal> changed;
    std::vector<std::pair<std::size_t, RenameResult>> told;
    bool all_done;
    {
      const std::lock_guard<std::mutex> lock(s.mutex);
      changed = s.changed;
      for (const std::size_t index : s.finished) told.emplace_back(index, *s.results[index]);
      s.finished.clear();
      all_done = s.tasks_left == 0;
    }
    if (finished) {
      for (const auto& [index, result] : told) finished(index, result);
    }
    if (all_done) break;
    const auto now = Clock::now();
    if (stop.stop_requested() && stop_wait && !give_up) give_up = now + *stop_wait;
    if (give_up && now >= *give_up) {
      left_behind_ = true;
      break;
    }
    const auto until = give_up ? std::min(*give_up, now + kPumpInterval) : now + kPumpInterval;
    if (changed->WaitPumping(until, pump, kPumpInterval)) {
      const std::lock_guard<std::mutex> lock(s.mutex);
      if (s.changed == changed) s.changed = std::make_shared<DoneSignal>();
    }
  }
  const std::lock_guard<std::mutex> lock(s.mutex);
  ++s.batch;  // whatever is still in flight or queued no longer counts
  return std::move(s.results);
}

}  // namespace fenmarrow
