#include "app/preview/preview_rules.h"

#include <utility>

#include "app/window/reasons.h"
#include "tagging/size_text.h"

namespace fenmarrow {
namespace {

std::u16string SizeText(std::int64_t bytes) {
  const GbkText text = FormatSizeText(static_cast<double>(bytes));
  return std::u16string(text.begin(), text.end());  // ASCII
}

// Whether the plan's counts and size are the set's own: it was read, and
// read whole. A set left alone unread has none; a set that could not be
// read whole has short counts, which are never shown.
bool ReadWhole(const SetPlan& plan) {
  return plan.scan.complete() && plan.kept_because != SetVerdict::kNameNotRepresentable &&
         plan.kept_because != SetVerdict::kShownUnderStandIn;
}

}  // namespace

std::optional<FolderKind> KindOf(const FilePath& library, const ListedFolder& folder,
                                 const std::function<bool(const FilePath& link)>& links_to_folder) {
  switch (folder.role) {
    case FolderRole::kSet:
      return FolderKind::kSet;
    case FolderRole::kKept:
      return FolderKind::kSystemFolder;
    case FolderRole::kPassedOver:
      break;
  }
  if (folder.entry.kind == EntryKind::kDirectory) return FolderKind::kHidden;
  // A link, a junction, a FIFO: only one that leads to a folder looks like
  // a subfolder to the user.
  if (!links_to_folder || !links_to_folder(library.Append(folder.entry.native_name))) {
    return std::nullopt;
  }
  return folder.entry.hidden ? FolderKind::kHidden : FolderKind::kLinked;
}

PreviewRow RowPassedOver(const DirEntry& entry, FolderKind kind) {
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

PreviewRow RowOfSet(const SetPlan& plan, SetVerdict verdict) {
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
