// The one loop every pass over a library goes through, a batch at a time:
// the batch's intents written and waited for until they are on the disk,
// its renames made side by side (or, in a dry run, only decided), each
// rename's mark written, and the sets counted as finished. The tagging pass,
// its dry run and undo all drive their batches through it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "fsquery/library.h"
#include "journal/journal_error.h"
#include "journal/rename_journal.h"
#include "tagging/rename_batch.h"
#include "tagging/tagging_pass.h"

namespace fenmarrow {

enum class RenameMode {
  kRename,  // rename
  kCheck,   // decide as the rename would, touching nothing: the dry run
};

class BatchLoop {
 public:
  // The batches of a pass over `library`, recorded in `journal` (null: not
  // recorded, as in a dry run or a benchmark's bare pass). The hooks lend
  // the pump, the stop request, the clock and the seams.
  BatchLoop(const Library& library, RenameMode mode, RenameJournal* journal,
            const PassHooks& hooks);

  struct Outcome {
    // Not kNone: the journal could not take the batch's intents, and none
    // of its renames was made.
    JournalError journal_error = JournalError::kNone;
    // Per order, in order: what the rename answered (in a dry run, what it
    // would answer: kRenamed when it would be made), or nullopt for one not
    // made because the stop came first.
    std::vector<std::optional<RenameResult>> results;
  };

  // One batch. No rename is made before its intent is on the disk, and
  // nothing is ever replaced. Each rename's mark is written as it finishes;
  // one that reported an error is looked at again first: a share may make
  // it and lose the answer, and then it did happen. `finished(n)` runs on
  // this thread as n of the batch's orders have finished.
  // ({A → A [1P-1 B]}) → {kNone, {kRenamed}}, the journal holding "> A …"
  // (flushed) and "= A …".
  Outcome Run(std::span<const RenameOrder> orders,
              const std::function<void(std::size_t)>& finished);

 private:
  std::optional<RenameResult> Check(const RenameOrder& order);

  const Library& library_;
  const RenameMode mode_;
  RenameJournal* const journal_;
  const PassHooks& hooks_;
  NameLimits limits_;
  BatchRenamer renamer_;
  // A dry run's picture of the folder as the pass would leave it so far:
  // names its renames would free and take, compared as the volume compares
  // them (NameKey, or CaseBlindNameKey where it ignores case).
  std::set<NativeString> freed_;
  std::set<NativeString> taken_;
};

// The wait for a brief lock that the renames of a pass use: the hooks'
// clock, the volume's limits, and one count of sets in a row that stayed in
// use for the whole wait.
RenameWait PassRenameWait(const PassHooks& hooks, const NameLimits& limits);

}  // namespace fenmarrow
