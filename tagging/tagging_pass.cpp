#include "tagging/tagging_pass.h"

#include <optional>
#include <string>
#include <utility>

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

}  // namespace

SetPlan PlanSet(const FilePath& base, const DirEntry& entry, const ScanOptions& options) {
  SetPlan plan;
  plan.old_name = entry.native_name;
  plan.display_name = NameForDisplay(entry.native_name);
  // Bytes that are no text (Linux) or a lone surrogate (Windows): no rule
  // can say where a tag would go.
  const std::optional<std::u16string> units = NameToUtf16(entry.native_name);
  if (!units) {
    plan.verdict = RenameResult::kNameNotRepresentable;
    return plan;
  }
  plan.scan = ScanSet(base.Append(entry.native_name), options);
  if (plan.scan.why == ScanProblem::kStopped) {
    plan.stopped = true;
    return plan;
  }
  // A size or count that could not be read whole is never written.
  if (!plan.scan.complete()) {
    plan.verdict = VerdictFor(plan.scan.why);
    return plan;
  }
  if (auto tagged = TaggedNativeName(entry, *units, plan.scan)) {
    plan.new_name = *std::move(tagged);
  } else {
    plan.verdict = RenameResult::kNameNotRepresentable;
    return plan;
  }
  // Explorer and most programs could no longer open what lies deepest.
  if (CrossesPathLimit(base.ForDisplay(), Utf16Length(plan.old_name), Utf16Length(plan.new_name),
                       plan.scan.longest_relative_path, kShortPathLimit)) {
    plan.verdict = RenameResult::kPathTooLong;
  }
  return plan;
}

RenameResult ApplyPlan(const FilePath& base, const SetPlan& plan, const RenameWait& wait) {
  if (plan.stopped || plan.verdict != RenameResult::kRenamed) return plan.verdict;
  return RenameFolderWaiting(base, plan.old_name, plan.new_name, wait);
}

PassReport RunTaggingPass(const FilePath& base, const PassHooks& hooks) {
  PassReport report;
  const auto stop_requested = [&hooks] { return hooks.stop_requested && hooks.stop_requested(); };
  const auto progress = [&hooks](std::int32_t done, std::int32_t total) {
    if (hooks.on_progress) hooks.on_progress(done, total);
    if (hooks.keep_alive) hooks.keep_alive();
  };
  ScanOptions options;
  options.keep_going = [&] {
    if (hooks.keep_alive) hooks.keep_alive();
    return !stop_requested();
  };
  options.probe = hooks.probe;
  RenameWait wait;
  wait.keep_going = options.keep_going;
  wait.now = hooks.now;
  wait.sleep = hooks.sleep;

  const SystemFolders system = hooks.system_folders ? *hooks.system_folders : ReadSystemFolders();
  report.base_refused = RefusedBase(ComparablePath(base), system);
  if (report.base_refused != BaseRefusal::kNone) return report;

  const std::vector<DirEntry> sets = ListSets(base, system, report);
  report.subfolders = static_cast<std::int32_t>(sets.size());
  for (const DirEntry& entry : sets) {
    progress(report.visited, report.subfolders);
    if (stop_requested()) break;
    const SetPlan plan = PlanSet(base, entry, options);
    if (plan.stopped) break;
    ++report.visited;
    const RenameResult result = ApplyPlan(base, plan, wait);
    if (result != RenameResult::kRenamed) {
      report.failures.push_back({plan.display_name, NameForDisplay(plan.new_name), result});
    } else if (plan.new_name != plan.old_name) {
      ++report.renamed;
    }
  }
  if (stop_requested()) {
    report.stopped = true;
    return report;
  }
  progress(report.visited, report.subfolders);
  return report;
}

}  // namespace fenmarrow
