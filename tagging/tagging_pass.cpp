#include "tagging/tagging_pass.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "tagging/read_ahead.h"
#include "tagging/size_text.h"
#include "tagging/tag_rule.h"
#include "text/codepage.h"
#include "text/utf8.h"

namespace fenmarrow {
namespace {

// Every subfolder present now, read to the end before anything is renamed:
// a listing that is still open while names change may return a renamed
// folder again or pass over one. Links to folders and hidden folders are not
// sets; a folder the system relies on is reported as kept right away.
std::vector<DirEntry> ListSets(const FilePath& base, const SystemFolders& system,
                               PassReport& report) {
  std::vector<DirEntry> sets;
  DirEntries entries(base);
  if (entries.status() != ReadStatus::kOk) {
    report.base_unreadable = true;
    return sets;
  }
  const std::u16string base_path = ComparablePath(base);
  const std::u16string separator(1, static_cast<char16_t>(FilePath::kSeparator));
  for (const DirEntry& entry : entries) {
    if (entry.kind != EntryKind::kDirectory || entry.hidden) continue;
    const std::optional<std::u16string> name = NameToUtf16(entry.native_name);
    if (name && !base_path.empty() && IsKeptFolder(base_path + separator + *name, system)) {
      report.failures.push_back({*name, u"", RenameResult::kSystemFolder});
      continue;
    }
    sets.push_back(entry);
  }
  report.base_listing_incomplete = entries.status() != ReadStatus::kOk;
  return sets;
}

RenameResult VerdictFor(ScanProblem problem) {
  switch (problem) {
    case ScanProblem::kNone:
    case ScanProblem::kStopped:
      return RenameResult::kRenamed;
    case ScanProblem::kSetMissing:
      return RenameResult::kSourceMissing;
    case ScanProblem::kSetUnreadable:
      return RenameResult::kFolderUnreadable;
    case ScanProblem::kContentUnreadable:
    case ScanProblem::kListingFailed:
      return RenameResult::kContentUnreadable;
    case ScanProblem::kTooDeep:
      return RenameResult::kTreeTooDeep;
  }
  return RenameResult::kFailed;
}

// The tagged name on disk for a name that is valid text: through code page
// 936 when it holds the name (so every name it could always tag gets the very
// same bytes), else through UTF-8.
std::optional<NativeString> TaggedNativeName(const DirEntry& entry, const std::u16string& units,
                                             const SetScan& scan) {
  const GbkText size_text = FormatSizeText(static_cast<double>(scan.bytes));
  if (entry.representable) {
    const GbkText tagged = BuildTaggedName(entry.name, scan.pictures, scan.videos, size_text);
    const auto tagged_units = Cp936ToUtf16(tagged, Conversion::kExact);
    if (!tagged_units) return std::nullopt;
    return NameFromUtf16(*tagged_units);
  }
  const auto utf8 = Utf16ToUtf8(units);
  if (!utf8) return std::nullopt;
  const auto tagged_units =
      Utf8ToUtf16(BuildTaggedNameUtf8(*utf8, scan.pictures, scan.videos, size_text));
  if (!tagged_units) return std::nullopt;
  return NameFromUtf16(*tagged_units);
}

// Asks the hook about a rename that would change a name.
RenameGate GateRename(const PassHooks& hooks, const SetPlan& plan) {
  const bool changes = !plan.stopped && plan.verdict == RenameResult::kRenamed &&
                       !plan.new_name.empty() && plan.new_name != plan.old_name;
  if (!changes || !hooks.before_rename) return RenameGate::kRename;
  return hooks.before_rename(plan);
}

// How often the window is pumped while the pass waits for a read.
constexpr std::chrono::milliseconds kPumpInterval{50};

}  // namespace

std::optional<SetPlan> PlanWithoutScan(const DirEntry& entry) {
  // Bytes that are no text (Linux) or a lone surrogate (Windows): no rule
  // can say where a tag would go.
  if (NameToUtf16(entry.native_name)) return std::nullopt;
  SetPlan plan;
  plan.old_name = entry.native_name;
  plan.display_name = NameForDisplay(entry.native_name);
  plan.verdict = RenameResult::kNameNotRepresentable;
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
    plan.verdict = VerdictFor(plan.scan.why);
    return plan;
  }
  const std::optional<std::u16string> units = NameToUtf16(entry.native_name);
  std::optional<NativeString> tagged;
  if (units) tagged = TaggedNativeName(entry, *units, plan.scan);
  if (!tagged) {
    plan.verdict = RenameResult::kNameNotRepresentable;
    return plan;
  }
  plan.new_name = *std::move(tagged);
  // Explorer and most programs could no longer open what lies deepest.
  if (CrossesPathLimit(base.ForDisplay(), Utf16Length(plan.old_name), Utf16Length(plan.new_name),
                       plan.scan.longest_relative_path, kShortPathLimit)) {
    plan.verdict = RenameResult::kPathTooLong;
  }
  return plan;
}

SetPlan PlanSet(const FilePath& base, const DirEntry& entry, const ScanOptions& options) {
  if (std::optional<SetPlan> plan = PlanWithoutScan(entry)) return *std::move(plan);
  return PlanFromScan(base, entry, ScanSet(base.Append(entry.native_name), options));
}

RenameResult ApplyPlan(const FilePath& base, const SetPlan& plan, const RenameWait& wait) {
  if (plan.stopped) return plan.verdict;
  if (plan.verdict != RenameResult::kRenamed) {
    // The set was read a moment ago. One whose read failed because it was
    // removed or renamed while it was read (a listing that breaks off, or a
    // folder Windows will not open while it is being moved) is reported as
    // gone, as its rename would have found it.
    const bool read_failed = plan.verdict == RenameResult::kFolderUnreadable ||
                             plan.verdict == RenameResult::kContentUnreadable;
    if (read_failed && DirEntries(base.Append(plan.old_name)).status() == ReadStatus::kMissing) {
      return RenameResult::kSourceMissing;
    }
    return plan.verdict;
  }
  return RenameFolderWaiting(base, plan.old_name, plan.new_name, wait);
}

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
  report.base_refused = RefusedBase(ComparablePath(base), system);
  if (report.base_refused != BaseRefusal::kNone) return report;

  const std::vector<DirEntry> sets = ListSets(base, system, report);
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
  while (report.visited < report.subfolders) {
    progress(report.visited, report.subfolders);
    if (stop_requested()) break;
    const std::optional<SetPlan> next = plans.Next(keep_waiting, kPumpInterval);
    if (!next || next->stopped) break;
    const SetPlan& plan = *next;
    const RenameGate gate = GateRename(hooks, plan);
    if (gate == RenameGate::kStop) {
      report.renames_refused = true;
      break;
    }
    ++report.visited;
    const RenameResult result =
        gate == RenameGate::kSkip ? plan.verdict : ApplyPlan(base, plan, wait);
    if (result != RenameResult::kRenamed) {
      report.failures.push_back({plan.display_name, NameForDisplay(plan.new_name), result});
    } else if (plan.new_name != plan.old_name && gate == RenameGate::kRename) {
      ++report.renamed;
    }
    if (hooks.on_set_done) hooks.on_set_done(plan, result);
  }
  if (stop_requested()) {
    report.stopped = true;
    return report;
  }
  progress(report.visited, report.subfolders);
  return report;
}

}  // namespace fenmarrow
