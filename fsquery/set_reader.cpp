#include "fsquery/set_reader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "fsquery/folder_walk.h"

namespace fenmarrow {
namespace {

using Clock = std::chrono::steady_clock;

struct FolderJob {
  // The folder the job's folder was listed in, kept open until its last
  // subfolder has been opened from it; null for the set itself.
  std::shared_ptr<FolderReader> parent;
  NativeString name;      // in `parent`, or the set's name in the base folder
  NativeString relative;  // from the set: "", "sub", "sub/deeper"
  int depth = 0;
  FolderRole role = FolderRole::kSet;
  std::size_t set = 0;
};

struct SetSlot {
  SetScan scan;
  // Folders waiting to be read, the last one first: a set is read depth
  // first, so that few folders are held open for their subfolders at a time.
  std::vector<FolderJob> jobs;
  std::size_t pending = 0;  // folders waiting or being read
  bool done = false;
};

}  // namespace

PoolSize ReaderCountFor(unsigned cores, int fixed) {
  // Two per core while the disk answers at once: a reader waits now and
  // then even on a warm disk, and more only contend in the kernel. Up to 16
  // when each listing costs round trips: a share answers requests side by
  // side (over sshfs, 16 readers beat 8, 24, 32 and 48).
  const std::chrono::microseconds slow{500};
  // Judged on the last 8 listings: one that answers at once says the
  // disk is not the wait.
  constexpr std::size_t kWindow = 8;
  if (fixed > 0) return {fixed, fixed, slow, kWindow};
  const int initial = static_cast<int>(std::clamp(cores, 1u, 4u)) * 2;
  return {initial, 16, slow, kWindow};
}

struct SetReader::State : std::enable_shared_from_this<SetReader::State> {
  State(const FilePath& base_folder, std::vector<NativeString> set_names,
        const SetReaderOptions& options, WorkerPool& workers)
      : base(base_folder),
        names(std::move(set_names)),
        in_flight(static_cast<std::size_t>(std::max(options.sets_in_flight, 1))),
        slow(options.readers.slow),
        quick_enough(options.readers.window),
        max_depth(options.max_depth),
        counting(options.counting),
        probe(options.probe != nullptr ? std::optional<ScanProbe>(*options.probe) : std::nullopt),
        pool(&workers),
        quit(workers.quit_token()) {}

  const FilePath base;
  const std::vector<NativeString> names;
  const std::size_t in_flight;
  const std::chrono::microseconds slow;
  const std::size_t quick_enough;  // quick listings in a row to read freely
  const int max_depth;
  const CountingRule counting;
  const std::optional<ScanProbe> probe;

  std::mutex mutex;
  std::condition_variable ready;  // the set awaited is done, or stopping
  std::deque<SetSlot> slots;      // sets taken .. admitted - 1
  std::size_t taken = 0;          // scans handed over
  std::size_t admitted = 0;       // sets whose reading has begun
  std::size_t queued = 0;         // folders waiting, all sets together
  std::size_t reading = 0;        // sets begun and not yet read whole
  bool started = false;
  bool gently = false;      // ReadGently
  bool waited_for = false;  // Next waits for the first set
  // Listings in a row, the latest ones, that brought their first entry in
  // under `slow`.
  std::size_t quick_in_a_row = 0;

  // The SetReader's pool: each folder waiting is one job in it. Reached
  // only under the lock and while `quit` is not set: the pool quits under
  // this lock (StopLocked), and goes only after that.
  WorkerPool* const pool;
  // The pool's quit flag, the one stop of the reading; it outlives the pool
  // for a reader left behind.
  const std::stop_token quit;

  bool stopping() const { return quit.stop_requested(); }

  void StopLocked() {
    if (!stopping()) pool->Quit();
    ready.notify_all();
  }

  // A folder waits: one job more for the pool, which reads whichever folder
  // comes first when a worker takes it.
  void QueueLocked(std::size_t folders) {
    queued += folders;
    for (std::size_t i = 0; i < folders; ++i) {
      pool->Post([self = shared_from_this()] { self->ReadOne(); });
    }
  }

  // Begins reading sets while there is room for them. While listings wait,
  // at most kSetsReadAtOnce at a time, and a few when reading gently and
  // nobody waits.
  void AdmitLocked() {
    const bool held_back = quick_in_a_row < quick_enough;
    while (admitted < names.size() && admitted - taken < in_flight &&
           (!held_back ||
            (reading < kSetsReadAtOnce && (!gently || waited_for || reading < kSetsReadGently)))) {
      SetSlot& slot = slots.emplace_back();
      FolderJob root;
      root.name = names[admitted];
      root.set = admitted;
      slot.jobs.push_back(std::move(root));
      slot.pending = 1;
      ++admitted;
      ++reading;
      if (probe && probe->set_begun) probe->set_begun(admitted - 1, reading, waited_for);
      QueueLocked(1);
    }
  }

  void StartLocked() {
    if (started || stopping()) return;
    started = true;
    AdmitLocked();
  }

  // The folder to read next: from the earliest set that has one waiting, so
  // that sets finish about in the order they are handed over.
  FolderJob TakeJobLocked() {
    for (SetSlot& slot : slots) {
      if (slot.jobs.empty()) continue;
      FolderJob job = std::move(slot.jobs.back());
      slot.jobs.pop_back();
      --queued;
      return job;
    }
    return {};  // never: queued > 0
  }

  // One job of the pool: the next folder waiting, if the reading still
  // goes on.
  void ReadOne() {
    std::unique_lock<std::mutex> lock(mutex);
    if (stopping() || queued == 0) return;
    FolderJob job = TakeJobLocked();
    lock.unlock();
    const std::function<bool()> keep_going = [token = quit] { return !token.stop_requested(); };
    Read(std::move(job), keep_going, lock);
  }

