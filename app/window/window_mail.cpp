/*
 * Queues work from any thread under one mutex and runs it on the window's thread; a post wakes the
 * thread only when the queue was empty, and nothing is queued or run after Close.
 */
#include "app/window/window_mail.h"

#include <utility>

namespace fenmarrow {

void WindowMail::Post(std::function<void()> work) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return;
  const bool first = work_.empty();
  work_.push_back(std::move(work));
  // One wake for the whole queue: Deliver takes all that came.
  if (first && wake_) wake_();
}

void WindowMail::Deliver() {
  std::deque<std::function<void()>> ready;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return;
    // The work runs outside the lock, so it may Post; that post finds the queue empty and wakes
    // again.
    ready.swap(work_);
  }
  for (std::function<void()>& work : ready) work();
}

std::size_t WindowMail::pending() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return work_.size();
}

void WindowMail::Close() {
  // Declared before the lock, so the dropped work is destroyed after the lock is released.
  std::deque<std::function<void()>> dropped;
  const std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
  dropped.swap(work_);
}

}  // namespace fenmarrow
