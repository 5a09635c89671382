// Waiting on what another thread does, never on the clock: a test that
// waits for a condition fails only when the condition never comes, however
// loaded the machine.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace fenmarrow::test {

// Long enough that only a hang runs out, on the slowest machine we run on.
inline constexpr std::chrono::seconds kPatience{30};

// Waits until `done()` holds, looking every millisecond; false only when
// `patience` ran out first. WaitFor([&] { return listed.load() >= 3; }).
template <typename Condition>
bool WaitFor(Condition done, std::chrono::steady_clock::duration patience = kPatience) {
  const auto give_up = std::chrono::steady_clock::now() + patience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Where threads wait until the test opens it: a listing that blocks as one
// of a share that stopped answering, or a walk held until the window has
// done what the test waits for. Shared through a shared_ptr where a thread
// held in it may outlive the test's scope.
class Gate {
 public:
  // Waits here until the gate is opened, or `patience` ran out (false).
  bool Pass(std::chrono::steady_clock::duration patience = kPatience) {
    std::unique_lock<std::mutex> lock(mutex_);
    ++entered_;
    ++inside_;
    changed_.notify_all();
    const bool opened = changed_.wait_for(lock, patience, [this] { return open_; });
    --inside_;
    changed_.notify_all();
    return opened;
  }

  // Lets everyone through, now and from now on.
  void Open() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }

  // Waits until `count` callers are held inside; false when `patience` ran
  // out first.
  bool WaitUntilInside(int count, std::chrono::steady_clock::duration patience = kPatience) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, patience, [&] { return inside_ >= count; });
  }

  int inside() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return inside_;
  }
  int entered() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return entered_;
  }
  bool is_open() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return open_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int inside_ = 0;   // callers held now
  int entered_ = 0;  // callers that reached the gate
};

}  // namespace fenmarrow::test