  // Reads one folder with the lock released, then files what it found and
  // returns with the lock held.
  void Read(FolderJob job, const std::function<bool()>& keep_going,
            std::unique_lock<std::mutex>& lock) {
    const auto start = Clock::now();
    auto reader = job.parent ? std::make_shared<FolderReader>(*job.parent, job.name)
                             : std::make_shared<FolderReader>(base.Append(job.name));
    job.parent.reset();
    FolderTally tally;
    std::vector<NativeString> folders;
    Clock::duration open_took = Clock::now() - start;
    if (reader->status() != ReadStatus::kOk) {
      tally.why =
          job.depth == 0 ? SetOpenProblem(reader->status()) : ChildOpenProblem(reader->status());
    } else {
      NativeString probe_name;
      if (probe) {
        probe_name = names[job.set];
        if (!job.relative.empty()) probe_name.append(1, FilePath::kSeparator) += job.relative;
      }
      FolderVisit visit;
      visit.role = job.role;
      visit.relative = job.relative;
      visit.probe_name = probe_name;
      visit.probe = probe ? &*probe : nullptr;
      visit.counting = &counting;
      visit.keep_going = &keep_going;
      // The probe stands for the disk in tests: a slow one makes slow
      // listings.
      TellOpened(visit);
      open_took = Clock::now() - start;
      folders = ReadFolder(*reader, visit, tally);
      open_took += tally.first_entry;
    }
    const bool too_deep = !folders.empty() && job.depth >= max_depth;
    std::vector<FolderJob> children;
    if (!too_deep && !tally.stopped) {
      children.reserve(folders.size());
      // Pushed last first, so that they are read in listing order.
      for (auto name = folders.rbegin(); name != folders.rend(); ++name) {
        FolderJob& child = children.emplace_back();
        child.parent = reader;
        child.relative = job.relative;
        if (!child.relative.empty()) child.relative.push_back(FilePath::kSeparator);
        child.relative += *name;
        child.role = ChildRole(job.role, *name);
        child.name = std::move(*name);
        child.depth = job.depth + 1;
        child.set = job.set;
      }
    }
    reader.reset();
    lock.lock();
    if (stopping()) return;
    quick_in_a_row = open_took < slow ? quick_in_a_row + 1 : 0;
    SetSlot& slot = slots[job.set - taken];
    AddTally(slot.scan, tally, job.relative);
    if (too_deep) NoteProblem(slot.scan, ScanProblem::kTooDeep, job.relative);
    slot.pending += children.size();
    for (FolderJob& child : children) slot.jobs.push_back(std::move(child));
    QueueLocked(children.size());
    if (--slot.pending == 0) {
      slot.done = true;
      --reading;
      if (job.set == taken) ready.notify_one();
      AdmitLocked();
    }
    // Slow first entries: the readers wait on the disk or the share, not
    // on a core.
    pool->NoteWait(open_took);
  }
};

SetReader::SetReader(const FilePath& base, std::vector<NativeString> names,
                     SetReaderOptions options)
    : pool_(options.readers),
      keep_alive_(std::move(options.keep_alive)),
      stop_wait_(options.stop_wait) {
  state_ = std::make_shared<State>(base, std::move(names), options, pool_);
  // A close stops the readers at once, wherever the renaming thread is.
  if (options.stop.stop_possible()) {
    on_stop_.emplace(options.stop, [state = state_] {
      const std::lock_guard<std::mutex> lock(state->mutex);
      state->StopLocked();
    });
  }
}

SetReader::~SetReader() { Close(); }

std::optional<SetScan> SetReader::Next(const std::function<bool()>& keep_waiting,
                                       std::chrono::steady_clock::duration interval) {
  State& s = *state_;
  std::unique_lock<std::mutex> lock(s.mutex);
  s.StartLocked();
  // A stop that came before the first call admitted nothing: there is no
  // slot to look at.
  if (s.stopping() || s.taken >= s.names.size()) return std::nullopt;
  if (!s.slots.front().done) {
    // Waited for: every free place is filled, however gently it reads.
    s.waited_for = true;
    s.AdmitLocked();
  }
  while (!s.stopping() && !s.slots.front().done) {
    if (s.ready.wait_for(lock, interval, [&s] { return s.slots.front().done || s.stopping(); })) {
      continue;
    }
    lock.unlock();
    const bool go_on = !keep_waiting || keep_waiting();
    lock.lock();
    if (!go_on) {
      s.StopLocked();
      return std::nullopt;
    }
  }
  s.waited_for = false;
  if (s.stopping()) return std::nullopt;
  std::optional<SetScan> scan = std::move(s.slots.front().scan);
  s.slots.pop_front();
  ++s.taken;
  s.AdmitLocked();
  return scan;
}

void SetReader::Start() {
  const std::lock_guard<std::mutex> lock(state_->mutex);
  state_->StartLocked();
}

void SetReader::ReadGently() {
  const std::lock_guard<std::mutex> lock(state_->mutex);
  state_->gently = true;
}

void SetReader::Stop() {
  const std::lock_guard<std::mutex> lock(state_->mutex);
  state_->StopLocked();
}

bool SetReader::Close() {
  Stop();
  // A reader left behind holds its share of the state, so nothing it may
  // still touch is freed under it.
  return pool_.Close(stop_wait_ ? Clock::now() + *stop_wait_ : Clock::time_point::max(),
                     keep_alive_, /*cancel_io=*/true);
}

}  // namespace fenmarrow
