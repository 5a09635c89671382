// Works out items 0, 1, 2, ... on worker threads a few steps ahead of the
// thread that uses them, and hands them over strictly in order. The pass
// reads the next sets this way while the window's thread renames the current
// one: the window's thread only ever waits, and keeps its pump running while
// it does.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace fenmarrow {

// How many sets to read at once, ahead of the renames, on a machine with
// `cores` cores (0 when unknown). A read mostly waits: on the disk or the
// share when the cache is cold, on the kernel's name lookups when it is
// warm; a few reads per core keep both busy. Each costs a thread and holds
// one result. 0 → 8, 2 → 8, 4 → 16, 64 → 16.
inline int ReadAheadDepth(unsigned cores) {
  return static_cast<int>(std::clamp(cores, 2u, 4u) * 4);
}

template <typename T>
class ReadAhead {
 public:
  // Works out item `index`; keep_going() turns false once the work should
  // end early (the result is then dropped).
  using Work = std::function<T(std::size_t index, const std::function<bool()>& keep_going)>;

  // Items 0..count-1, each worked out once by `work`, on `depth` threads
  // (at least 1), never more than `depth` items past the last one taken.
  // Nothing starts before the first call to Next.
  ReadAhead(std::size_t count, int depth, Work work)
      : count_(count),
        depth_(static_cast<std::size_t>(std::max(depth, 1))),
        work_(std::move(work)),
        slots_(depth_) {}

  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Stops the work under way and waits for every thread to end.
  ~ReadAhead() {
    Stop();
    for (std::thread& worker : workers_) worker.join();
  }

  // The next item in order: (3 items) → 0, 1, 2, then nullopt. While it is
  // not ready, keep_waiting runs on this thread at least every `interval`;
  // when it returns false, the work stops and Next returns nullopt, as it
  // does once stopped.
  std::optional<T> Next(const std::function<bool()>& keep_waiting,
                        std::chrono::steady_clock::duration interval) {
    StartWorkers();
    std::unique_lock<std::mutex> lock(mutex_);
    if (taken_ >= count_) return std::nullopt;
    std::optional<T>& slot = slots_[taken_ % depth_];
    while (!slot) {
      if (stopping_) return std::nullopt;
      if (ready_.wait_for(lock, interval, [&] { return slot.has_value() || stopping_; })) continue;
      lock.unlock();
      const bool go_on = !keep_waiting || keep_waiting();
      lock.lock();
      if (!go_on) {
        StopLocked();
        return std::nullopt;
      }
    }
    if (stopping_) return std::nullopt;
    std::optional<T> item = std::move(slot);
    slot.reset();
    ++taken_;
    lock.unlock();
    room_.notify_one();
    return item;
  }

  // Ends the work under way (keep_going turns false) and starts no more.
  void Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    StopLocked();
  }

 private:
  void StartWorkers() {
    if (started_) return;
    started_ = true;
    const std::size_t threads = std::min(depth_, count_);
    workers_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { RunWorker(); });
  }

  void StopLocked() {
    stopping_ = true;
    stop_.store(true, std::memory_order_relaxed);
    room_.notify_all();
    ready_.notify_all();
  }

  void RunWorker() {
    const std::function<bool()> keep_going = [this] {
      return !stop_.load(std::memory_order_relaxed);
    };
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      // Item `next_` may start once the one `depth_` places before it has
      // been taken: its slot is free then, and at most depth_ items are held.
      room_.wait(lock, [&] { return stopping_ || next_ >= count_ || next_ < taken_ + depth_; });
      if (stopping_ || next_ >= count_) return;
      const std::size_t index = next_++;
      lock.unlock();
      T item = work_(index, keep_going);
      lock.lock();
      if (stopping_) return;
      slots_[index % depth_] = std::move(item);
      if (index == taken_) ready_.notify_one();
    }
  }

  const std::size_t count_;
  const std::size_t depth_;
  const Work work_;

  std::mutex mutex_;
  std::condition_variable room_;         // a slot was freed, or stopping
  std::condition_variable ready_;        // the item awaited is in, or stopping
  std::vector<std::optional<T>> slots_;  // item i in slot i % depth_
  std::size_t next_ = 0;                 // the next item to start
  std::size_t taken_ = 0;                // items handed out so far
  bool stopping_ = false;
  std::atomic<bool> stop_{false};  // stopping_, for the work to poll without the lock

  bool started_ = false;  // only Next's thread touches it
  std::vector<std::thread> workers_;
};

}  // namespace fenmarrow
