// The files the program keeps for the user outside any library: where they
// live, and reading, appending and replacing them so that what was written
// is on the disk before the call returns.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "fsquery/file_path.h"
#include "text/scoped_handle.h"

namespace fenmarrow {

// The program's folder for per-user state: %LOCALAPPDATA%\Fenmarrow on
// Windows, $XDG_STATE_HOME/fenmarrow on Linux ($HOME/.local/state/fenmarrow
// when XDG_STATE_HOME is unset or not absolute). Not created here. nullopt
// when the platform names no such folder (no HOME, no known folder).
// → "C:\\Users\\ann\\AppData\\Local\\Fenmarrow" or "/home/ann/.local/state/fenmarrow".
std::optional<FilePath> UserStateFolder();

// Creates the folder and any missing parents; true when it exists as a
// folder afterwards. "/home/ann/.local/state/fenmarrow" → true, all made.
bool MakeFolders(const FilePath& folder);

struct FileBytes {
  enum class Status { kOk, kMissing, kFailed };
  Status status = Status::kFailed;
  std::string bytes;  // the whole file when kOk
};

// The whole file. A file that is not there → {kMissing, ""}.
FileBytes ReadFileBytes(const FilePath& file);

// The file from byte `from` on, a piece at a time, in order, each piece
// handed to `piece` and gone once it returns: a file of any size costs one
// piece of memory. A file that is not there → kMissing, `piece` never
// called; a read that fails partway → kFailed, the pieces before it handed
// over; `from` at or past the end → kOk, `piece` never called.
// ("#a\n#b\n", 64 KiB pieces) → piece("#a\n#b\n"), kOk; (…, from 3) → piece("#b\n").
FileBytes::Status ReadFileInPieces(const FilePath& file,
                                   const std::function<void(std::string_view)>& piece,
                                   std::uint64_t from = 0);

// Replaces the file's content by `bytes` (created when missing) without
// waiting for the disk: for a note the program can do without, which a
// crash may leave empty, cut short or wrong. False when any step failed.
// ("/s/journal.count", "4096 7\n") → true.
bool WriteFileQuickly(const FilePath& file, std::string_view bytes);

// Appends `bytes` to the file (created when missing) and waits until they are
// on the disk (fsync / FlushFileBuffers). False when any step failed; the
// file may then hold part of the bytes.
bool AppendDurably(const FilePath& file, std::string_view bytes);

// Replaces the file's content by `bytes` as one step: written to a file
// beside it, flushed, then renamed over it. A crash leaves the old or the new
// content, never a mix.
bool ReplaceDurably(const FilePath& file, std::string_view bytes);

// The local time, "2026-12-12 13:20:05".
std::string LocalTimeText();

// A file that several programs append to at once, each write going to the
// end: O_APPEND on Linux, a handle with FILE_APPEND_DATA and no
// FILE_WRITE_DATA on Windows. On a local disk a write lands whole, never
// over another's bytes; NFS and Wine do not promise that, so writers that
// may meet there take turns (the journal does). Shared with readers, other
// appenders and a replacement by rename. Closed when it goes.
// Open("/s/journal.txt") → true; Append("a\n") → true; Flush() → true.
class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile() { Close(); }
  AppendFile(AppendFile&& other) noexcept = default;
  AppendFile& operator=(AppendFile&& other) noexcept = default;

  // Opens the file, made when missing. False when it cannot be opened.
  bool Open(const FilePath& file);
  bool is_open() const { return appender_.is_valid(); }
  void Close();

  // Whether the file ends in the middle of a line: it has bytes and the last
  // one is no line feed (a write cut short, or zeros a crash left). nullopt
  // when it cannot be read.
  std::optional<bool> EndsMidLine();
  // Writes all of `bytes` at the end of the file with one call where the
  // platform allows. False when any part failed; the file may then hold part
  // of them.
  bool Append(std::string_view bytes);
  // Waits until everything appended is on the disk.
  bool Flush();

 private:
  ScopedPlatformFile appender_;  // the descriptor or handle that appends
  ScopedPlatformFile other_;     // Windows: reads the end and flushes
};

// A lock on a file of the state folder (made when missing), between programs
// and between objects of one program alike: flock on Linux, LockFileEx on
// Windows. Released when the object goes, or by the system when the program
// ends, however it ends. TryLock never waits.
// a.TryLock(f, kExclusive) → kLocked; then b.TryLock(f, kShared) → kHeldElsewhere.
class FileLock {
 public:
  enum class Mode { kShared, kExclusive };
  enum class Result {
    kLocked,
    kHeldElsewhere,  // another holder's lock is in the way
    kFailed,         // the file could not be made or opened, or the system
                     // refused the lock (no lock service on a network share)
  };
  FileLock() = default;
  FileLock(FileLock&& other) noexcept = default;
  FileLock& operator=(FileLock&& other) noexcept = default;

  // Drops a lock this object holds first.
  Result TryLock(const FilePath& file, Mode mode);
  bool held() const { return handle_.is_valid(); }
  void Unlock();

 private:
  ScopedPlatformFile handle_;  // closing it releases the lock
};

}  // namespace fenmarrow
