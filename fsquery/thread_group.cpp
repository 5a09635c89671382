#include <mutex>
#include <utility>

#include "fsquery/thread_group.h"

namespace fenmarrow {

struct ThreadGroup::State {
  std::mutex mutex;
  std::size_t live = 0;
  // The waits under way: each is told when the last thread ends.
  std::vector<std::shared_ptr<DoneSignal>> waiting;

  void Ended() {
    const std::lock_guard<std::mutex> lock(mutex);
    if (--live != 0) return;
    for (const auto& signal : waiting) signal->Set();
  }
};

ThreadGroup::ThreadGroup() : state_(std::make_shared<State>()) {}

ThreadGroup::~ThreadGroup() { Join(); }

void ThreadGroup::Start(std::function<void()> work) {
  {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    ++state_->live;
  }
  threads_.emplace_back([state = state_, work = std::move(work)] {
    work();
    state->Ended();
  });
}

bool ThreadGroup::Wait(std::chrono::steady_clock::time_point deadline,
                       const std::function<void()>& pump, std::chrono::milliseconds interval) {
  auto signal = std::make_shared<DoneSignal>();
  {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->live == 0) return true;
    state_->waiting.push_back(signal);
  }
  const bool ended = signal->WaitPumping(deadline, pump, interval);
  const std::lock_guard<std::mutex> lock(state_->mutex);
  std::erase(state_->waiting, signal);
  return ended || state_->live == 0;
}

bool ThreadGroup::Join(std::chrono::steady_clock::time_point deadline,
                       const std::function<void()>& pump, std::chrono::milliseconds interval) {
  const bool all_ended = Wait(deadline, pump, interval);
  for (std::thread& thread : threads_) {
    // A thread left behind holds its share of the state and its own work.
    if (all_ended) {
      thread.join();
    } else {
      thread.detach();
    }
  }
  threads_.clear();
  // Those left behind keep the old state; the group starts afresh.
  if (!all_ended) state_ = std::make_shared<State>();
  return all_ended;
}

}  // namespace fenmarrow
