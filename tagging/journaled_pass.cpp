#include "tagging/journaled_pass.h"

#include <set>
#include <utility>

#include "fsquery/dir_entries.h"

namespace fenmarrow {

PassReport RunJournaledPass(const FilePath& base, const PassHooks& hooks, RenameJournal& journal,
                            std::string time) {
  if (!journal.BeginPass(JournalPassKind::kTag, base, std::move(time))) {
    PassReport report;
    report.renames_refused = true;
    return report;
  }
  PassHooks journaled = hooks;
  journaled.before_rename = [&](const SetPlan& plan) {
    if (!journal.Record(plan.old_name, plan.new_name)) return RenameGate::kStop;
    return hooks.before_rename ? hooks.before_rename(plan) : RenameGate::kRename;
  };
  return RunTaggingPass(base, journaled);
}

UndoReport UndoLastPass(const FilePath& base, RenameJournal& journal, std::string time) {
  UndoReport report;
  const std::optional<std::vector<JournalPass>> passes = journal.ReadPasses();
  if (!passes) {
    report.journal_unreadable = true;
    return report;
  }
  const JournalPass* last = nullptr;
  for (const JournalPass& pass : *passes) {
    if (pass.base.value() == base.value()) last = &pass;
  }
  if (last == nullptr || last->kind == JournalPassKind::kUndo || last->renames.empty()) {
    report.nothing_to_undo = true;
    return report;
  }
  report.pass_time = last->time;

  // What the base folder holds now: the names of its folders, and every name.
  std::set<NativeString> folders;
  std::set<NativeString> names;
  {
    DirEntries entries(base);
    if (entries.status() != ReadStatus::kOk) {
      report.base_unreadable = true;
      return report;
    }
    for (const DirEntry& entry : entries) {
      names.insert(entry.native_name);
      if (entry.kind == EntryKind::kDirectory) folders.insert(entry.native_name);
    }
  }

  if (!journal.BeginPass(JournalPassKind::kUndo, base, std::move(time))) {
    report.journal_failed = true;
    return report;
  }
  for (auto it = last->renames.rbegin(); it != last->renames.rend(); ++it) {
    const JournalRename& rename = *it;
    const auto fail = [&](RenameResult reason) {
      report.failures.push_back(
          {NameForDisplay(rename.new_name), NameForDisplay(rename.old_name), reason});
    };
    if (folders.count(rename.new_name) == 0) {
      // Never renamed (the program ended after writing the journal): nothing
      // to take back. Otherwise someone renamed or removed it since.
      if (folders.count(rename.old_name) == 0) fail(RenameResult::kRenamedSince);
      continue;
    }
    if (folders.count(rename.old_name) != 0) {
      // Both names are folders: the rename most likely never happened (the
      // new name was taken), and nothing may be replaced anyway.
      continue;
    }
    if (names.count(rename.old_name) != 0) {
      fail(RenameResult::kTargetExists);
      continue;
    }
    if (!journal.Record(rename.new_name, rename.old_name)) {
      report.journal_failed = true;
      return report;
    }
    const RenameResult result = RenameFolder(base, rename.new_name, rename.old_name);
    if (result != RenameResult::kRenamed) {
      fail(result);
      continue;
    }
    ++report.restored;
    folders.erase(rename.new_name);
    names.erase(rename.new_name);
    folders.insert(rename.old_name);
    names.insert(rename.old_name);
  }
  return report;
}

}  // namespace fenmarrow
