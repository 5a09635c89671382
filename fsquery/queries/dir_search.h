// One directory search at a time per slot: the entries of a folder that match
// a wildcard, one per call, filtered by the directory attribute. A thin layer
// over DirEntries for callers that hold their search in a slot.
// Part of the program's documented query functions, kept and tested; the
// pass reads each set with ScanSet (fsquery/scan_set.h) instead.
#pragma once

#include <memory>
#include <string_view>

#include "fsquery/dir_entries.h"
#include "text/byte_buffer.h"

namespace fenmarrow {

// The separator that joins a folder and a name: '\\' on Windows, '/' on
// Linux. Paths are plain concatenations: base + kPathSeparator + name.
extern const char kPathSeparator;

// An entry a search found, its name in code page 936 as the query functions
// hand names on. `representable` is false when code page 936 cannot hold the
// name on disk (emoji, Hangul, a lone surrogate, invalid UTF-8 on Linux):
// `name` then has '?' where characters were lost and must not be used to
// reach the entry; `native_name` always can. An empty `name`: none found.
struct FoundEntry {
  GbkText name;
  bool representable = true;
  NativeString native_name;
  EntryKind kind = EntryKind::kFile;
};

enum class EntryFilter {
  kFiles,        // everything that is not a real folder (links included)
  kDirectories,  // real folders, "." and ".." included where listed
};

// The state of one directory search: none, or an open listing. The owner
// closes it with FindDirClose; the destructor closes it too.
class DirSearchSlot {
 public:
  DirSearchSlot();
  ~DirSearchSlot();
  DirSearchSlot(DirSearchSlot&&) noexcept;
  DirSearchSlot& operator=(DirSearchSlot&&) noexcept;
  DirSearchSlot(const DirSearchSlot&) = delete;
  DirSearchSlot& operator=(const DirSearchSlot&) = delete;

  bool is_open() const { return search_ != nullptr; }

  struct Search;
  std::unique_ptr<Search> search_;
};

// A non-empty search text ("C:\\sets\\*", "/sets/Summer/*.jpg") starts a new
// search in the slot, closing the one it held; the empty text continues it.
// Returns the bare name of the next entry that passes the filter, in the
// platform's order, or an empty name when none is left (the slot is then
// none). The wildcard ("*", "?") applies to the last component, matches the
// long name only and ignores ASCII letter case, the same on every platform:
// "*.tif" finds "a.TIF" but neither "a.tiff" nor its short name. A missing
// folder, an unreadable one, a search text that ends with the separator, or
// one that code page 936 cannot carry → "".
FoundEntry FindDirEntry(const GbkText& search_text, EntryFilter filter, DirSearchSlot& slot);

// Closes the slot's search, if any.
void FindDirClose(DirSearchSlot& slot);

}  // namespace fenmarrow
