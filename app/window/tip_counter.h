// The button's tip, with the count of sets a click would tag, counted off
// the window's thread: the listing of a share that stopped answering holds
// only its own thread, never the window. Neither Qt nor windows.h here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/library.h"

namespace fenmarrow {

class ThreadGroup;

class TipCounter {
 public:
  // `show` puts a tip (on the window's thread); `post` hands work to the
  // window's thread, from any thread, and drops it once the window is gone.
  TipCounter(std::function<void(const std::u16string&)> show,
             std::function<void(std::function<void()>)> post);
  // Counts still under way are left to end on their own; what they find is
  // dropped.
  ~TipCounter();
  TipCounter(const TipCounter&) = delete;
  TipCounter& operator=(const TipCounter&) = delete;

  // Shows the tip for `base` at once, with `count` when it is known (the
  // report of a pass that just ran), else without one; lists nothing.
  // ({kEntered, "D:\\图库"}, 120, true) →
  // "为 D:\\图库 中的 120 个文件夹加标签\n按 Ctrl+Z 可撤销本次重命名".
  void Show(const BaseFolderState& base, std::optional<std::int32_t> count, bool renamed_just_now);

  // Shows the tip without a count at once, then counts the sets on a thread
  // of its own and shows the tip again with the count, unless another Show
  // came first. {kEntered, "D:\\图库"} → "为 D:\\图库 中的文件夹加标签",
  // then "为 D:\\图库 中的 120 个文件夹加标签".
  void ShowAndCount(const BaseFolderState& base);

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::unique_ptr<ThreadGroup> threads_;
};

}  // namespace fenmarrow
