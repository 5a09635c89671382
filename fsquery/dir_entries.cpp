#include "fsquery/dir_entries.h"

#include <utility>

#include "fsquery/folder_reader.h"
#include "text/codepage.h"

namespace fenmarrow {

DirEntry DirEntryFromUtf16(std::u16string_view units, bool valid_on_disk) {
  DirEntry entry;
  if (valid_on_disk) {
    if (auto exact = Utf16ToCp936(units, Conversion::kExact)) {
      entry.name = *std::move(exact);
      return entry;
    }
  }
  entry.representable = false;
  auto lenient = Utf16ToCp936(units, Conversion::kLenient);
  if (lenient && !lenient->empty()) {
    entry.name = *std::move(lenient);
  } else {
    entry.name.assign(1, '?');
  }
  return entry;
}

DirEntries::DirEntries(const FilePath& folder, Dots dots)
    : reader_(std::make_unique<FolderReader>(folder)), dots_(dots) {}

DirEntries::~DirEntries() = default;

ReadStatus DirEntries::status() const { return reader_->status(); }

DirEntries::Iterator DirEntries::begin() { return Iterator(Advance() ? this : nullptr); }

bool DirEntries::Advance() {
  RawEntry raw;
  while (reader_->Next(raw)) {
    if (dots_ == Dots::kSkip && IsDotOrDotDot(raw.name)) continue;
    const auto units = NameToUtf16(raw.name);
    current_ = units ? DirEntryFromUtf16(*units, true)
                     : DirEntryFromUtf16(NameForDisplay(raw.name), false);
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
