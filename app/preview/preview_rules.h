// The rules of the preview's rows: which subfolders of a library it lists,
// and for each what a click would do (its fate) and why it would keep its
// name (its reason). They agree with --dry-run set by set: a set's row is
// made from the very plan and verdict the dry run reports. Neither Qt nor
// windows.h here.
#pragma once

#include <functional>
#include <optional>

#include "app/preview/preview_feed.h"
#include "fsquery/file_path.h"
#include "pass/journaled_pass.h"
#include "tagging/set_plan.h"
#include "tagging/tagging_pass.h"

namespace fenmarrow {

// What the preview lists a subfolder of the library as.
enum class FolderKind {
  kSet,           // a picture set: the pass reads it and may rename it
  kHidden,        // passed over: hidden
  kLinked,        // passed over: a link or junction to a folder
  kSystemFolder,  // kept: a folder the system relies on
};

// What the preview lists `folder`, as the pass listed it in `library`, as;
// nullopt for what looks like no subfolder to the user: a link to a file, a
// FIFO. `links_to_folder` tells whether a link leads to a folder
// (IsLinkToFolder for the real disk). (".git", kPassedOver, hidden) →
// kHidden; ("Summer", kSet) → kSet; ("Desktop", kKept) → kSystemFolder.
std::optional<FolderKind> KindOf(const FilePath& library, const ListedFolder& folder,
                                 const std::function<bool(const FilePath& link)>& links_to_folder);

// The row of a subfolder the pass does not read (any kind but kSet): its
// name, no counts, kLeftAlone and why. (".git", kHidden) → {".git", "",
// -, -, -, "", u"隐藏的文件夹", kLeftAlone}.
PreviewRow RowPassedOver(const DirEntry& entry, FolderKind kind);

// The row of a set the dry run visited, with its fate.
// ("Summer", new "Summer [1P-10 B]", kRenamed) → {.., "Summer [1P-10 B]", 1,
// 0, 10, "10 B", "", kRenamed}; (kUpToDate) → {.., "", .., u"标签已是最新",
// kUpToDate}; (kLeftAlone, kTargetExists) → {.., "", .., u"已有同名的文件或
// 文件夹", kLeftAlone}.
PreviewRow RowOfSet(const VisitedSet& set);

}  // namespace fenmarrow
