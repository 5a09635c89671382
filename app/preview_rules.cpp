#include "app/preview_rules.h"

#include <utility>

#include "app/reasons.h"
#include "tagging/size_text.h"

namespace fenmarrow {
namespace {

// The library as the pass's safety rules judge it: absolute, links
// resolved; one that is no text in its display form.
std::u16string PathForTheRules(const FilePath& library) {
  if (std::optional<std::u16string> path = ComparablePath(library)) return *std::move(path);
  return MakeAbsolute(library).value_or(library).ForDisplay();
}

std::u16string SizeText(std::int64_t bytes) {
  const GbkText text = FormatSizeText(static_cast<double>(bytes));
  return std::u16string(text.begin(), text.end());  // ASCII
}

// Whether the plan's counts and size are the set's own: it was read, and
// read whole. A name that is no text is not read at all; a set that could
// not be read whole has short counts, which are never shown.
bool ReadWhole(const SetPlan& plan) {
  return plan.scan.complete() && plan.kept_because != SetVerdict::kNameNotRepresentable;
}

}  // namespace

PreviewRules::PreviewRules(const FilePath& library, const std::vector<DirEntry>& listing,
                           const SystemFolders& facts,
                           std::function<bool(const FilePath& link)> links_to_folder)
    : base_path_(PathForTheRules(library)),
      facts_(facts),
      library_(library),
      links_to_folder_(std::move(links_to_folder)) {
  for (const DirEntry& entry : listing) taken_.insert(NameKey(entry.native_name));
}

std::optional<FolderKind> PreviewRules::KindOf(const DirEntry& entry) const {
  switch (entry.kind) {
    case EntryKind::kFile:
      return std::nullopt;
    case EntryKind::kOther:
      // A link, a junction, a FIFO: only one that leads to a folder looks
      // like a subfolder to the user.
      if (!links_to_folder_ || !links_to_folder_(library_.Append(entry.native_name))) {
        return std::nullopt;
      }
      return entry.hidden ? FolderKind::kHidden : FolderKind::kLinked;
    case EntryKind::kDirectory:
      break;
  }
  if (entry.hidden) return FolderKind::kHidden;
  // As the pass decides it: a name that is no text is no known folder.
  if (const std::optional<std::u16string> name = NameToUtf16(entry.native_name)) {
    const std::u16string separator(1, static_cast<char16_t>(FilePath::kSeparator));
    if (IsKeptFolder(base_path_ + separator + *name, facts_)) return FolderKind::kSystemFolder;
  }
  return FolderKind::kSet;
}

PreviewRow PreviewRules::RowPassedOver(const DirEntry& entry, FolderKind kind) {
  PreviewRow row;
  row.folder = NameForDisplay(entry.native_name);
  row.fate = PreviewRow::Fate::kLeftAlone;
  switch (kind) {
    case FolderKind::kHidden:
      row.reason = KeptAsIsReason(KeptAsIs::kHidden).chinese;
      break;
    case FolderKind::kLinked:
      row.reason = KeptAsIsReason(KeptAsIs::kLinked).chinese;
      break;
    case FolderKind::kSystemFolder:
    case FolderKind::kSet:
      row.reason = RenameReason(SetVerdict::kSystemFolder).chinese;
      break;
  }
  return row;
}

PreviewRow PreviewRules::RowOfSet(const SetPlan& plan, SetVerdict verdict) {
  // The folder holds the names it holds now and those the sets before this
  // one would take; a rename onto any of them would be refused.
  if (verdict == SetVerdict::kDone && plan.new_name != plan.old_name) {
    if (taken_.count(NameKey(plan.new_name)) != 0) {
      verdict = SetVerdict::kTargetExists;
    } else {
      taken_.erase(NameKey(plan.old_name));
      taken_.insert(NameKey(plan.new_name));
    }
  }
  PreviewRow row;
  row.folder = plan.display_name;
  if (ReadWhole(plan)) {
    row.pictures = plan.scan.pictures;
    row.videos = plan.scan.videos;
    row.bytes = plan.scan.bytes;
    row.size_text = SizeText(plan.scan.bytes);
  }
  if (verdict != SetVerdict::kDone) {
    row.fate = PreviewRow::Fate::kLeftAlone;
    row.reason = RenameReason(verdict).chinese;
  } else if (plan.new_name == plan.old_name) {
    row.fate = PreviewRow::Fate::kUpToDate;
    row.reason = KeptAsIsReason(KeptAsIs::kUpToDate).chinese;
  } else {
    row.fate = PreviewRow::Fate::kRenamed;
    row.new_name = NameForDisplay(plan.new_name);
  }
  return row;
}

}  // namespace fenmarrow
