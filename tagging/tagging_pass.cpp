#include "tagging/tagging_pass.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "tagging/pass_refusal.h"
#include "tagging/read_ahead.h"
#include "tagging/size_text.h"
#include "tagging/stand_in_name.h"
#include "tagging/tag_rule.h"

namespace fenmarrow {
namespace {

// The path the safety rules judge `base` by. One that is no valid text is
// judged in its display form, bytes that are no UTF-8 shown as U+FFFD: a
// folder below /usr stays below /usr whatever its own name holds.
std::u16string PathForTheRules(const FilePath& base) {
  if (std::optional<std::u16string> path = ComparablePath(base)) return *std::move(path);
  return MakeAbsolute(base).value_or(base).ForDisplay();
}

// Every subfolder present now, read to the end before anything is renamed:
// a listing that is still open while names change may return a renamed
// folder again or pass over one. Links to folders and hidden folders are not
// sets; a folder the system relies on is reported as kept right away.
// `base_path` is the base as the safety rules judge it (PathForTheRules).
std::vector<DirEntry> ListSets(const FilePath& base, const std::u16string& base_path,
                               const SystemFolders& system, PassReport& report) {
  std::vector<DirEntry> sets;
  DirEntries entries(base);
  if (entries.status() != ReadStatus::kOk) {
    report.ending = PassEnding::kBaseUnreadable;
    return sets;
  }
  const std::u16string separator(1, static_cast<char16_t>(FilePath::kSeparator));
  for (const DirEntry& entry : entries) {
    if (entry.kind != EntryKind::kDirectory || entry.hidden) continue;
    const std::optional<std::u16string> name = NameToUtf16(entry.native_name);
    if (name && IsKeptFolder(base_path + separator + *name, system)) {
      report.failures.push_back({*name, u"", SetVerdict::kSystemFolder});
      continue;
    }
    sets.push_back(entry);
  }
  report.base_listing_incomplete = entries.status() != ReadStatus::kOk;
  return sets;
}

// Whether the folder at `base_path` (PathForTheRules) is one whose
// subfolders a pass must not rename.
BaseRefusal RefusalOf(const std::u16string& base_path, const SystemFolders& facts) {
  return RefusedBase(base_path, facts, ReadHiddenMark);
}

SetVerdict VerdictFor(ScanProblem problem) {
  switch (problem) {
    case ScanProblem::kNone:
    case ScanProblem::kStopped:
      return SetVerdict::kDone;
    case ScanProblem::kSetMissing:
      return SetVerdict::kSourceMissing;
    case ScanProblem::kSetUnreadable:
      return SetVerdict::kFolderUnreadable;
    case ScanProblem::kContentUnreadable:
    case ScanProblem::kListingFailed:
      return SetVerdict::kContentUnreadable;
    case ScanProblem::kTooDeep:
      return SetVerdict::kTreeTooDeep;
  }
  return SetVerdict::kFailed;
}

// The tagged name on disk for a name that is text, converted once each way:
// through code page 936 when it holds the name (so every name it could
// always tag gets the very same bytes), else through UTF-8, which on Linux
// is the name itself. nullopt for a name that is no text.
std::optional<NativeString> TaggedNativeName(NativeStringView name, const SetScan& scan) {
  const GbkText size_text = FormatSizeText(static_cast<double>(scan.bytes));
  if (const Cp936Name cp936 = NameToCp936(name); cp936.exact) {
    return NameFromCp936(BuildTaggedName(cp936.text, scan.pictures, scan.videos, size_text));
  }
  const std::optional<std::string> utf8 = NameToUtf8(name);
  if (!utf8) return std::nullopt;
  return NameFromUtf8(BuildTaggedNameUtf8(*utf8, scan.pictures, scan.videos, size_text));
}

// Asks the hook about a rename that would change a name.
RenameGate GateRename(const PassHooks& hooks, const SetPlan& plan) {
  if (!ChangesName(plan) || !hooks.before_rename) return RenameGate::kRename;
  return hooks.before_rename(plan);
}

// How often the window is pumped while the pass waits for a read.
constexpr std::chrono::milliseconds kPumpInterval{50};

}  // namespace

std::optional<SetPlan> PlanWithoutScan(const DirEntry& entry) {
  // Bytes that are no text (Linux) or a lone surrogate (Windows): no rule
  // can say where a tag would go. A share's stand-in for a real name: its
  // rename would lose that name for good, on any volume, as a share cannot
  // always be told from a local disk.
  std::optional<SetVerdict> kept;
  if (!NameIsText(entry.native_name)) {
    kept = SetVerdict::kNameNotRepresentable;
  } else if (LooksLikeStandInName(entry.native_name)) {
    kept = SetVerdict::kShownUnderStandIn;
  } else {
    return std::nullopt;
  }
  SetPlan plan;
  plan.old_name = entry.native_name;
  plan.display_name = NameForDisplay(entry.native_name);
  plan.kept_because = kept;
  return plan;
}

SetPlan PlanFromScan(const FilePath& base, const DirEntry& entry, SetScan scan) {
  SetPlan plan;
  plan.old_name = entry.native_name;
  plan.display_name = NameForDisplay(entry.native_name);
  plan.scan = scan;
  if (plan.scan.why == ScanProblem::kStopped) {
    plan.stopped = true;
    return plan;
  }
  // A size or count that could not be read whole is never written.
  if (!plan.scan.complete()) {
    plan.kept_because = VerdictFor(plan.scan.why);
    return plan;
  }
  std::optional<NativeString> tagged = TaggedNativeName(entry.native_name, plan.scan);
  if (!tagged) {
    plan.kept_because = SetVerdict::kNameNotRepresentable;
    return plan;
  }
  plan.new_name = *std::move(tagged);
  // Explorer and most programs could no longer open what lies deepest.
  if (CrossesPathLimit(base.ForDisplay(), Utf16Length(plan.old_name), Utf16Length(plan.new_name),
                       plan.scan.longest_relative_path, kShortPathLimit)) {
    plan.kept_because = SetVerdict::kPathTooLong;
  }
  return plan;
}

SetPlan PlanSet(const FilePath& base, const DirEntry& entry, const ScanOptions& options) {
  if (std::optional<SetPlan> plan = PlanWithoutScan(entry)) return *std::move(plan);
  return PlanFromScan(base, entry, ScanSet(base.Append(entry.native_name), options));
}

SetVerdict ApplyPlan(const FilePath& base, const SetPlan& plan, const RenameWait& wait) {
  if (plan.stopped) return SetVerdict::kDone;  // nothing to do, nothing to report
  if (plan.kept_because) {
    // The set was read a moment ago. One whose read failed because it was
    // removed or renamed while it was read (a listing that breaks off, or a
    // folder Windows will not open while it is being moved) is reported as
    // gone, as its rename would have found it.
    const bool read_failed = plan.kept_because == SetVerdict::kFolderUnreadable ||
                             plan.kept_because == SetVerdict::kContentUnreadable;
    if (read_failed && DirEntries(base.Append(plan.old_name)).status() == ReadStatus::kMissing) {
      return SetVerdict::kSourceMissing;
    }
    return *plan.kept_because;
  }
  return VerdictOf(RenameFolderWaiting(base, plan.old_name, plan.new_name, wait));
}

std::int32_t CountSets(const FilePath& base, const SystemFolders& facts) {
  const std::u16string base_path = PathForTheRules(base);
  if (RefusalOf(base_path, facts) != BaseRefusal::kNone) return 0;
  PassReport unused;
  return static_cast<std::int32_t>(ListSets(base, base_path, facts, unused).size());
}

bool EveryRenameRefusedForPermission(const PassReport& report) {
  return EveryRenameRefusedWith(report, SetVerdict::kAccessDenied);
}

bool ChangesName(const SetPlan& plan) {
  return !plan.stopped && !plan.kept_because && !plan.new_name.empty() &&
         plan.new_name != plan.old_name;
}

namespace {

// The renaming side of a pass, on the calling thread: visits the plans in
// list order, holding them back in a batch while before_renames is set.
class Renamer {
 public:
  Renamer(const FilePath& base, const PassHooks& hooks, const RenameWait& wait, PassReport& report)
      : base_(base), hooks_(hooks), wait_(wait), report_(report) {
    batch_limit_ = hooks.before_renames ? kRenameBatch : 1;
  }

