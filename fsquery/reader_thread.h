// What the set readers need of the platform beyond reading folders: ending
// the I/O a reader is blocked in, and waiting for the readers while the
// window stays alive. Used inside fsquery/ only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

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

}  // namespace fenmarrow
