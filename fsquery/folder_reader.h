// One read of one folder, entry by entry, as the platform gives it: the
// layer under DirEntries and ScanSet. Windows lists with FindFirstFileExW
// ("*", basic information, large fetch), which brings the sizes along; Linux
// reads with readdir on a descriptor and measures with fstatat, so that names
// below are always resolved relative to their folder and never through a
// link. Used inside fsquery/ only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "fsquery/dir_entries.h"
#include "fsquery/file_path.h"

namespace fenmarrow {

// What an entry of a Windows listing is, by its attributes and, for a
// reparse point, its tag (WIN32_FIND_DATAW's dwFileAttributes and
// dwReserved0). Junctions and links carry a tag that names another entry;
// sockets and the FIFOs and devices of WSL carry tags of their own; cloud
// placeholders and deduplicated files are the file itself. Portable, so that
// the rule is tested where such entries cannot be made.
// (FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_AF_UNIX, false) → kOther;
// (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, a cloud tag,
// false) → kDirectory. "." and ".." are folders whatever they carry.
EntryKind WindowsEntryKind(std::uint32_t attributes, std::uint32_t reparse_tag,
                           bool dot_or_dot_dot);

struct RawEntry {
  NativeString name;
  EntryKind kind = EntryKind::kOther;
  std::int64_t size = -1;  // for kFile; -1 until known (see MeasureFiles)
  bool hidden = false;     // see DirEntry::hidden
};

class FolderReader {
 public:
  // Opens `folder` (a full or relative path). status() says whether it did.
  explicit FolderReader(const FilePath& folder);
  // Opens the folder `name` inside the one `parent` reads, never through a
  // link, whatever the length of the whole path.
  FolderReader(const FolderReader& parent, NativeStringView name);
  ~FolderReader();
  FolderReader(const FolderReader&) = delete;
  FolderReader& operator=(const FolderReader&) = delete;

  ReadStatus status() const;

  // The next entry ("." and ".." included, as the platform lists them);
  // false at the end of the listing or when it ended on an error, which
  // status() then tells (kOk at a clean end, kFailed otherwise).
  bool Next(RawEntry& entry);

  // Fills in the size of each kFile entry whose size the listing did not
  // bring. A file gone or no longer regular since it was listed gets kind
  // kOther. False when a file could not be measured for another reason.
  // Thread-safe for disjoint spans of the same reader.
  bool MeasureFiles(std::span<RawEntry> files) const;

  struct Impl;  // defined by the platform file

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace fenmarrow
