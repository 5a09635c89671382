// For tests only: a way into the rename's rarely taken path.
#pragma once

namespace fenmarrow {

// While on, RenameFolder acts as on a file system whose rename cannot refuse
// to replace an existing entry by itself (renameat2 without RENAME_NOREPLACE,
// as on some NAS and FUSE mounts), so that the check it makes first is all
// that guards the target. Windows renames one way only; there it changes
// nothing. Off by default.
void SimulateRenameWithoutNoReplace(bool on);

}  // namespace fenmarrow
