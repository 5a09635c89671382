#include "pass/undo.h"

#include <map>
#include <set>
#include <utility>

#include "fsquery/dir_entries.h"

namespace fenmarrow {
namespace {

// The names in the base folder, as the undo goes.
struct FolderNames {
  std::set<NativeString> folders;
  std::set<NativeString> all;
  std::vector<NativeString> listed;  // as the listing gave them
};

// What to do with one rename of the pass: pass it over in silence (it never
// happened, or an earlier undo took it back), take it back, or leave it as
// it is for a reason.
struct Decision {
  enum Kind { kPassOver, kTakeBack, kLeave } kind;
  SetVerdict why = SetVerdict::kDone;  // with kLeave
};

Decision Decide(const JournalRename& rename, std::optional<JournalOutcome> earlier,
                const FolderNames& names) {
  if (earlier == JournalOutcome::kRenamed) return {Decision::kPassOver};
  const bool has_new = names.folders.count(rename.new_name) != 0;
  const bool old_is_folder = names.folders.count(rename.old_name) != 0;
  // Marked as made, by the pass and by no earlier undo that was cut short
  // (which may have made this rename without marking it).
  if (rename.outcome == JournalOutcome::kRenamed && earlier != JournalOutcome::kUnknown) {
    if (!has_new) return {Decision::kLeave, SetVerdict::kRenamedSince};
    if (names.all.count(rename.old_name) != 0) return {Decision::kLeave, SetVerdict::kTargetExists};
    return {Decision::kTakeBack};
  }
  // No mark, or "-": only the folders can tell. A folder under the old name
  // means it never moved (the program ended between the journal and the
  // rename, or the new name was taken); none under either name means it
  // was renamed since.
  if (old_is_folder) return {Decision::kPassOver};
  if (!has_new) return {Decision::kLeave, SetVerdict::kRenamedSince};
  if (names.all.count(rename.old_name) != 0) return {Decision::kLeave, SetVerdict::kTargetExists};
  return {Decision::kTakeBack};
}

// One rename of the pass as the undo takes it: from the pass's new name back
// to its old one, unless something keeps it as it is.
struct UndoStep {
  RenameOrder order;
  std::optional<SetVerdict> kept_because;  // nullopt: take it back
  bool marked_made = false;                // the pass marked it "="
};

// The undo's steps for `pass`, newest first, each judged against the folder
// as the steps before it will leave it; `earlier` holds what earlier undos
// of it that were cut short recorded, by the undo's (from, to) names.
std::vector<UndoStep> PlanUndo(
    const JournalPass& pass,
    const std::map<std::pair<NativeString, NativeString>, JournalOutcome>& earlier,
    FolderNames names) {
  std::vector<UndoStep> steps;
  for (auto it = pass.renames.rbegin(); it != pass.renames.rend(); ++it) {
    const auto found = earlier.find({it->new_name, it->old_name});
    std::optional<JournalOutcome> before;
    if (found != earlier.end()) before = found->second;
    const Decision decided = Decide(*it, before, names);
    if (decided.kind == Decision::kPassOver) continue;
    // The old name is one the folder held: the volume took it as it is.
    // The listing, with the steps before this one, stands in for the
    // rename's own looks, as in the pass.
    UndoStep step{{it->new_name, it->old_name, NameOrigin::kHeldBefore,
                   SeenInListing{names.all.count(it->old_name) != 0}},
                  std::nullopt,
                  it->outcome == JournalOutcome::kRenamed};
    if (decided.kind == Decision::kLeave) {
      step.kept_because = decided.why;
      steps.push_back(std::move(step));
      continue;
    }
    steps.push_back(std::move(step));
    names.folders.erase(it->new_name);
    names.all.erase(it->new_name);
    names.folders.insert(it->old_name);
    names.all.insert(it->old_name);
  }
  return steps;
}

// Whether the plan shows that its pass renamed something: a rename to take
// back, or one marked as made that someone has changed since.
bool RenamedSomething(const std::vector<UndoStep>& steps) {
  for (const UndoStep& step : steps) {
    if (!step.kept_because || step.marked_made) return true;
  }
  return false;
}

// The pass an undo takes back and its steps.
struct UndoTarget {
  const JournalPass* pass = nullptr;
  std::vector<UndoStep> steps;
  std::int32_t passed_over = 0;
};

// What earlier undos of `pass` that did not run to their end recorded.
std::map<std::pair<NativeString, NativeString>, JournalOutcome> EarlierUndos(
    const std::vector<JournalPass>& passes, const JournalPass& pass) {
  std::map<std::pair<NativeString, NativeString>, JournalOutcome> earlier;
  if (pass.id.empty()) return earlier;
  for (const JournalPass& undo : passes) {
    if (undo.kind != JournalPassKind::kUndo || undo.undoes != pass.id) continue;
    for (const JournalRename& rename : undo.renames) {
      earlier[{rename.old_name, rename.new_name}] = rename.outcome;  // the latest counts
    }
  }
  return earlier;
}

// Whether `pass` was over `library`: by the folder it recorded, or, in a
// journal of an earlier version, by the path it was given.
bool OverLibrary(const JournalPass& pass, const Library& library) {
  return library.IsSameFolder(pass.final_path.empty() ? pass.base : pass.final_path, pass.identity);
}

// The newest pass over `library` that renamed something, passing over
// those that did not: a tag pass, or the pass an undo that was cut short
// takes back. nullopt when there is none, or it was undone.
std::optional<UndoTarget> FindUndoTarget(const std::vector<JournalPass>& passes,
                                         const Library& library, const FolderNames& names) {
  UndoTarget target;
  for (auto it = passes.rbegin(); it != passes.rend(); ++it) {
    if (it->renames.empty() || !OverLibrary(*it, library)) continue;
    const JournalPass* pass = &*it;
    if (pass->kind == JournalPassKind::kUndo) {
      // An undo that ran to its end, or one of an older journal, leaves
      // nothing to undo: a second undo does nothing.
      if (pass->ended || pass->undoes.empty()) return std::nullopt;
      pass = nullptr;
      for (const JournalPass& tag : passes) {
        if (tag.kind == JournalPassKind::kTag && tag.id == it->undoes) pass = &tag;
      }
      if (pass == nullptr) return std::nullopt;  // trimmed away
    }
    target.steps = PlanUndo(*pass, EarlierUndos(passes, *pass), names);
    if (it->kind == JournalPassKind::kUndo) {
      if (target.steps.empty()) return std::nullopt;  // the cut undo did it all
    } else if (!RenamedSomething(target.steps)) {
      ++target.passed_over;
      continue;
    }
    target.pass = pass;
    return target;
  }
  return std::nullopt;
}

// One undo, from the library's lock to its end: what each of its steps
// shares, so that none is handed the library, the hooks and the journal
// again.
class Undo {
 public:
  Undo(const Library& library, const PassHooks& hooks, RenameJournal& journal)
      : library_(library), hooks_(hooks), journal_(journal) {}

