// Taking back the last pass over a library that renamed something, from the
// rename journal, batch by batch through the same loop as the pass.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fsquery/library.h"
#include "journal/journal_error.h"
#include "journal/rename_journal.h"
#include "pass/batch_loop.h"
#include "tagging/tagging_pass.h"

namespace fenmarrow {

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
  kNothingToUndo,      // no pass over this folder renamed anything, or it was undone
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
  // Later passes over the library that renamed nothing (every set was left
  // alone), passed over to reach the one taken back.
  std::int32_t passed_over = 0;
  std::int32_t restored = 0;
  std::vector<UndoFailure> failures;
};

// Gives the folders of the last pass over `library` that renamed something
// their old names back, newest first, with what a pass has: the library's
// lock, each brief lock on a folder waited out (with the hooks' clock),
// progress and the pump between renames, and a stop at a close request.
// A pass is found under any spelling of its folder (Library::IsSameFolder).
// Later passes that renamed nothing are passed over and counted. A folder
// that no longer has the name the pass gave it is left alone and reported
// (kRenamedSince); one whose old name is taken now is left alone too
// (kTargetExists): nothing is ever replaced. Whether a rename happened is
// told by its mark "=", and otherwise (no mark, or "-", which a share that
// lost an answer may have written) by the folders: the new name a folder and
// the old one gone. The undo is journaled as a pass that names the one it
// takes back: after it ran to its end, a second undo does nothing; after a
// stop or a crash, a second undo finishes the rest.
// "Summer [1P-1 KB]" after a pass from "Summer" → "Summer", restored 1.
UndoReport UndoLastPass(const Library& library, const PassHooks& hooks, RenameJournal& journal,
                        std::string time);

}  // namespace fenmarrow
