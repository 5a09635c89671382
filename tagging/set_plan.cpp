#include "tagging/set_plan.h"

#include <utility>

#include "tagging/folder_rename.h"
#include "tagging/size_text.h"
#include "tagging/stand_in_name.h"
#include "tagging/tag_rule.h"

namespace fenmarrow {
namespace {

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

}  // namespace

bool ChangesName(const SetPlan& plan) {
  return !plan.kept_because && !plan.new_name.empty() && plan.new_name != plan.old_name;
}

std::optional<SetPlan> PlanWithoutScan(const DirEntry& entry) {
  // Bytes that are no text (Linux) or a lone surrogate (Windows): no rule
  // can say where a tag would go. A share's stand-in for a real name: its
  // rename would lose that name for good, on any volume, as a share cannot
  // always be told from a local disk.
  // A name the volume would not take back (a character Windows refuses,
  // shown by a share or a host that allows it): undo could never restore it.
  std::optional<SetVerdict> kept;
  if (!NameIsText(entry.native_name) || !CouldBeGivenBack(entry.native_name)) {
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
  const SetScan& read = plan.scan.emplace(std::move(scan));
  // A size or count that could not be read whole is never written.
  if (!read.complete()) {
    plan.kept_because = VerdictFor(read.why);
    return plan;
  }
  std::optional<NativeString> tagged = TaggedNativeName(entry.native_name, read);
  if (!tagged) {
    plan.kept_because = SetVerdict::kNameNotRepresentable;
    return plan;
  }
  plan.new_name = *std::move(tagged);
  // Explorer and most programs could no longer open what lies deepest.
  if (CrossesPathLimit(base.ForDisplay(), Utf16Length(plan.old_name), Utf16Length(plan.new_name),
                       read.longest_relative_path, kShortPathLimit)) {
    plan.kept_because = SetVerdict::kPathTooLong;
  }
  return plan;
}

const SetScan* WholeScan(const SetPlan& plan) {
  if (!plan.scan || !plan.scan->complete()) return nullptr;
  if (plan.kept_because == SetVerdict::kNameNotRepresentable) return nullptr;
  return &*plan.scan;
}

SetVerdict KeptVerdict(const FilePath& base, const SetPlan& plan) {
  if (!plan.kept_because) return SetVerdict::kDone;
  const bool read_failed = plan.kept_because == SetVerdict::kFolderUnreadable ||
                           plan.kept_because == SetVerdict::kContentUnreadable;
  if (read_failed && DirEntries(base.Append(plan.old_name)).status() == ReadStatus::kMissing) {
    return SetVerdict::kSourceMissing;
  }
  return *plan.kept_because;
}

}  // namespace fenmarrow
