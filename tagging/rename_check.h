// The dry run's renamer: it decides each rename of a batch as the real one
// would answer it, touching nothing, and keeps the names its renames would
// have freed and taken so far, so that a later set of the same pass is
// judged against the folder as the pass would have left it.
#pragma once

#include <set>
#include <span>

#include "fsquery/file_path.h"
#include "tagging/folder_rename.h"
#include "tagging/rename_batch.h"

namespace fenmarrow {

class CheckingRenamer : public Renamer {
 public:
  // Decides renames in a folder whose listing just gave `listed` (every
  // name, files too), on a volume that takes `limits`: the dry run looks at
  // the disk no more than the pass, which takes the same facts from it.
  CheckingRenamer(const NameLimits& limits, std::span<const NativeString> listed);

  // Each order decided in list order, on this thread: kRenamed when the
  // rename would be made, else what it would answer. Names clash as the
  // volume compares them (NameKey, or CaseBlindNameKey where it ignores
  // case); a new name that differs from the old one in letter case alone,
  // on a volume that ignores it, is the folder itself unless it was listed.
  // ({A → B, C → A}, "B" absent) → {kRenamed, kRenamed};
  // ({A → B}, "B" present) → {kTargetExists}.
  std::vector<std::optional<RenameResult>> Run(
      std::span<const RenameOrder> orders, const std::stop_token& stop,
      const std::function<void()>& pump, const Finished& finished,
      std::optional<std::chrono::milliseconds> stop_wait = std::nullopt) override;

 private:
  RenameResult Check(const RenameOrder& order);

  const NameLimits limits_;
  std::set<NativeString> listed_;       // as listed
  std::set<NativeString> listed_keys_;  // as the volume compares them
  // The names the pass would have freed or taken by now: the disk does not
  // know them yet.
  std::set<NativeString> freed_;
  std::set<NativeString> taken_;
};

}  // namespace fenmarrow
