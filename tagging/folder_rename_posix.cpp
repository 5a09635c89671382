#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <string>

#include "tagging/folder_rename.h"
#include "tagging/folder_rename_seam.h"
#include "text/scoped_handle.h"

namespace fenmarrow {
namespace {

RenameResult FromErrno(int error) {
  switch (error) {
    case EEXIST:
    case ENOTEMPTY:
      return RenameResult::kTargetExists;
    case ENOENT:
    case ENOTDIR:
      return RenameResult::kSourceMissing;
    case EACCES:
    case EPERM:
      return RenameResult::kAccessDenied;
    // A read-only mount, a card's lock switch, a share that takes no change.
    case EROFS:
      return RenameResult::kWriteProtected;
    case EBUSY:
      return RenameResult::kInUse;
    case ENAMETOOLONG:
      return RenameResult::kNameTooLong;
    default:
      return RenameResult::kFailed;
  }
}

bool simulate_without_no_replace = false;

// The base folder where renameat2 last refused RENAME_NOREPLACE while a
// plain rename then worked: the file system cannot refuse to replace. sshfs
// answers so to every rename, and each answer is a round trip to the
// server, so a pass over one share asks once.
std::mutex no_replace_mutex;
std::string base_without_no_replace;

void RememberNoReplaceUnsupported(const std::string& base) {
  const std::lock_guard<std::mutex> lock(no_replace_mutex);
  if (!simulate_without_no_replace) base_without_no_replace = base;
}

// renameat2 with RENAME_NOREPLACE in one folder of `base`; -1 with EINVAL
// where the file system cannot refuse to replace (or a test says so).
int RenameNoReplace(const std::string& base, int dir_fd, const std::string& from,
                    const std::string& to) {
  {
    const std::lock_guard<std::mutex> lock(no_replace_mutex);
    if (simulate_without_no_replace || base == base_without_no_replace) {
      errno = EINVAL;
      return -1;
    }
  }
  return renameat2(dir_fd, from.c_str(), dir_fd, to.c_str(), RENAME_NOREPLACE);
}

bool EntryExists(int dir_fd, const std::string& name) {
  struct stat st;
  return fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

// Why renaming `from`, found a moment ago, failed with `error`. ENOENT means
// the folder went meanwhile, unless it is still there: then the file system
// (a network or FUSE one) would not make the new name.
RenameResult WhyRenameFailed(int dir_fd, const std::string& from, int error) {
  struct stat st;
  if (error == ENOENT && fstatat(dir_fd, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISDIR(st.st_mode)) {
    return RenameResult::kNewNameRefused;
  }
  return FromErrno(error);
}

}  // namespace

// Linux programs reach paths of any length through the kernel.
const std::size_t kShortPathLimit = 0;

void SimulateRenameWithoutNoReplace(bool on) { simulate_without_no_replace = on; }

RenameResult RenameFolder(const FilePath& base_folder, NativeStringView old_name,
                          NativeStringView new_name) {
  const std::string& base = base_folder.value();
  const std::string from(old_name);
  const std::string to(new_name);
  if (base.empty() || from.empty()) return RenameResult::kSourceMissing;
  if (to.size() > NAME_MAX) return RenameResult::kNameTooLong;
  if (to.empty() || IsDotOrDotDot(to) || to.find('/') != std::string::npos ||
      to.find('\0') != std::string::npos) {
    return RenameResult::kNameInvalid;
  }

  // Both names are taken relative to one open handle of the base folder, so
  // the folder stays where it is whatever happens to the path meanwhile.
  const ScopedFd dir(open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.is_valid()) return FromErrno(errno);
  struct stat st;
  if (fstatat(dir.get(), from.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) {
    return RenameResult::kSourceMissing;
  }
  if (from == to) return RenameResult::kRenamed;

  if (RenameNoReplace(base, dir.get(), from, to) == 0) {
    return RenameResult::kRenamed;
  }
  if (errno != EINVAL && errno != ENOSYS) return WhyRenameFailed(dir.get(), from, errno);
  // The file system cannot refuse to replace by itself (some network and
  // FUSE file systems). Check first; plain rename would also replace an
  // empty folder or a file of that name.
  if (EntryExists(dir.get(), to)) return RenameResult::kTargetExists;
  if (renameat(dir.get(), from.c_str(), dir.get(), to.c_str()) == 0) {
    RememberNoReplaceUnsupported(base);
    return RenameResult::kRenamed;
  }
  return WhyRenameFailed(dir.get(), from, errno);
}

}  // namespace fenmarrow
