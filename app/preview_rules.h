// The rules of the preview's rows: which subfolders of a library it lists,
// and for each what a click would do (its fate) and why it would keep its
// name (its reason). They agree with --dry-run set by set: a set's row is
// made from the very plan and verdict the pass hands its on_set_done, and a
// new name already taken in the library leaves its set alone, as the dry run
// tells it. Neither Qt nor windows.h here.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/preview_feed.h"
#include "fsquery/dir_entries.h"
#include "fsquery/file_path.h"
#include "tagging/set_verdict.h"
#include "tagging/system_folders.h"
#include "tagging/tagging_pass.h"

namespace fenmarrow {

// What the preview lists an entry of the library as.
enum class FolderKind {
  kSet,           // a picture set: the pass reads it and may rename it
  kHidden,        // passed over: hidden
  kLinked,        // passed over: a link or junction to a folder
  kSystemFolder,  // kept: a folder the system relies on
};

class PreviewRules {
 public:
  // `library` as its entries were listed in `listing` (every entry, files
  // too, in one listing); `facts` the system's folders the pass is given.
  // `links_to_folder` tells whether a link found in the library leads to a
  // folder (IsLinkToFolder for the real disk).
  PreviewRules(const FilePath& library, const std::vector<DirEntry>& listing,
               const SystemFolders& facts,
               std::function<bool(const FilePath& link)> links_to_folder);

  // What the entry is listed as; nullopt for what is no subfolder: a file, a
  // link to a file, a FIFO. ".git" (Linux) → kHidden; "Summer" → kSet;
  // "a.jpg" → nullopt; "Desktop" in the home folder → kSystemFolder.
  std::optional<FolderKind> KindOf(const DirEntry& entry) const;

  // The row of a subfolder the pass does not read (any kind but kSet): its
  // name, no counts, kLeftAlone and why. (".git", kHidden) → {".git", "",
  // -, -, -, "", u"隐藏的文件夹", kLeftAlone}.
  static PreviewRow RowPassedOver(const DirEntry& entry, FolderKind kind);

  // The row of a set the pass visited without renaming anything, from the
  // plan and verdict its on_set_done got, sets taken in list order. A new
  // name that the library holds already (a folder or a file, or a set
  // before it in the list that would take it) leaves the set alone with
  // kTargetExists; otherwise the new name counts as taken from now on.
  // ("Summer", new "Summer [1P-10 B]", kDone) → {.., "Summer [1P-10 B]",
  // 1, 0, 10, "10 B", "", kRenamed}; (new name = old name, kDone) →
  // {.., "", .., u"已有标签", kUpToDate}.
  PreviewRow RowOfSet(const SetPlan& plan, SetVerdict verdict);

 private:
  std::u16string base_path_;  // as the safety rules judge the library
  SystemFolders facts_;
  FilePath library_;
  std::function<bool(const FilePath&)> links_to_folder_;
  std::set<NativeString> taken_;  // NameKey of every name the folder would hold
};

}  // namespace fenmarrow
