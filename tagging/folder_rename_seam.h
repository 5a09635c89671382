// For tests only: a way into the rename's rarely taken path.
#pragma once

#include <functional>

#include "fsquery/file_path.h"

namespace fenmarrow {

// While on, RenameFolder acts as on a file system whose rename cannot refuse
// to replace an existing entry by itself (renameat2 without RENAME_NOREPLACE,
// as on some NAS and FUSE mounts), so that the check it makes first is all
// that guards the target. Windows renames one way only; there it changes
// nothing. Off by default.
void SimulateRenameWithoutNoReplace(bool on);

// Windows: whether a rename looks at its new name before MoveFileExW,
// because the system would replace an empty folder there (a Wine that does,
// found by a probe; Windows refuses by itself). Linux: false (each
// library's volume is asked for RENAME_NOREPLACE instead).
bool RenameLooksAtNewNameFirst();

// While set, `observer` is called right before each try of a rename that
// waits (RenameFolderWaiting), with its two names, on the thread that
// renames: several at once when a batch renames side by side. A test may
// count, look at the journal, or hold the rename there. Set and cleared
// only while no rename runs; empty by default.
void SetRenameObserver(std::function<void(NativeStringView from, NativeStringView to)> observer);

}  // namespace fenmarrow
