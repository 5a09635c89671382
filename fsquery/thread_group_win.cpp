#include <windows.h>

#include <algorithm>
#include <atomic>

#include "fsquery/thread_group.h"
#include "text/scoped_handle.h"

namespace fenmarrow {

struct BlockedIo::Impl {
  ScopedHandle thread;
};

BlockedIo::BlockedIo() {
  // GetCurrentThread is a pseudo handle that means "the caller" to whoever
  // uses it: another thread needs a real one, with THREAD_TERMINATE, the
  // right CancelSynchronousIo asks for. Without it, Cancel does nothing and
  // the reader is left behind after the wait, as on Linux.
  HANDLE real = nullptr;
  if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &real,
                      THREAD_TERMINATE, FALSE, 0)) {
    impl_ = std::make_unique<Impl>();
    impl_->thread.reset(real);
  }
}

BlockedIo::~BlockedIo() = default;

void BlockedIo::Cancel() const {
  // Fails with ERROR_NOT_FOUND when the thread is in no I/O call: it is
  // between two calls, and the stop flag it checks ends it.
  if (impl_ != nullptr) CancelSynchronousIo(impl_->thread.get());
}

struct DoneSignal::Impl {
  ScopedHandle event;  // manual reset; null when it could not be made
  std::atomic<bool> set{false};
};

DoneSignal::DoneSignal() : impl_(std::make_unique<Impl>()) {
  impl_->event.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

DoneSignal::~DoneSignal() = default;

void DoneSignal::Set() {
  impl_->set.store(true);
  if (impl_->event.is_valid()) SetEvent(impl_->event.get());
}

bool DoneSignal::WaitPumping(std::chrono::steady_clock::time_point deadline,
                             const std::function<void()>& pump,
                             std::chrono::milliseconds interval) {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  HANDLE event = impl_->event.get();
  for (;;) {
    if (impl_->set.load()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    // Rounded up, so that a wait never ends just short of the deadline and
    // spins.
    const long long left = duration_cast<milliseconds>(deadline - now).count() + 1;
    const DWORD step = static_cast<DWORD>(std::clamp<long long>(
        pump ? std::min<long long>(left, interval.count()) : left, 1, 60'000));
    if (!pump) {
      const DWORD woke = event != nullptr ? WaitForSingleObject(event, step) : WAIT_FAILED;
      if (woke == WAIT_OBJECT_0) return true;
      if (woke == WAIT_FAILED) Sleep(std::min<DWORD>(step, 10));
      continue;
    }
    // Wakes for the readers' end or for a window message. MWMO_INPUTAVAILABLE:
    // also for messages that came before the wait and were seen but not
    // taken, else they would sit until the timeout.
    const DWORD woke =
        MsgWaitForMultipleObjectsEx(event != nullptr ? 1 : 0, event != nullptr ? &event : nullptr,
                                    step, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (event != nullptr && woke == WAIT_OBJECT_0) return true;
    if (woke == WAIT_FAILED) Sleep(std::min<DWORD>(step, 10));
    pump();  // messages are waiting, or the interval has passed
  }
}

}  // namespace fenmarrow
