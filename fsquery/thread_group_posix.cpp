#include <condition_variable>
#include <mutex>

#include "fsquery/thread_group.h"

namespace fenmarrow {

struct BlockedIo::Impl {};

BlockedIo::BlockedIo() = default;
BlockedIo::~BlockedIo() = default;

// A thread blocked on a hung NFS or FUSE mount cannot be woken from here; the
// reader leaves it behind instead, and the process ends without it.
void BlockedIo::Cancel() const {}

struct DoneSignal::Impl {
  std::mutex mutex;
  std::condition_variable changed;
  bool set = false;
};

DoneSignal::DoneSignal() : impl_(std::make_unique<Impl>()) {}
DoneSignal::~DoneSignal() = default;

void DoneSignal::Set() {
  {
    const std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->set = true;
  }
  impl_->changed.notify_all();
}

bool DoneSignal::WaitPumping(std::chrono::steady_clock::time_point deadline,
                             const std::function<void()>& pump,
                             std::chrono::milliseconds interval) {
  std::unique_lock<std::mutex> lock(impl_->mutex);
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (impl_->set) return true;
    if (now >= deadline) return false;
    const auto until = pump ? std::min(deadline, now + interval) : deadline;
    if (impl_->changed.wait_until(lock, until, [this] { return impl_->set; })) return true;
    if (pump) {
      lock.unlock();
      pump();
      lock.lock();
    }
  }
}

}  // namespace fenmarrow
