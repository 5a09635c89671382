// Whether an entry that is a link leads to a folder: the preview lists such
// links among a library's subfolders (as the pass's reason to pass them
// over), while links to files are no subfolders at all.
#pragma once

#include "fsquery/file_path.h"

namespace fenmarrow {

// True when `path` is a link to a folder: a symbolic link whose target is a
// folder (Linux), or a junction or directory link (Windows, told by the
// link's own attributes, so that its target is never reached). A folder, a
// file, a link to a file, a dangling link or a path that cannot be asked
// about → false. ("/sets/alias" → "/photos/2020") → true; ("/sets/Summer",
// a folder) → false.
bool IsLinkToFolder(const FilePath& path);

}  // namespace fenmarrow
