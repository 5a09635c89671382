#include "app/window/tip_counter.h"

#include <atomic>
#include <chrono>
#include <utility>

#include "app/window/window_texts.h"
#include "fsquery/thread_group.h"
#include "safety/system_folders.h"
#include "tagging/tagging_pass.h"

namespace fenmarrow {

// What a count in flight shares with the window: which Show is the latest.
struct TipCounter::State {
  std::function<void(const std::u16string&)> show;
  std::function<void(std::function<void()>)> post;
  std::atomic<std::uint64_t> latest{0};
};

TipCounter::TipCounter(std::function<void(const std::u16string&)> show,
                       std::function<void(std::function<void()>)> post)
    : state_(std::make_shared<State>()), threads_(std::make_unique<ThreadGroup>()) {
  state_->show = std::move(show);
  state_->post = std::move(post);
}

TipCounter::~TipCounter() {
  state_->latest.fetch_add(1);  // nothing found from now on is shown
  threads_->Join(std::chrono::steady_clock::now());
}

void TipCounter::Show(const BaseFolderState& base, std::optional<std::int32_t> count,
                      bool renamed_just_now) {
  state_->latest.fetch_add(1);  // a count still under way is out of date
  state_->show(ButtonTip(base, count, renamed_just_now));
}

void TipCounter::ShowAndCount(const BaseFolderState& base) {
  const std::uint64_t mine = state_->latest.fetch_add(1) + 1;
  state_->show(ButtonTip(base, std::nullopt, false));
  if (!base.ready() || !state_->post) return;
  // The thread owns copies of all it needs: it may outlive the window.
  threads_->Start([state = state_, base, mine] {
    const std::int32_t sets = CountSets(*base.library, ReadSystemFolders());
    state->post([state, base, sets, mine] {
      if (state->latest.load() == mine) state->show(ButtonTip(base, sets, false));
    });
  });
}

}  // namespace fenmarrow
