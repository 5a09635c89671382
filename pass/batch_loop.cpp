#include "pass/batch_loop.h"

#include <utility>

namespace fenmarrow {

BatchLoop::BatchLoop(Renamer& renamer, RenameJournal* journal, const PassHooks& hooks)
    : renamer_(renamer), journal_(journal), hooks_(hooks) {}

BatchLoop::Outcome BatchLoop::Run(std::span<const std::optional<RenameOrder>> items,
                                  const std::function<void(std::size_t)>& finished) {
  Outcome outcome;
  std::vector<RenameOrder> orders;
  std::vector<std::size_t> item_of;  // the item each order came from
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i]) continue;
    orders.push_back(*items[i]);
    item_of.push_back(i);
  }
  if (journal_ != nullptr && !orders.empty()) {
    std::vector<JournalRename> intents;
    intents.reserve(orders.size());
    for (const RenameOrder& order : orders) intents.push_back({order.from, order.to});
    outcome.journal_error = journal_->RecordIntents(intents, hooks_.keep_alive);
    if (outcome.journal_error != JournalError::kNone) return outcome;
  }
  std::size_t count = 0;
  std::vector<std::optional<RenameResult>> answers;
  if (!orders.empty()) {
    answers = renamer_.Run(
        orders, hooks_.stop, hooks_.keep_alive,
        [&](std::size_t i, RenameResult result) {
          // Not waited for: a mark lost in a crash leaves undo to judge by
          // the folders, as for a rename that was never marked.
          if (journal_ != nullptr) {
            journal_->RecordOutcome(orders[i].from, orders[i].to, result == RenameResult::kRenamed);
          }
          if (finished) finished(++count);
        },
        hooks_.stop_wait);
  }
  outcome.results.resize(items.size());
  // A rename left in flight past the stop wait has no answer and no mark:
  // undo judges it by the folders.
  for (std::size_t k = 0; k < orders.size(); ++k) {
    BatchResult& result = outcome.results[item_of[k]];
    result.answer = k < answers.size() ? answers[k] : std::nullopt;
    result.stopped = !result.answer;
  }
  return outcome;
}

}  // namespace fenmarrow
