// The pass with every rename written to the journal first, and taking back
// the last pass over a base folder from that journal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fsquery/file_path.h"
#include "tagging/folder_rename.h"
#include "tagging/rename_journal.h"
#include "tagging/tagging_pass.h"

namespace fenmarrow {

// RunTaggingPass with each rename recorded in `journal` before it is made.
// The hooks' own before_rename, if any, is asked after the record is on the
// disk. A journal that cannot be written stops the renames there
// (renames_refused, journal.error() says why); one inside `base` is refused
// before anything is read.
PassReport RunJournaledPass(const FilePath& base, const PassHooks& hooks, RenameJournal& journal,
                            std::string time);

// A folder the undo did not give its old name back, and why.
struct UndoFailure {
  std::u16string name;      // the name the pass gave it, for display
  std::u16string old_name;  // the name it had before the pass
  RenameResult reason;      // kRenamedSince, kTargetExists, kAccessDenied, ...
};

struct UndoReport {
  bool journal_unreadable = false;  // the journal exists but could not be read
  bool nothing_to_undo = false;     // no pass over this folder, or it was undone
  bool base_unreadable = false;     // the base folder could not be listed
  bool journal_failed = false;      // the undo's own renames could not be recorded
  std::string pass_time;            // when the pass that is taken back ran
  std::int32_t restored = 0;
  std::vector<UndoFailure> failures;
};

// Gives the folders of the last pass over `base` their old names back,
// newest first. A folder that no longer has the name the pass gave it is
// left alone and reported (kRenamedSince); one whose old name is taken now is
// left alone too: nothing is ever replaced. A folder the pass meant to rename
// but never did (the program ended between the journal and the rename) is
// already as it was and counts as neither. The undo is itself journaled as a
// pass; a second undo finds it last and does nothing.
// "Summer [1P-1 KB]" after a pass from "Summer" → "Summer", restored 1.
UndoReport UndoLastPass(const FilePath& base, RenameJournal& journal, std::string time);

}  // namespace fenmarrow
