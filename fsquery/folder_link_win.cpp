#include <windows.h>

#include "fsquery/folder_link.h"
#include "fsquery/win_path.h"

namespace fenmarrow {

bool IsLinkToFolder(const FilePath& path) {
  // The attributes of the link itself, never of its target: a junction to a
  // share that stopped answering must not hold the caller. A directory link
  // and a junction carry the directory mark; a file link does not.
  const DWORD attributes = GetFileAttributesW(LongPath(Wide(path.value())).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;  // gone, or not ours to ask about
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace fenmarrow
