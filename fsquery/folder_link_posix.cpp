#include <sys/stat.h>

#include "fsquery/folder_link.h"

namespace fenmarrow {

bool IsLinkToFolder(const FilePath& path) {
  struct stat own;
  if (lstat(path.value().c_str(), &own) != 0 || !S_ISLNK(own.st_mode)) return false;
  // Followed: a link whose target is gone or cannot be reached leads nowhere.
  struct stat target;
  return stat(path.value().c_str(), &target) == 0 && S_ISDIR(target.st_mode);
}

}  // namespace fenmarrow
