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

// RunTaggingPass with each rename recorded in `journal` before it is made:
// the intents of up to kRenameBatch renames in one write and one flush, the
// flush running while the next batch is read; then, once they are on the
// disk, the renames, each followed by its mark (not flushed). The pass holds
// the library's lock (LibraryLock) from start to end: while another pass or
// undo over the same library runs, nothing is read or renamed
// (kLibraryBusy). The hooks' own before_renames and renames_on_disk, if
// any, are asked after the journal's. A journal that cannot be written
// stops the renames there (kRenamesRefused, journal_error says why); one
// inside `base` is refused before anything is read.
// A library of 70 sets to tag → 70 renames with 3 flushes (32 + 32 + 6).
PassReport RunJournaledPass(const FilePath& base, const PassHooks& hooks, RenameJournal& journal,
                            std::string time);

// A folder the undo did not give its old name back, and why.
struct UndoFailure {
  std::u16string name;      // the name the pass gave it, for display
  std::u16string old_name;  // the name it had before the pass
  SetVerdict reason;        // kRenamedSince, kTargetExists, kInUse, ...
};

// How an undo ended; exactly one holds.
enum class UndoEnding {
  kRanToEnd,           // every folder of the pass was given back or reported
  kJournalUnreadable,  // the journal exists but could not be read
  kNothingToUndo,      // no pass over this folder, or it was undone
  kBaseUnreadable,     // the base folder could not be listed
  kJournalFailed,      // the undo's own renames could not be recorded
  kLibraryBusy,        // a pass or undo over the library was running
  kStopped,            // the window closed: the rest is left for next time
};

struct UndoReport {
  UndoEnding ending = UndoEnding::kRanToEnd;
  // Why, with kLibraryBusy, kJournalUnreadable and kJournalFailed.
  JournalError journal_error = JournalError::kNone;
  std::string pass_time;  // when the pass that is taken back ran
  std::int32_t restored = 0;
  std::vector<UndoFailure> failures;
};

// Gives the folders of the last pass over `base` their old names back,
// newest first, with what a pass has: the library's lock, each brief lock
// on a folder waited out (RenameFolderWaiting with the hooks' clock),
// progress and the pump between renames, and a stop at a close request.
// A pass is found under any spelling of its folder (ComparableKey). A
// folder that no longer has the name the pass gave it is left alone and
// reported (kRenamedSince); one whose old name is taken now is left alone
// too (kTargetExists): nothing is ever replaced. A folder the pass meant to
// rename but never did (its mark says so, or, without a mark, both names
// say so) counts as neither. The undo is journaled as a pass that names the
// one it takes back: after it ran to its end, a second undo does nothing;
// after a stop or a crash, a second undo finishes the rest.
// "Summer [1P-1 KB]" after a pass from "Summer" → "Summer", restored 1.
UndoReport UndoLastPass(const FilePath& base, const PassHooks& hooks, RenameJournal& journal,
                        std::string time);

}  // namespace fenmarrow
