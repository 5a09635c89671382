/*
 * Drives one tagging pass batch by batch. The constructor begins the journal's pass and builds the
 * planner, renamer and BatchLoop. PlanNext gathers plans until the batch holds its count of name
 * changes. Apply hands those plans to the loop and turns each result into a verdict, a fate and
 * report counts, and Finish ends the journal's pass. over_ is the end flag every step checks, and
 * report_.ending says why the pass ended. The three Run functions differ only in mode and journal,
 * and call Next until it returns nullopt.
 */
#include "pass/journaled_pass.h"

#include <algorithm>
#include <utility>

#include "tagging/rename_check.h"

namespace fenmarrow {
namespace {

// kReady means the pass goes on, so it is reported as kRanToEnd until a later step ends it
// otherwise.
PassEnding EndingOf(PassOpening::Outcome outcome) {
  switch (outcome) {
    case PassOpening::Outcome::kBaseRefused:
      return PassEnding::kBaseRefused;
    case PassOpening::Outcome::kBaseUnreadable:
      return PassEnding::kBaseUnreadable;
    case PassOpening::Outcome::kReady:
      break;
  }
  return PassEnding::kRanToEnd;
}

}  // namespace

PassRun::PassRun(const Library& library, RenameMode mode, RenameJournal* journal, std::string time,
                 const PassHooks& hooks)
    : hooks_(hooks),
      journal_(journal),
      mode_(mode) {
  // A refused BeginPass returns before the planner exists, so nothing is read, opening() gives
  // nullptr, and Finish does not end a pass the journal never began.
  if (journal_ != nullptr) {
    const JournalError begun = journal_->BeginPass(JournalPassKind::kTag, library, std::move(time));
    if (begun != JournalError::kNone) {
      report_.ending = begun == JournalError::kLibraryBusy ? PassEnding::kLibraryBusy
                                                           : PassEnding::kRenamesRefused;
      report_.journal_error = begun;
      over_ = true;
      return;
    }
  }
  planner_ = std::make_unique<TaggingPass>(library, hooks);
  const PassOpening& opening = planner_->opening();
  report_.ending = EndingOf(opening.outcome);
  report_.refusal = opening.refusal;
  report_.base_listing_incomplete = opening.listing_incomplete;
  report_.subfolders = opening.sets;
  report_.failures = opening.kept;
  over_ = report_.ending != PassEnding::kRanToEnd;
  if (over_) return;
  // listed_ lets Apply tell each rename whether its new name was already in the listing.
  listed_.insert(opening.names.begin(), opening.names.end());
  const NameLimits limits = LibraryNameLimits(library, opening.names);
  // A dry run decides with CheckingRenamer against the listed names, while a real pass renames
  // under the library's path with BatchRenamer.
  if (mode == RenameMode::kCheck) {
    renamer_ = std::make_unique<CheckingRenamer>(limits, opening.names);
  } else {
    renamer_ = std::make_unique<BatchRenamer>(library.path(), PassRenameWait(hooks, limits),
                                              hooks.renames_at_once);
  }
  loop_ = std::make_unique<BatchLoop>(*renamer_, journal, hooks);
}

void PassRun::TellProgress() {
  if (hooks_.on_progress) hooks_.on_progress(sets_finished_, report_.subfolders);
  if (hooks_.keep_alive) hooks_.keep_alive();
}

PassRun::~PassRun() {
  if (!finished_) Finish();
}

const PassOpening* PassRun::opening() const { return planner_ ? &planner_->opening() : nullptr; }

std::optional<std::vector<SetPlan>> PassRun::PlanNext() {
  if (over_) return std::nullopt;
  const auto stopped = [this] {
    report_.ending = PassEnding::kStopped;
    over_ = true;
    return std::nullopt;
  };
  if (hooks_.stop.stop_requested()) return stopped();
  // Told once before the first plan, so the driver sees 0 finished of the set count before any set
  // is read.
  if (sets_planned_ == 0) TellProgress();
  std::vector<SetPlan> batch;
  std::size_t changing = 0;
  // Only sets that change a name count toward the size. With batches_ at 2 the size is 4, so the
  // batch holds 4 renames plus any number of kept sets, which are finished here at once.
  const std::size_t batch_size = mode_ == RenameMode::kCheck ? 1 : RenameBatchSize(batches_);
  while (changing < batch_size && sets_planned_ < report_.subfolders) {
    std::optional<SetPlan> plan = planner_->NextSet();
    // The planner gives nothing before the last set only when it was stopped.
    if (!plan) return stopped();
    ++sets_planned_;
    if (ChangesName(*plan)) {
      ++changing;
    } else {
      ++sets_finished_;
      TellProgress();
    }
    batch.push_back(*std::move(plan));
  }
  // Every set is already planned, so the pass ends with its ending still kRanToEnd.
  if (batch.empty()) {
    over_ = true;
    return std::nullopt;
  }
  ++batches_;
  return batch;
}

std::vector<VisitedSet> PassRun::Apply(std::vector<SetPlan> batch) {
  std::vector<VisitedSet> visited;
  // Apply still runs after PlanNext ended the pass normally, and only an ending other than
  // kRanToEnd turns it away.
  if (over_ && report_.ending != PassEnding::kRanToEnd) return visited;
  std::vector<std::optional<RenameOrder>> items;
  items.reserve(batch.size());
  for (const SetPlan& plan : batch) {
    if (!ChangesName(plan)) {
      items.push_back(std::nullopt);
      continue;
    }
    // The set was listed as a folder; the rename takes that and whether
    // its new name was listed from the listing, and refuses itself what
    // changed since.
    items.push_back(RenameOrder{plan.old_name, plan.new_name, NameOrigin::kMade,
                                SeenInListing{listed_.count(plan.new_name) != 0}});
  }
  // Once renames begin, the reading ahead makes room for them: on a share
  // the two share one connection, and the renames are what the pass waits on.
  if (mode_ == RenameMode::kRename &&
      std::any_of(items.begin(), items.end(), [](const auto& item) { return item.has_value(); })) {
    planner_->ReadGently();
  }
  // Progress counts the renames as they finish, side by side.
  std::size_t told = 0;
  // `done` is the batch's running count of finished renames, and only the difference from `told`
  // is added: done 3 after told 1 adds 2 sets.
  const BatchLoop::Outcome outcome = loop_->Run(items, [this, &told](std::size_t done) {
    sets_finished_ += static_cast<std::int32_t>(done - told);
    told = done;
    TellProgress();
  });
  // A refused intent leaves the whole batch unrenamed and unreported.
  if (outcome.journal_error != JournalError::kNone) {
    report_.ending = PassEnding::kRenamesRefused;
    report_.journal_error = outcome.journal_error;
    over_ = true;
    return visited;
  }
  // A stop requested during the batch ends the pass after it, even when every item finished.
  bool stopped = hooks_.stop.stop_requested();
  for (std::size_t i = 0; i < batch.size(); ++i) {
    SetPlan& plan = batch[i];
    const BatchResult& result = outcome.results[i];
    SetVerdict verdict;
    if (result.stopped) {
      // The stop came before this one started (or it was left in flight):
      // not visited. The renames around it that finished are.
      stopped = true;
      continue;
    }
    if (result.answer) {
      verdict = VerdictOf(*result.answer);
      // Only a real rename counts toward renamed, so a dry run's kDone leaves it at 0.
      if (verdict == SetVerdict::kDone && mode_ == RenameMode::kRename) ++report_.renamed;
    } else {
      // With no answer and no stop, the set kept its name, and it is judged against the folder on
      // the disk.
      verdict = KeptVerdict(planner_->library().path(), plan);
    }
    ++report_.visited;
    SetFate fate = SetFate::kRenamed;
    if (verdict != SetVerdict::kDone) {
      fate = SetFate::kLeftAlone;
      ++report_.left_alone;
      report_.failures.push_back({plan.display_name, NameForDisplay(plan.new_name), verdict});
    } else if (plan.new_name == plan.old_name) {
      fate = SetFate::kUpToDate;
      ++report_.up_to_date;
    }
    visited.push_back({std::move(plan), verdict, fate});
  }
  if (stopped) {
    report_.ending = PassEnding::kStopped;
    over_ = true;
  }
  return visited;
}

std::optional<std::vector<VisitedSet>> PassRun::Next() {
  std::optional<std::vector<SetPlan>> batch = PlanNext();
  if (!batch) return std::nullopt;
  return Apply(*std::move(batch));
}

// Returns at once on a repeat call. The destructor calls it too, so a driver that stops calling
// Next still ends the journal's pass, marked clean only for kRanToEnd, and only when planner_
// exists, which means BeginPass succeeded.
PassReport PassRun::Finish() {
  if (finished_) return report_;
  finished_ = true;
  over_ = true;
  if (journal_ != nullptr && planner_) journal_->EndPass(report_.ending == PassEnding::kRanToEnd);
  return report_;
}

namespace {

PassReport DriveToEnd(PassRun& run) {
  while (run.Next()) {
  }
  return run.Finish();
}

}  // namespace

PassReport RunJournaledPass(const Library& library, const PassHooks& hooks, RenameJournal& journal,
                            std::string time) {
  PassRun run(library, RenameMode::kRename, &journal, std::move(time), hooks);
  return DriveToEnd(run);
}

PassReport RunDryRun(const Library& library, const PassHooks& hooks) {
  // No journal and the checking renamer, so PlanNext makes batches of one rename each.
  PassRun run(library, RenameMode::kCheck, nullptr, "", hooks);
  return DriveToEnd(run);
}

PassReport RunTaggingPass(const Library& library, const PassHooks& hooks) {
  PassRun run(library, RenameMode::kRename, nullptr, "", hooks);
  return DriveToEnd(run);
}

}  // namespace fenmarrow
