#include "fsquery/dir_entries.h"

#include <utility>

#include "fsquery/folder_reader.h"

namespace fenmarrow {

DirEntries::DirEntries(const FilePath& folder, Dots dots)
    : reader_(std::make_unique<FolderReader>(folder)), dots_(dots) {}

DirEntries::~DirEntries() = default;

ReadStatus DirEntries::status() const { return reader_->status(); }

DirEntries::Iterator DirEntries::begin() { return Iterator(Advance() ? this : nullptr); }

bool DirEntries::Advance() {
  RawEntry raw;
  while (reader_->Next(raw)) {
    if (dots_ == Dots::kSkip && IsDotOrDotDot(raw.name)) continue;
    current_.native_name = std::move(raw.name);
    current_.kind = raw.kind;
    current_.hidden = raw.hidden;
    return true;
  }
  return false;
}

bool HasSubfolders(const FilePath& folder) {
  if (folder.empty()) return false;
  for (const DirEntry& entry : DirEntries(folder)) {
    if (entry.kind == EntryKind::kDirectory) return true;
  }
  return false;
}

bool IsFolder(const FilePath& folder) {
  return !folder.empty() && DirEntries(folder).status() != ReadStatus::kMissing;
}

}  // namespace fenmarrow
