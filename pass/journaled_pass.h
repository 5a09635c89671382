// The pass driven batch by batch: planned by the tagging pass, recorded in
// the rename journal before any rename, renamed side by side, marked, and
// reported; or, as a dry run, only decided.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fsquery/library.h"
#include "journal/rename_journal.h"
#include "pass/batch_loop.h"
#include "pass/pass_report.h"
#include "tagging/tagging_pass.h"

namespace fenmarrow {

enum class RenameMode {
  kRename,  // rename
  kCheck,   // decide as the rename would, touching nothing: the dry run
};

// A set the pass visited, with what became of it.
struct VisitedSet {
  SetPlan plan;
  SetVerdict verdict = SetVerdict::kDone;  // kDone unless left alone
  SetFate fate = SetFate::kRenamed;
};

// One pass over a library, handed out a batch at a time to whoever drives
// it: the window, the command line, a test. Begins with the library's lock
// (when journaled), then the safety rules and the listing. It tells the
// progress (PassHooks::on_progress): a set is finished once it has its
// name or is known to keep its old one.
class PassRun {
 public:
  // `journal` null: nothing is recorded and no lock is taken (a dry run, or
  // a bare pass for benchmarks and tests). With a journal, while another
  // pass or undo over the library runs, nothing is read or renamed
  // (kLibraryBusy); a journal inside the library is refused before
  // anything is read.
  PassRun(const Library& library, RenameMode mode, RenameJournal* journal, std::string time,
          const PassHooks& hooks);
  ~PassRun();
  PassRun(const PassRun&) = delete;
  PassRun& operator=(const PassRun&) = delete;

  // The pass's beginning, once it could begin (nullptr when the journal
  // refused it): every subfolder with its role, and the count of sets.
  const PassOpening* opening() const;

  // The next batch's plans, nothing renamed yet: as many as it takes for
  // the batch's count of them to change a name, or to the end of the list;
  // nullopt once the pass is over (its end, a stop, a refusal). The count
  // is RenameBatchSize of the batch's place (a dry run: 1 throughout, so
  // that each set is told as soon as it is read). 70 sets that all change
  // → batches of 1, 2, 4, 8, 16, 32, 7.
  std::optional<std::vector<SetPlan>> PlanNext();
  // The batch recorded, renamed (or, in a dry run, decided) and reported:
  // each set with its verdict, in list order. A journal that fails ends
  // the pass (kRenamesRefused) with nothing of the batch renamed; a stop
  // ends it with the renames in flight made and no more started.
  std::vector<VisitedSet> Apply(std::vector<SetPlan> batch);
  // PlanNext, then Apply.
  std::optional<std::vector<VisitedSet>> Next();

  // The report, once the driver is done; ends the journal's pass.
  PassReport Finish();

 private:
  void TellProgress();

  const PassHooks& hooks_;
  RenameJournal* journal_;
  PassReport report_;
  bool over_ = false;
  bool finished_ = false;
  const RenameMode mode_;
  std::size_t batches_ = 0;  // planned so far
  std::int32_t sets_finished_ = 0;
  std::int32_t sets_planned_ = 0;
  std::unique_ptr<TaggingPass> planner_;
  std::set<NativeString> listed_;  // every name the pass's listing gave
  std::unique_ptr<Renamer> renamer_;
  std::unique_ptr<BatchLoop> loop_;
};

// A pass driven to its end with each rename recorded in `journal` first.
// A library of 70 sets to tag → 70 renames with 7 flushes (1, 2, 4, 8, 16,
// 32, 7).
PassReport RunJournaledPass(const Library& library, const PassHooks& hooks, RenameJournal& journal,
                            std::string time);

// What a pass would do, decided as the pass decides, nothing renamed and
// nothing recorded: the sets it would rename count as visited, renamed 0.
PassReport RunDryRun(const Library& library, const PassHooks& hooks);

// A pass with no journal: for benchmarks and tests that look at the pass
// alone. The program itself never renames unrecorded.
PassReport RunTaggingPass(const Library& library, const PassHooks& hooks);

}  // namespace fenmarrow
