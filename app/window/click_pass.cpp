/*
 * Runs a click's journaled pass on the caller's thread, planning batch by batch with
 * PassRun::PlanNext and renaming with Apply. Without a preview, batches are held unrenamed while
 * each plan feeds TagFacts, until SureNotToAsk settles the question; the held batches are then
 * applied in order and later ones as they come. If every set is read first, TagQuestionText and
 * ask decide whether the held batches are renamed at all. With a preview, each applied batch is
 * checked against the names it showed.
 */
#include "app/window/click_pass.h"

#include <utility>

#include "pass/journaled_pass.h"
#include "safety/user_place.h"

namespace fenmarrow {
namespace {

// Holds each renamed set against what the preview showed for it.
void HoldAgainst(const ShownNames& shown, const std::vector<VisitedSet>& visited,
                 std::vector<NameNotAsShown>& not_as_shown) {
  for (const VisitedSet& set : visited) {
    // Only sets done with a changed name count; one missing from the preview's names is passed
    // over.
    if (set.verdict != SetVerdict::kDone || !ChangesName(set.plan)) continue;
    const auto found = shown.find(set.plan.display_name);
    const std::u16string given = NameForDisplay(set.plan.new_name);
    if (found != shown.end() && found->second != given) {
      not_as_shown.push_back({set.plan.display_name, found->second, given});
    }
  }
}

}  // namespace

ClickPass RunClickPass(const Library& library, const PassHooks& hooks, RenameJournal& journal,
                       const std::function<bool(const std::u16string&)>& ask,
                       const ShownNames* shown) {
  ClickPass result;
  PassRun run(library, RenameMode::kRename, &journal, JournalTimeNow(), hooks);
  TagFacts facts;
  facts.place = UserPlaceOf(library, UserPlaceFolders());
  const auto apply = [&](std::vector<SetPlan> batch) {
    const std::vector<VisitedSet> visited = run.Apply(std::move(batch));
    if (shown != nullptr) HoldAgainst(*shown, visited, result.not_as_shown);
  };
  // Until the question is settled, the plans wait here, nothing renamed.
  std::vector<std::vector<SetPlan>> held;
  // With a preview the question counts as settled already, so each batch is renamed as it comes.
  bool settled = shown != nullptr;
  std::int32_t planned = 0;
  while (std::optional<std::vector<SetPlan>> batch = run.PlanNext()) {
    if (settled) {
      apply(*std::move(batch));
      continue;
    }
    for (const SetPlan& plan : *batch) CountSet(plan, facts);
    planned += static_cast<std::int32_t>(batch->size());
    held.push_back(*std::move(batch));
    const std::int32_t unread = run.opening()->sets - planned;
    if (!SureNotToAsk(facts, unread)) continue;
    settled = true;
    for (std::vector<SetPlan>& waiting : held) apply(std::move(waiting));
    held.clear();
  }
  if (!held.empty() && !hooks.stop.stop_requested()) {
    // Every set is read and the pass did not stop: ask when it should.
    const std::u16string question = TagQuestionText(facts);
    if (!question.empty() && !ask(question)) {
      result.declined = true;
      result.report = run.Finish();
      return result;
    }
    for (std::vector<SetPlan>& waiting : held) apply(std::move(waiting));
  }
  result.report = run.Finish();
  return result;
}

}  // namespace fenmarrow
