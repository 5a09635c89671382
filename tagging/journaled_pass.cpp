#include "tagging/journaled_pass.h"

#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>

#include "fsquery/dir_entries.h"
#include "tagging/system_folders.h"

namespace fenmarrow {

PassReport RunJournaledPass(const FilePath& base, const PassHooks& hooks, RenameJournal& journal,
                            std::string time) {
  if (const JournalError begun = journal.BeginPass(JournalPassKind::kTag, base, std::move(time));
      begun != JournalError::kNone) {
    PassReport refusal;
    refusal.ending = begun == JournalError::kLibraryBusy ? PassEnding::kLibraryBusy
                                                         : PassEnding::kRenamesRefused;
    refusal.journal_error = begun;
    return refusal;
  }
  JournalError failed = JournalError::kNone;  // what stopped the renames, if the journal did
  PassHooks journaled = hooks;
  journaled.before_renames = [&](std::span<const SetPlan* const> plans) {
    std::vector<JournalRename> renames;
    renames.reserve(plans.size());
    for (const SetPlan* plan : plans) renames.push_back({plan->old_name, plan->new_name});
    failed = journal.StartIntents(renames);
    if (failed != JournalError::kNone) return RenameGate::kStop;
    return hooks.before_renames ? hooks.before_renames(plans) : RenameGate::kRename;
  };
  journaled.renames_on_disk = [&] {
    failed = journal.AwaitIntents();
    if (failed != JournalError::kNone) return RenameGate::kStop;
    return hooks.renames_on_disk ? hooks.renames_on_disk() : RenameGate::kRename;
  };
  // A set the caller's own gate skipped keeps its name, whatever its verdict.
  bool skipped = false;
  journaled.before_rename = [&](const SetPlan& plan) {
    const RenameGate gate = hooks.before_rename ? hooks.before_rename(plan) : RenameGate::kRename;
    skipped = gate == RenameGate::kSkip;
    return gate;
  };
  journaled.on_set_done = [&](const SetPlan& plan, SetVerdict verdict) {
    if (ChangesName(plan)) {
      journal.RecordOutcome(plan.old_name, plan.new_name, verdict == SetVerdict::kDone && !skipped);
    }
    skipped = false;
    if (hooks.on_set_done) hooks.on_set_done(plan, verdict);
  };
  PassReport report = RunTaggingPass(base, journaled);
  if (report.ending == PassEnding::kRenamesRefused) report.journal_error = failed;
  journal.EndPass(report.ending == PassEnding::kRanToEnd);
  return report;
}

namespace {

// The pass an undo over a library takes back, and what earlier undos of it
// that did not run to their end recorded, by the undo's (from, to) names.
struct UndoTarget {
  const JournalPass* pass = nullptr;
  std::map<std::pair<NativeString, NativeString>, JournalOutcome> earlier;
};

// The last pass over `base` that holds renames, under any spelling of the
// folder: a tag pass, or the pass an undo that was cut short takes back.
std::optional<UndoTarget> FindUndoTarget(const std::vector<JournalPass>& passes,
                                         const FilePath& base) {
  const std::optional<std::u16string> key = ComparableKey(base);
  if (!key) return std::nullopt;
  // Each base written, resolved once.
  std::map<NativeString, std::optional<std::u16string>> keys;
  const JournalPass* last = nullptr;
  for (const JournalPass& pass : passes) {
    if (pass.renames.empty()) continue;
    auto [found, fresh] = keys.try_emplace(pass.base.value());
    if (fresh) found->second = ComparableKey(pass.base);
    if (found->second == key) last = &pass;
  }
  if (last == nullptr) return std::nullopt;
  UndoTarget target{last, {}};
  if (last->kind == JournalPassKind::kUndo) {
    // An undo that ran to its end, or one of an older journal, leaves
    // nothing to undo.
    if (last->ended || last->undoes.empty()) return std::nullopt;
    target.pass = nullptr;
    for (const JournalPass& pass : passes) {
      if (pass.kind == JournalPassKind::kTag && pass.id == last->undoes) target.pass = &pass;
    }
    if (target.pass == nullptr) return std::nullopt;  // trimmed away
  }
  if (target.pass->id.empty()) return target;
  for (const JournalPass& pass : passes) {
    if (pass.kind != JournalPassKind::kUndo || pass.undoes != target.pass->id) continue;
    for (const JournalRename& rename : pass.renames) {
      target.earlier[{rename.old_name, rename.new_name}] = rename.outcome;  // the latest counts
    }
  }
  return target;
}

// The names in the base folder, as the undo goes.
struct FolderNames {
  std::set<NativeString> folders;
  std::set<NativeString> all;
};

// One rename of the pass as the undo takes it: from the pass's new name back
// to its old one, unless something keeps it as it is.
struct UndoStep {
  JournalRename undo;
  std::optional<SetVerdict> kept_because;  // nullopt: take it back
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
  // An earlier undo that was cut short may have made this rename without
  // marking it: then only the folders can tell. One that tried and failed
  // left the folder as the pass did.
  const JournalOutcome outcome =
      earlier == JournalOutcome::kUnknown ? JournalOutcome::kUnknown : rename.outcome;
  if (outcome == JournalOutcome::kKept) return {Decision::kPassOver};
  const bool has_new = names.folders.count(rename.new_name) != 0;
  const bool old_is_folder = names.folders.count(rename.old_name) != 0;
  if (outcome == JournalOutcome::kUnknown) {
    // Without a mark: a folder under the old name and none under the new
    // one means it never moved (the program ended between the journal and
    // the rename); both folders mean the new name was taken, most likely.
    if (!has_new) {
      if (old_is_folder) return {Decision::kPassOver};
      return {Decision::kLeave, SetVerdict::kRenamedSince};
    }
    if (old_is_folder) return {Decision::kPassOver};
  }
  if (!has_new) return {Decision::kLeave, SetVerdict::kRenamedSince};
  if (names.all.count(rename.old_name) != 0) return {Decision::kLeave, SetVerdict::kTargetExists};
  return {Decision::kTakeBack};
}

// The undo's renames, from the pass's: newest first, each judged against
// the folder as the renames before it will leave it.
std::vector<UndoStep> PlanUndo(const UndoTarget& target, FolderNames names) {
  std::vector<UndoStep> steps;
  const std::vector<JournalRename>& renames = target.pass->renames;
  for (auto it = renames.rbegin(); it != renames.rend(); ++it) {
    const auto found = target.earlier.find({it->new_name, it->old_name});
    const std::optional<JournalOutcome> earlier =
        found == target.earlier.end() ? std::nullopt : std::optional(found->second);
    const Decision decided = Decide(*it, earlier, names);
    if (decided.kind == Decision::kPassOver) continue;
    const JournalRename undo{it->new_name, it->old_name};
    if (decided.kind == Decision::kLeave) {
      steps.push_back({undo, decided.why});
      continue;
    }
    steps.push_back({undo, std::nullopt});
    names.folders.erase(it->new_name);
    names.all.erase(it->new_name);
    names.folders.insert(it->old_name);
    names.all.insert(it->old_name);
  }
  return steps;
}

// Makes the planned undo's renames in batches: their intents on the disk
// first, then each rename, waiting out a brief lock, and its mark.
void RunUndoRenames(const FilePath& base, const PassHooks& hooks, RenameJournal& journal,
                    const std::vector<UndoStep>& steps, UndoReport& report) {
  const auto stop = [&hooks] { return hooks.stop_requested && hooks.stop_requested(); };
  RenameWait wait;
  wait.keep_going = [&] {
    if (hooks.keep_alive) hooks.keep_alive();
    return !stop();
  };
  wait.now = hooks.now;
  wait.sleep = hooks.sleep;
  const auto fail = [&report](const JournalRename& undo, SetVerdict reason) {
    report.failures.push_back(
        {NameForDisplay(undo.old_name), NameForDisplay(undo.new_name), reason});
  };
  std::vector<JournalRename> batch;
  const auto total = static_cast<std::int32_t>(steps.size());
  for (std::size_t at = 0; at < steps.size();) {
    batch.clear();
    std::size_t end = at;
    for (; end < steps.size() && batch.size() < kRenameBatch; ++end) {
      if (!steps[end].kept_because) batch.push_back(steps[end].undo);
    }
    if (const JournalError recorded = journal.RecordIntents(batch);
        recorded != JournalError::kNone) {
      report.ending = UndoEnding::kJournalFailed;
      report.journal_error = recorded;
      return;
    }
    for (; at < end; ++at) {
      if (hooks.on_progress) hooks.on_progress(static_cast<std::int32_t>(at), total);
      if (hooks.keep_alive) hooks.keep_alive();
      if (stop()) {
        report.ending = UndoEnding::kStopped;
        return;
      }
      const auto& [undo, kept_because] = steps[at];
      if (kept_because) {
        fail(undo, *kept_because);
        continue;
      }
      const RenameResult result = RenameFolderWaiting(base, undo.old_name, undo.new_name, wait);
      journal.RecordOutcome(undo.old_name, undo.new_name, result == RenameResult::kRenamed);
      if (result == RenameResult::kRenamed) {
        ++report.restored;
      } else {
        fail(undo, VerdictOf(result));
      }
    }
  }
  if (hooks.on_progress) hooks.on_progress(total, total);
}

}  // namespace

UndoReport UndoLastPass(const FilePath& base, const PassHooks& hooks, RenameJournal& journal,
                        std::string time) {
  UndoReport report;
  // The library's lock first, so that no pass renames while the undo reads
  // the folder and the journal. A journal that cannot take it still tells
  // whether there is anything to undo.
  const JournalError begun = journal.BeginPass(JournalPassKind::kUndo, base, std::move(time));
  if (begun == JournalError::kLibraryBusy) {
    report.ending = UndoEnding::kLibraryBusy;
    report.journal_error = begun;
    return report;
  }
  std::vector<JournalPass> passes;
  if (const JournalError read = journal.ReadPasses(passes); read != JournalError::kNone) {
    report.ending = UndoEnding::kJournalUnreadable;
    report.journal_error = read;
    journal.EndPass(false);
    return report;
  }
  const std::optional<UndoTarget> target = FindUndoTarget(passes, base);
  if (!target) {
    report.ending = UndoEnding::kNothingToUndo;
    journal.EndPass(false);
    return report;
  }
  report.pass_time = target->pass->time;

  FolderNames names;
  {
    DirEntries entries(base);
    if (entries.status() != ReadStatus::kOk) {
      report.ending = UndoEnding::kBaseUnreadable;
      journal.EndPass(false);
      return report;
    }
    for (const DirEntry& entry : entries) {
      names.all.insert(entry.native_name);
      if (entry.kind == EntryKind::kDirectory) names.folders.insert(entry.native_name);
    }
  }
  if (begun != JournalError::kNone) {
    report.ending = UndoEnding::kJournalFailed;
    report.journal_error = begun;
    return report;
  }
  journal.SetUndoes(target->pass->id);
  RunUndoRenames(base, hooks, journal, PlanUndo(*target, std::move(names)), report);
  journal.EndPass(report.ending == UndoEnding::kRanToEnd);
  return report;
}

}  // namespace fenmarrow