  // Takes the next plan; false once the pass must end (renames refused, or
  // a close request between renames).
  bool Take(SetPlan plan, bool last) {
    const bool changes = ChangesName(plan);
    if (!changes && held_.empty() && recorded_.empty()) return Visit(plan);
    held_.push_back(std::move(plan));
    if (changes) ++changes_held_;
    if (changes_held_ < batch_limit_ && !last) return true;
    // While the batch before is being put on the disk, this one was read:
    // rename that one now, then hand this one over.
    if (!recorded_.empty() && !RenameRecorded()) return false;
    if (!Record()) return false;
    return (hooks_.renames_on_disk && !last) || RenameRecorded();
  }

 private:
  bool StopRequested() const { return hooks_.stop_requested && hooks_.stop_requested(); }

  // The batch held: its renames handed to before_renames at once.
  bool Record() {
    std::vector<const SetPlan*> changing;
    for (const SetPlan& plan : held_) {
      if (ChangesName(plan)) changing.push_back(&plan);
    }
    if (hooks_.before_renames && !changing.empty() &&
        hooks_.before_renames(changing) == RenameGate::kStop) {
      report_.ending = PassEnding::kRenamesRefused;
      return false;
    }
    recorded_changes_ = !changing.empty();
    recorded_ = std::move(held_);
    held_.clear();
    changes_held_ = 0;
    return true;
  }

