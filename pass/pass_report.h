// What a pass over a library did, as its drivers report it to the window
// and the command line: one ending, and every folder that kept its name.
#pragma once

#include <cstdint>
#include <vector>

#include "journal/journal_error.h"
#include "safety/system_folders.h"
#include "tagging/set_plan.h"

namespace fenmarrow {

// How a pass ended; exactly one holds.
enum class PassEnding {
  kRanToEnd,        // every set listed was visited (some may have kept their names)
  kBaseRefused,     // a folder the system relies on (PassReport::refusal says
                    // which kind): nothing listed, nothing visited
  kBaseUnreadable,  // the base folder could not be listed: nothing visited
  kLibraryBusy,     // another pass or undo over the same library was running:
                    // nothing read, nothing renamed (the journaled pass)
  kRenamesRefused,  // the journal could not record a batch: the sets of that
                    // batch and the ones after it were not renamed (nor
                    // counted as visited or failed)
  kStopped,         // the user closed the window mid-pass
};

// What became of a set the pass visited; exactly one holds.
enum class SetFate {
  kRenamed,    // it got its new name (in a dry run: it would)
  kUpToDate,   // it had its fresh tag already
  kLeftAlone,  // it kept its name for a reason (its verdict)
};

struct PassReport {
  PassEnding ending = PassEnding::kRanToEnd;
  BaseRefusal refusal = BaseRefusal::kNone;  // why, with kBaseRefused
  // Why, with kLibraryBusy or kRenamesRefused.
  JournalError journal_error = JournalError::kNone;
  // The base folder's listing ended on an error: the pass went on with the
  // sets listed, and some may not have been visited.
  bool base_listing_incomplete = false;
  std::int32_t subfolders = 0;  // sets found at the start
  std::int32_t visited = 0;     // visits made to their end
  std::int32_t renamed = 0;     // folders whose name changed (a dry run: 0)
  // Of the sets visited, those that had their tag already, and those left
  // alone (each listed in `failures` too); the rest were renamed, or in a
  // dry run would be.
  std::int32_t up_to_date = 0;
  std::int32_t left_alone = 0;
  std::vector<FolderFailure> failures;
};

}  // namespace fenmarrow
