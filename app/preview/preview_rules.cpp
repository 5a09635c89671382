/*
 * Decides how a listed subfolder of the library appears in the preview, and builds its row either
 * as a folder the pass passes over or as a set the dry run visited, with its reason.
 */
#include "app/preview/preview_rules.h"

#include <utility>

#include "app/window/reasons.h"
#include "tagging/size_text.h"

namespace fenmarrow {
namespace {

std::u16string SizeText(std::int64_t bytes) {
  const GbkText text = FormatSizeText(static_cast<double>(bytes));
  // Each byte widens to one UTF-16 unit, which gives the right text only for ASCII.
  return std::u16string(text.begin(), text.end());  // ASCII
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
  // A real directory the pass passes over is shown as hidden, without asking about links.
  if (folder.entry.kind == EntryKind::kDirectory) return FolderKind::kHidden;
  // A link, a junction, a FIFO: only one that leads to a folder looks like
  // a subfolder to the user.
  if (!links_to_folder || !links_to_folder(library.Append(folder.entry.native_name))) {
    // With no links_to_folder given, every entry that is not a directory is left out.
    return std::nullopt;
  }
  // A link to a folder still shows as hidden when its own entry carries the hidden mark.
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
    // A kSet passed in here gets the same reason as a system folder.
    case FolderKind::kSet:
      row.reason = RenameReason(SetVerdict::kSystemFolder).chinese;
      break;
  }
  return row;
}

PreviewRow RowOfSet(const VisitedSet& set) {
  const SetPlan& plan = set.plan;
  PreviewRow row;
  row.folder = plan.display_name;
  // Short counts, of a set not read whole, are never shown.
  if (const SetScan* scan = WholeScan(plan)) {
    row.pictures = scan->pictures;
    row.videos = scan->videos;
    row.bytes = scan->bytes;
    row.size_text = SizeText(scan->bytes);
  }
  // Without a whole scan, the count and size fields stay at PreviewRow's defaults.
  row.fate = set.fate;
  switch (set.fate) {
    case SetFate::kLeftAlone:
      row.reason = RenameReason(set.verdict).chinese;
      break;
    case SetFate::kUpToDate:
      row.reason = KeptAsIsReason(KeptAsIs::kUpToDate).chinese;
      break;
    case SetFate::kRenamed:
      // Only a renamed set shows a new name; the other fates show a reason instead.
      row.new_name = NameForDisplay(plan.new_name);
      break;
  }
  return row;
}

}  // namespace fenmarrow
