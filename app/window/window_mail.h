// Work handed to the window's thread from other threads (a count of sets, a
// preview's rows), safe at any moment: after the window is gone it is
// dropped, never run. Neither Qt nor windows.h here; the window lends the
// way to wake its thread.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace fenmarrow {

class WindowMail {
 public:
  // `wake` makes the window's thread call Deliver soon (PostMessageW, a
  // queued Qt call); it is called from any thread, never after Close.
  explicit WindowMail(std::function<void()> wake) : wake_(std::move(wake)) {}

  // From any thread: `work` runs on the window's thread at its next
  // Deliver, or never once the window closed.
  void Post(std::function<void()> work);

  // On the window's thread: runs the work that came, in the order it came.
  void Deliver();

  // On the window's thread, as the window goes: nothing more is woken or
  // run. Post({…}) after Close → dropped.
  void Close();

  // How much work waits for Deliver.
  std::size_t pending();

 private:
  std::mutex mutex_;
  std::function<void()> wake_;
  std::deque<std::function<void()>> work_;
  bool closed_ = false;
};

}  // namespace fenmarrow
