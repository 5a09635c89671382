#include "fsquery/queries/tree_walk.h"

#include <limits>

#include "fsquery/dir_entries.h"
#include "fsquery/file_path.h"
#include "fsquery/scan_set.h"

namespace fenmarrow {

std::optional<std::int32_t> WalkSubfolderCount(const GbkText& folder) {
  const auto path = FilePath::FromGbk(folder);
  if (!path || path->empty()) return std::nullopt;
  DirEntries entries(*path);
  if (entries.status() != ReadStatus::kOk) return std::nullopt;
  std::int32_t count = 0;
  for (const DirEntry& entry : entries) {
    if (entry.kind == EntryKind::kDirectory && count < std::numeric_limits<std::int32_t>::max()) {
      ++count;
    }
  }
  return count;
}

std::optional<std::int64_t> WalkFolderSize(const GbkText& folder) {
  const auto path = FilePath::FromGbk(folder);
  if (!path || path->empty()) return std::nullopt;
  const SetScan scan = ScanSet(*path);
  if (scan.why == ScanProblem::kSetMissing || scan.why == ScanProblem::kSetUnreadable) {
    return std::nullopt;
  }
  return scan.bytes;
}

}  // namespace fenmarrow
