#include "tagging/rename_batch.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "fsquery/path_key.h"
#include "fsquery/set_reader.h"
#include "fsquery/thread_group.h"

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

}  // namespace

struct BatchRenamer::State : std::enable_shared_from_this<BatchRenamer::State> {
  const FilePath base;
  RenameWait wait;
  ReaderCount policy;
  ThreadGroup* threads = nullptr;  // the renamer's; null once it goes

  std::mutex mutex;
  std::condition_variable work;
  std::deque<std::vector<std::size_t>> tasks;  // of the batch under way
  std::uint64_t batch = 0;                     // whose results count
  std::vector<RenameOrder> orders;
  std::vector<std::optional<RenameResult>> results;
  std::stop_token stop;
  // Set as each order finishes, so that the waiting thread reports it; a
  // fresh one for each wait.
  std::shared_ptr<DoneSignal> changed = std::make_shared<DoneSignal>();
  std::size_t tasks_left = 0;
  std::vector<std::size_t> finished;  // orders finished, not yet told
  int workers = 0;
  int idle = 0;
  bool quit = false;
  std::array<Clock::duration, 4> recent{};
  std::size_t seen = 0;

  State(const FilePath& base_folder, RenameWait rename_wait, ReaderCount count)
      : base(base_folder), wait(std::move(rename_wait)), policy(count) {}

  void SpawnLocked() {
    if (threads == nullptr) return;
    ++workers;
    threads->Start([self = shared_from_this()] { self->Work(); });
  }

  // One more rename in flight while renames are slow and tasks wait with no
  // worker free: the workers wait on the share, not on a core.
  void MaybeGrowLocked(Clock::duration took) {
    recent[seen++ % recent.size()] = took;
    if (workers >= policy.most || seen < recent.size() || tasks.empty() || idle > 0) return;
    if (*std::min_element(recent.begin(), recent.end()) >= policy.slow) SpawnLocked();
  }

  void Work() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      ++idle;
      work.wait(lock, [this] { return quit || !tasks.empty(); });
      --idle;
      if (tasks.empty()) break;
      std::vector<std::size_t> task = std::move(tasks.front());
      tasks.pop_front();
      const std::uint64_t mine = batch;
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
        if (mine != batch) break;  // left behind by a batch that has gone
        results[index] = result;
        finished.push_back(index);
        changed->Set();
        MaybeGrowLocked(took);
      }
      if (mine == batch && --tasks_left == 0) changed->Set();
    }
  }
};

BatchRenamer::BatchRenamer(const FilePath& base, RenameWait wait, int at_once)
    : state_(std::make_shared<State>(
          base, std::move(wait),
          at_once > 0 ? ReaderCount{at_once, at_once, {}}
                      : ReaderCount{ReaderCountFor(std::thread::hardware_concurrency()).initial,
                                    kMostRenamesAtOnce, std::chrono::microseconds(500)})),
      threads_(std::make_unique<ThreadGroup>()) {
  state_->threads = threads_.get();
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
    state_->quit = true;
    state_->threads = nullptr;
  }
  state_->work.notify_all();
  // A rename left behind at a stop ends with the process: it holds its own
  // share of the state.
  threads_->Join(left_behind_ ? Clock::now() : Clock::time_point::max());
}

std::vector<std::optional<RenameResult>> BatchRenamer::Run(
    std::span<const RenameOrder> orders, const std::stop_token& stop,
    const std::function<void()>& pump, const Finished& finished,
    std::optional<std::chrono::milliseconds> stop_wait) {
  State& s = *state_;
  if (s.policy.most == 1) return RunOneByOne(orders, stop, pump, finished);
  {
    const std::lock_guard<std::mutex> lock(s.mutex);
    ++s.batch;
    s.orders.assign(orders.begin(), orders.end());
    s.results.assign(orders.size(), std::nullopt);
    s.tasks.clear();
    for (std::vector<std::size_t>& task : TasksOf(orders)) s.tasks.push_back(std::move(task));
    s.tasks_left = s.tasks.size();
    s.finished.clear();
    s.stop = stop;
    if (s.tasks_left == 0) return {};
    const int wanted = std::min<int>(s.policy.initial, static_cast<int>(s.tasks.size()));
    while (s.workers < wanted) s.SpawnLocked();
  }
  s.work.notify_all();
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
  ++s.batch;  // whatever is still in flight no longer counts
  s.tasks.clear();
  return std::move(s.results);
}

}  // namespace fenmarrow
