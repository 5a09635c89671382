// The one loop every pass over a library goes through, a batch at a time:
// the batch's intents written and waited for until they are on the disk,
// its renames made (side by side, or, in a dry run, only decided: the
// renamer the loop is given), each rename's mark written. The tagging
// pass, its dry run and undo all drive their batches through it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "journal/journal_error.h"
#include "journal/rename_journal.h"
#include "tagging/folder_rename.h"
#include "tagging/rename_batch.h"
#include "tagging/tagging_pass.h"

namespace fenmarrow {

// The most sets a batch renames: their intents go to the disk in one flush.
inline constexpr std::size_t kRenameBatch = 32;

// The most renames the `index`-th batch of a pass holds (from 0): 1, 2, 4,
// 8, 16, then kRenameBatch. The first rename starts as soon as the first set
// is read, not once 32 are, and the reading of the next sets goes on beside
// it; later batches take one flush for 32. (0) → 1; (3) → 8; (9) → 32.
constexpr std::size_t RenameBatchSize(std::size_t index) {
  return index < 5 ? std::size_t{1} << index : kRenameBatch;
}

// What became of one item of a batch.
struct BatchResult {
  // What its rename answered (in a dry run, what it would answer: kRenamed
  // when it would be made); nullopt for an item that asks for no rename, or
  // one `stopped`.
  std::optional<RenameResult> answer;
  // The stop came before its rename was made, or left it in flight: the
  // item was not reached.
  bool stopped = false;
};

class BatchLoop {
 public:
  // The batches of a pass, renamed by `renamer` and recorded in `journal`
  // (null: not recorded, as in a dry run or a benchmark's bare pass). The
  // hooks lend the pump, the stop request and how long a stop waits.
  BatchLoop(Renamer& renamer, RenameJournal* journal, const PassHooks& hooks);

  struct Outcome {
    // Not kNone: the journal could not take the batch's intents, and none
    // of its renames was made (`results` is empty).
    JournalError journal_error = JournalError::kNone;
    // One per item, in order.
    std::vector<BatchResult> results;
  };

  // One batch: each item a rename to make, or nullopt for one that makes
  // none (a set that keeps its name). No rename is made before its intent
  // is on the disk, and nothing is ever replaced. Each rename's mark is
  // written as it finishes. `finished(n)` runs on this thread as n of the
  // batch's renames have finished.
  // ({A → A [1P-1 B], nullopt}) → {kNone, {{kRenamed}, {nullopt}}}, the
  // journal holding "> A …" (flushed) and "= A …".
  Outcome Run(std::span<const std::optional<RenameOrder>> items,
              const std::function<void(std::size_t)>& finished);

 private:
  Renamer& renamer_;
  RenameJournal* const journal_;
  const PassHooks& hooks_;
};

}  // namespace fenmarrow
