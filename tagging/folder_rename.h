// Giving one subfolder of the base folder a new name in the same folder.
#pragma once

#include "fsquery/file_path.h"

namespace fenmarrow {

enum class RenameResult {
  kRenamed,
  kTargetExists,   // another entry has the new name; it is left as it is
  kSourceMissing,  // the folder is gone, or is no longer a folder
  kAccessDenied,
  kInUse,                 // another program holds it open
  kNameTooLong,           // over 255 UTF-16 units (Windows) or 255 bytes (Linux)
  kNameInvalid,           // characters the file system does not allow
  kNameNotRepresentable,  // a name that code page 936 cannot carry exactly
  kFailed,                // any other refusal of the platform
  kFolderUnreadable,      // set by the pass: the folder could not be listed,
                          // so no tag was built and it keeps its name
  kContentUnreadable,     // set by the pass: something inside could not be read
                          // whole (a folder, a listing that ended on an error)
  kTreeTooDeep,           // set by the pass: folders nested deeper than it reads
  kRenamedSince,          // set by undo: the folder no longer has the name the
                          // pass gave it, so it is not the pass's to take back
};

// Renames the folder `old_name` of `base_folder` to `new_name` in the same
// folder; both names as on disk. Never replaces or merges into an existing
// entry, whatever the platform would do. ("/sets", "Summer",
// "Summer [1P-1 KB]") → kRenamed; an old name that is not a folder →
// kSourceMissing.
RenameResult RenameFolder(const FilePath& base_folder, NativeStringView old_name,
                          NativeStringView new_name);

}  // namespace fenmarrow
