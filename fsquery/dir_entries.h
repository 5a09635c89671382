// The entries of one folder, for a range-for:
//   for (const DirEntry& entry : DirEntries(folder)) ...
// One listing of the folder, in the platform's order; links are reported as
// what they are, never looked through.
#pragma once

#include <memory>
#include <string_view>

#include "fsquery/file_path.h"

namespace fenmarrow {

// What an entry is, by its own attributes; a link is never looked through.
enum class EntryKind {
  kFile,       // a regular file
  kDirectory,  // a real folder (not a link or junction to one)
  kOther,      // a link to a file or folder, a junction or other name-surrogate
               // reparse point, a FIFO, a socket, a device
};

// How the reading of a folder went.
enum class ReadStatus {
  kOk,       // open, or read to the end
  kMissing,  // no such folder (or not a folder, or a link where it was)
  kDenied,   // the folder exists but may not be listed
  kFailed,   // any other failure to open, or the listing ended on an error
};

// One entry found, by its name on disk: nothing is converted here, since
// most callers only reach the entry or compare names (see Cp936Name and
// NameToUtf16 in file_path.h for the text).
struct DirEntry {
  NativeString native_name;
  EntryKind kind = EntryKind::kFile;
  // Kept out of sight by its owner, so no picture set: the hidden or system
  // attribute on Windows, a name beginning with "." on Linux.
  bool hidden = false;
};

// Whether `folder` holds at least one folder of its own (not a link to one,
// not "." or ".."). A library of picture sets does; /usr/bin does not. A
// folder that cannot be listed → false.
bool HasSubfolders(const FilePath& folder);

// Whether `folder` is a folder: one that can be listed, or that exists but
// may not be (its listing will say why). A missing path, a file, or a link
// where the folder should be (Linux) → false.
bool IsFolder(const FilePath& folder);

class FolderReader;

class DirEntries {
 public:
  enum class Dots {
    kSkip,     // "." and ".." are left out
    kInclude,  // passed on where the platform lists them
  };

  // Opens the listing; status() tells whether that worked.
  explicit DirEntries(const FilePath& folder, Dots dots = Dots::kSkip);
  ~DirEntries();
  DirEntries(const DirEntries&) = delete;
  DirEntries& operator=(const DirEntries&) = delete;

  // kOk while the listing goes well and after it was read to its end;
  // otherwise why it could not be opened, or kFailed when it ended on an
  // error and some entries may be missing.
  ReadStatus status() const;

  class Iterator {
   public:
    using value_type = DirEntry;
    using difference_type = std::ptrdiff_t;
    const DirEntry& operator*() const { return owner_->current_; }
    const DirEntry* operator->() const { return &owner_->current_; }
    Iterator& operator++() {
      if (!owner_->Advance()) owner_ = nullptr;
      return *this;
    }
    bool operator==(const Iterator& other) const { return owner_ == other.owner_; }

   private:
    friend class DirEntries;
    explicit Iterator(DirEntries* owner) : owner_(owner) {}
    DirEntries* owner_;
  };

  // One pass only: begin() starts reading.
  Iterator begin();
  Iterator end() { return Iterator(nullptr); }

 private:
  bool Advance();

  std::unique_ptr<FolderReader> reader_;
  Dots dots_;
  DirEntry current_;
};

}  // namespace fenmarrow