  // The batch recorded: once it is on the disk, its renames one by one.
  bool RenameRecorded() {
    if (hooks_.renames_on_disk && recorded_changes_ &&
        hooks_.renames_on_disk() == RenameGate::kStop) {
      report_.ending = PassEnding::kRenamesRefused;
      return false;
    }
    for (std::size_t i = 0; i < recorded_.size(); ++i) {
      if (i > 0 && hooks_.keep_alive) hooks_.keep_alive();
      // A close between two renames renames no more.
      if (StopRequested() || !Visit(recorded_[i])) return false;
    }
    recorded_.clear();
    return true;
  }

  bool Visit(const SetPlan& plan) {
    const RenameGate gate = GateRename(hooks_, plan);
    if (gate == RenameGate::kStop) {
      report_.ending = PassEnding::kRenamesRefused;
      return false;
    }
    ++report_.visited;
    const SetVerdict result = gate == RenameGate::kSkip
                                  ? plan.kept_because.value_or(SetVerdict::kDone)
                                  : ApplyPlan(base_, plan, wait_);
    if (result != SetVerdict::kDone) {
      report_.failures.push_back({plan.display_name, NameForDisplay(plan.new_name), result});
    } else if (plan.new_name != plan.old_name && gate == RenameGate::kRename) {
      ++report_.renamed;
    }
    if (hooks_.on_set_done) hooks_.on_set_done(plan, result);
    return true;
  }

  const FilePath& base_;
  const PassHooks& hooks_;
  const RenameWait& wait_;
  PassReport& report_;
  std::size_t batch_limit_ = 1;
  std::vector<SetPlan> held_;  // taken, not yet recorded, in list order
  std::size_t changes_held_ = 0;
  std::vector<SetPlan> recorded_;  // recorded, not yet visited: before held_
  bool recorded_changes_ = false;
};

}  // namespace

PassReport RunTaggingPass(const FilePath& base, const PassHooks& hooks) {
  PassReport report;
  const auto stop_requested = [&hooks] { return hooks.stop_requested && hooks.stop_requested(); };
  const auto progress = [&hooks](std::int32_t done, std::int32_t total) {
    if (hooks.on_progress) hooks.on_progress(done, total);
    if (hooks.keep_alive) hooks.keep_alive();
  };
  // While the next set is still being read, this thread keeps the window
  // alive and passes a close request on to the readers.
  const std::function<bool()> keep_waiting = [&] {
    if (hooks.keep_alive) hooks.keep_alive();
    return !stop_requested();
  };
  RenameWait wait;
  wait.keep_going = keep_waiting;
  wait.now = hooks.now;
  wait.sleep = hooks.sleep;

  const SystemFolders system = hooks.system_folders ? *hooks.system_folders : ReadSystemFolders();
  const std::u16string base_path = PathForTheRules(base);
  report.refusal = RefusalOf(base_path, system);
  if (report.refusal != BaseRefusal::kNone) {
    report.ending = PassEnding::kBaseRefused;
    return report;
  }

  const std::vector<DirEntry> sets = ListSets(base, base_path, system, report);
  report.subfolders = static_cast<std::int32_t>(sets.size());
  // The renames of one set overlap the reads of the next ones, and the
  // folders of the sets being read are listed side by side: most of a read
  // is waiting, on the kernel, the disk or the share.
  SetReaderOptions reading;
  reading.readers = ReaderCountFor(std::thread::hardware_concurrency(), hooks.readers);
  if (hooks.read_ahead > 0) reading.sets_in_flight = hooks.read_ahead;
  reading.probe = hooks.probe;
  reading.keep_alive = hooks.keep_alive;
  reading.stop_wait = hooks.stop_wait;
  ReadAhead plans(base, sets, std::move(reading));
  Renamer renamer(base, hooks, wait, report);
  for (std::int32_t taken = 0; taken < report.subfolders;) {
    progress(taken, report.subfolders);
    if (stop_requested()) break;
    std::optional<SetPlan> next = plans.Next(keep_waiting, kPumpInterval);
    if (!next || next->stopped) break;
    ++taken;
    if (!renamer.Take(*std::move(next), taken == report.subfolders)) break;
  }
  if (stop_requested()) {
    report.ending = PassEnding::kStopped;
    return report;
  }
  progress(report.visited, report.subfolders);
  return report;
}

}  // namespace fenmarrow
