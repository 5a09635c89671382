#include "pass/batch_loop.h"

#include <utility>

#include "fsquery/path_key.h"

namespace fenmarrow {

RenameWait PassRenameWait(const PassHooks& hooks, const NameLimits& limits) {
  RenameWait wait;
  wait.now = hooks.now;
  wait.sleep = hooks.sleep;
  wait.limits = limits;
  wait.full_waits_in_a_row = std::make_shared<std::atomic<int>>(0);
  return wait;
}

BatchLoop::BatchLoop(const Library& library, RenameMode mode, RenameJournal* journal,
                     const PassHooks& hooks)
    : library_(library),
      mode_(mode),
      journal_(journal),
      hooks_(hooks),
      limits_(NameLimitsOf(library.path())),
      renamer_(library.path(), PassRenameWait(hooks, limits_), hooks.renames_at_once) {}

std::optional<RenameResult> BatchLoop::Check(const RenameOrder& order) {
  // The names clash as the volume compares them.
  const auto key = [this](NativeStringView name) { return VolumeNameKey(name, limits_); };
  const NativeString to = key(order.to);
  std::optional<RenameResult> refused =
      RefusedBeforeTrying(library_.path(), order.from, order.to, limits_, order.origin);
  // The names the pass would have freed or taken by now, as it goes in
  // list order: the disk does not know them yet.
  if (refused == RenameResult::kTargetExists && freed_.count(to) != 0) refused.reset();
  if (!refused && taken_.count(to) != 0) refused = RenameResult::kTargetExists;
  if (refused) return refused;
  const NativeString from = key(order.from);
  taken_.erase(from);
  freed_.insert(from);
  freed_.erase(to);
  taken_.insert(to);
  return RenameResult::kRenamed;
}

BatchLoop::Outcome BatchLoop::Run(std::span<const RenameOrder> orders,
                                  const std::function<void(std::size_t)>& finished) {
  Outcome outcome;
  if (orders.empty()) return outcome;
  if (mode_ == RenameMode::kCheck) {
    for (std::size_t i = 0; i < orders.size(); ++i) {
      outcome.results.push_back(Check(orders[i]));
      if (finished) finished(i + 1);
    }
    return outcome;
  }
  if (journal_ != nullptr) {
    std::vector<JournalRename> intents;
    intents.reserve(orders.size());
    for (const RenameOrder& order : orders) intents.push_back({order.from, order.to});
    outcome.journal_error = journal_->StartIntents(intents);
    if (outcome.journal_error == JournalError::kNone) {
      outcome.journal_error = journal_->AwaitIntents(hooks_.keep_alive);
    }
    if (outcome.journal_error != JournalError::kNone) return outcome;
  }
  std::vector<std::optional<RenameResult>> seen(orders.size());
  std::size_t count = 0;
  renamer_.Run(
      orders, hooks_.stop, hooks_.keep_alive,
      [&](std::size_t i, RenameResult result) {
        if (MayHaveRenamed(result) &&
            RenameHappened(library_.path(), orders[i].from, orders[i].to)) {
          result = RenameResult::kRenamed;
        }
        // Not waited for: a mark lost in a crash leaves undo to judge by
        // the folders, as for a rename that was never marked.
        if (journal_ != nullptr) {
          journal_->RecordOutcome(orders[i].from, orders[i].to, result == RenameResult::kRenamed);
        }
        seen[i] = result;
        if (finished) finished(++count);
      },
      hooks_.stop_wait);
  // A rename left in flight past the stop wait has no result and no mark:
  // undo judges it by the folders.
  outcome.results = std::move(seen);
  return outcome;
}

}  // namespace fenmarrow