  UndoReport Run(std::string time) {
    // The library's lock first, so that no pass renames while the undo
    // reads the folder and the journal. A journal that cannot take it still
    // tells whether there is anything to undo.
    const JournalError begun =
        journal_.BeginPass(JournalPassKind::kUndo, library_, std::move(time));
    if (begun == JournalError::kLibraryBusy) {
      report_.ending = UndoEnding::kLibraryBusy;
      report_.journal_error = begun;
      return report_;
    }
    std::vector<JournalPass> passes;
    if (const JournalError read = journal_.ReadPasses(passes); read != JournalError::kNone) {
      report_.journal_error = read;
      return End(UndoEnding::kJournalUnreadable);
    }
    FolderNames names;
    {
      DirEntries entries(library_.path());
      if (entries.status() != ReadStatus::kOk) return End(UndoEnding::kBaseUnreadable);
      for (const DirEntry& entry : entries) {
        names.all.insert(entry.native_name);
        names.listed.push_back(entry.native_name);
        if (entry.kind == EntryKind::kDirectory) names.folders.insert(entry.native_name);
      }
    }
    const std::optional<UndoTarget> target = FindUndoTarget(passes, library_, names);
    if (!target) return End(UndoEnding::kNothingToUndo);
    report_.pass_time = target->pass->time;
    report_.passed_over = target->passed_over;
    if (begun != JournalError::kNone) {
      report_.journal_error = begun;
      report_.ending = UndoEnding::kJournalFailed;
      return report_;
    }
    journal_.SetUndoes(target->pass->id);
    RunSteps(target->steps, LibraryNameLimits(library_, names.listed));
    journal_.EndPass(report_.ending == UndoEnding::kRanToEnd);
    return report_;
  }

 private:
  UndoReport End(UndoEnding ending) {
    report_.ending = ending;
    journal_.EndPass(false);
    return report_;
  }

  void Fail(const RenameOrder& order, SetVerdict reason) {
    report_.failures.push_back({NameForDisplay(order.from), NameForDisplay(order.to), reason});
  }

  void Progress(std::int32_t done, std::int32_t total) const {
    if (hooks_.on_progress) hooks_.on_progress(done, total);
    if (hooks_.keep_alive) hooks_.keep_alive();
  }

  // The steps' batches through the pass's loop: their intents on the disk
  // first, then the renames side by side, waiting out a brief lock, and
  // their marks.
  void RunSteps(const std::vector<UndoStep>& steps, const NameLimits& limits) {
    BatchRenamer renamer(library_.path(), PassRenameWait(hooks_, limits), hooks_.renames_at_once);
    BatchLoop loop(renamer, &journal_, hooks_);
    const auto total = static_cast<std::int32_t>(steps.size());
    for (std::size_t at = 0; at < steps.size();) {
      const auto done = static_cast<std::int32_t>(at);
      Progress(done, total);
      if (hooks_.stop.stop_requested()) {
        report_.ending = UndoEnding::kStopped;
        return;
      }
      std::vector<std::optional<RenameOrder>> items;
      std::size_t renames = 0;
      for (std::size_t end = at; end < steps.size() && renames < kRenameBatch; ++end) {
        if (steps[end].kept_because) {
          items.push_back(std::nullopt);
        } else {
          items.push_back(steps[end].order);
          ++renames;
        }
      }
      const BatchLoop::Outcome outcome = loop.Run(items, [&](std::size_t finished) {
        Progress(done + static_cast<std::int32_t>(finished), total);
      });
      if (outcome.journal_error != JournalError::kNone) {
        report_.ending = UndoEnding::kJournalFailed;
        report_.journal_error = outcome.journal_error;
        return;
      }
      for (const BatchResult& result : outcome.results) {
        const UndoStep& step = steps[at++];
        if (result.stopped) {
          report_.ending = UndoEnding::kStopped;
          return;
        }
        if (step.kept_because) {
          Fail(step.order, *step.kept_because);
        } else if (*result.answer == RenameResult::kRenamed) {
          ++report_.restored;
        } else {
          Fail(step.order, VerdictOf(*result.answer));
        }
      }
    }
    Progress(total, total);
  }

  const Library& library_;
  const PassHooks& hooks_;
  RenameJournal& journal_;
  UndoReport report_;
};

}  // namespace

UndoReport UndoLastPass(const Library& library, const PassHooks& hooks, RenameJournal& journal,
                        std::string time) {
  return Undo(library, hooks, journal).Run(std::move(time));
}

}  // namespace fenmarrow
