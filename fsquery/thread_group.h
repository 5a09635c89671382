// The one way the program starts threads, after the scoped threads of a
// parallel directory walker: a group starts them and waits for them all
// before it goes, or, once told how long it may wait, leaves behind those
// blocked in a listing that cannot be interrupted. Beside it, what waiting
// for threads needs of the platform: ending the I/O a thread is blocked in,
// and waiting while the window stays alive.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace fenmarrow {

// The calling thread, as another thread may cancel its blocked I/O.
class BlockedIo {
 public:
  BlockedIo();  // of the calling thread
  ~BlockedIo();
  BlockedIo(const BlockedIo&) = delete;
  BlockedIo& operator=(const BlockedIo&) = delete;

  // From any thread: the synchronous I/O call that thread is blocked in, if
  // any, fails at once (Windows: a listing of a share that stopped answering
  // ends with ERROR_OPERATION_ABORTED). A call that starts just after is not
  // touched: call again while waiting. Does nothing on Linux, where a read of
  // a hung mount cannot be cancelled.
  void Cancel() const;

 private:
  struct Impl;                  // defined by the platform file
  std::unique_ptr<Impl> impl_;  // null where there is nothing to cancel
};

// How often a thread that waits for others runs the window's pump: often
// enough that the window never looks hung, however long the wait.
inline constexpr std::chrono::milliseconds kPumpInterval{50};

// Set once by one thread, waited for by another with the window's pump
// running: at least every `interval`, and on Windows also as soon as a window
// message comes.
class DoneSignal {
 public:
  DoneSignal();
  ~DoneSignal();
  DoneSignal(const DoneSignal&) = delete;
  DoneSignal& operator=(const DoneSignal&) = delete;

  void Set();

  // True once Set has been called; false when `deadline` came first.
  // (set after 10 ms, deadline in 1 s) → true after about 10 ms.
  bool WaitPumping(std::chrono::steady_clock::time_point deadline,
                   const std::function<void()>& pump, std::chrono::milliseconds interval);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class ThreadGroup {
 public:
  ThreadGroup();
  // Waits for every thread that was not left behind.
  ~ThreadGroup();
  ThreadGroup(const ThreadGroup&) = delete;
  ThreadGroup& operator=(const ThreadGroup&) = delete;

  // Runs `work` on a new thread of the group. What it touches must outlive
  // the group's Join, or, where Join may leave it behind, be its own.
  void Start(std::function<void()> work);

  // Waits until every thread started so far has ended, or `deadline` has
  // come; with `pump`, runs it at least every `interval` (and on Windows as
  // soon as a window message comes) meanwhile. True when every thread ended.
  // (two threads ending after 10 ms, no deadline) → true after about 10 ms.
  bool Wait(std::chrono::steady_clock::time_point deadline, const std::function<void()>& pump = {},
            std::chrono::milliseconds interval = kPumpInterval);

  // Wait, then the threads are done with: joined when all ended, else left
  // to end on their own (detached). True when every thread ended.
  bool Join(
      std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max(),
      const std::function<void()>& pump = {}, std::chrono::milliseconds interval = kPumpInterval);

  // Threads started and neither joined nor left behind.
  std::size_t running() const { return threads_.size(); }

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::vector<std::thread> threads_;
};

}  // namespace fenmarrow
