// Giving one subfolder of the base folder a new name in the same folder.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "fsquery/file_path.h"

namespace fenmarrow {

// What a rename call answered. What became of a set in a pass or an undo,
// which may be decided before any rename, is a SetVerdict (set_verdict.h).
enum class RenameResult {
  kRenamed,
  kTargetExists,    // another entry has the new name; it is left as it is
  kSourceMissing,   // the folder is gone, or is no longer a folder
  kAccessDenied,    // no right to rename it, and waiting will not give one: a
                    // protected folder (Controlled Folder Access), a deny rule,
                    // a share that lets no one add a folder
  kWriteProtected,  // the volume takes no change at all: a card's lock switch, a
                    // CD, a read-only mount or share
  kInUse,           // another program holds it or a file in it open
  kNameTooLong,     // over 255 UTF-16 units (Windows) or 255 bytes (Linux)
  kNameInvalid,     // characters the file system does not allow
  kNewNameRefused,  // the folder is there, but the volume would not make the new
                    // path (a share with a shorter limit on names)
  kFailed,          // any other refusal of the platform
};

// Renames the folder `old_name` of `base_folder` to `new_name` in the same
// folder; both names as on disk. Never replaces or merges into an existing
// entry, whatever the platform would do. ("/sets", "Summer",
// "Summer [1P-1 KB]") → kRenamed; an old name that is not a folder →
// kSourceMissing.
RenameResult RenameFolder(const FilePath& base_folder, NativeStringView old_name,
                          NativeStringView new_name);

// How long a rename waits for a brief lock (a thumbnailer, the indexer, an
// antivirus or cloud sync holding a file for a moment) to go.
struct RenameWait {
  std::chrono::steady_clock::duration patience = std::chrono::seconds(2);
  std::chrono::steady_clock::duration first_pause = std::chrono::milliseconds(20);
  // Runs at least every 50 ms while waiting (the window's pump); false ends
  // the wait at once.
  std::function<bool()> keep_going;
  // The clock and the pause; empty means steady_clock and sleep_for.
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<void(std::chrono::steady_clock::duration)> sleep;
};

// RenameFolder, tried again with pauses that double (20, 40, 80 ms ...) while
// it fails with kInUse, until `patience` has passed; any other answer, a
// permission refusal among them, is returned at once. Every try looks again
// whether the new name is still free, so nothing is ever replaced.
// A folder whose file is held for 300 ms → kRenamed after about 300 ms;
// held for a minute → kInUse after about 2 s.
RenameResult RenameFolderWaiting(const FilePath& base_folder, NativeStringView old_name,
                                 NativeStringView new_name, const RenameWait& wait);

// The full-path length, in UTF-16 units, at which Explorer and most programs
// can no longer open a file: 260 on Windows; 0 (no such limit) on Linux.
extern const std::size_t kShortPathLimit;

// Whether giving the set at `base` + `old_name` the name `new_name` takes the
// longest full path inside it (set folder included) from below `limit` to
// `limit` or more. Lengths in UTF-16 units; `base` counts as written, without
// a \\?\ prefix. A set with a path already past the limit is no worse
// off: false. limit 0: false.
// (u"C:\\sets", 5, 25, 226, 260) → true: C:\sets\<25 units>\<226 units> is 260
// units long; with a longest relative path of 225 → false.
bool CrossesPathLimit(std::u16string_view base, std::size_t old_units, std::size_t new_units,
                      std::int32_t longest_relative_path, std::size_t limit);

}  // namespace fenmarrow
