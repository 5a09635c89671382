#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fsquery/path_key.h"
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

// Whether two names in the folder are one entry (a volume that ignores case).
bool SameEntry(int dir_fd, const std::string& a, const std::string& b) {
  struct stat first;
  struct stat second;
  return fstatat(dir_fd, a.c_str(), &first, AT_SYMLINK_NOFOLLOW) == 0 &&
         fstatat(dir_fd, b.c_str(), &second, AT_SYMLINK_NOFOLLOW) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Whether `name` is an entry of the folder as listed, not only found.
bool Listed(int dir_fd, const std::string& name) {
  DIR* listing = fdopendir(fcntl(dir_fd, F_DUPFD_CLOEXEC, 0));
  if (listing == nullptr) return true;  // cannot tell: taken to be there
  rewinddir(listing);                   // a copy of the handle shares its place in the listing
  bool found = false;
  while (const dirent* entry = readdir(listing)) {
    if (name == entry->d_name) {
      found = true;
      break;
    }
  }
  closedir(listing);
  return found;
}

// Whether renaming `from` to `to` changes letter case alone on a volume
// that ignores it: `to` then finds the folder itself, which FUSE shows as
// an entry of its own and a rename that refuses to replace takes for one.
bool CaseOnlyChange(int dir_fd, const std::string& from, const std::string& to,
                    const NameLimits& limits) {
  return limits.ignores_case && CaseBlindNameKey(from) == CaseBlindNameKey(to) &&
         !Listed(dir_fd, to);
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

// The name with its Latin letters in the other case: "Trip 1p" → "tRIP 1P".
std::string OtherCase(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return name;
}

// Whether the volume under `folder` ignores letter case: the first of
// `names` (its listing) with a Latin letter is found under the other case
// too, and that spelling is no entry of its own. Inode numbers cannot tell
// (a FUSE file system gives each spelling its own); the listing can. One
// look at one name, whatever the folder holds.
bool IgnoresCase(const FilePath& folder, std::span<const NativeString> names) {
  for (const NativeString& name : names) {
    const std::string other = OtherCase(name);
    if (other == name || IsDotOrDotDot(name)) continue;
    const ScopedFd dir(open(folder.value().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.is_valid()) return false;
    struct stat st;
    if (fstatat(dir.get(), other.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    return std::find(names.begin(), names.end(), other) == names.end();
  }
  return false;
}

// Every name in `folder`, files too; empty when it cannot be listed.
std::vector<NativeString> ListedNames(const FilePath& folder) {
  std::vector<NativeString> names;
  const ScopedFd dir(open(folder.value().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.is_valid()) return names;
  DIR* listing = fdopendir(fcntl(dir.get(), F_DUPFD_CLOEXEC, 0));
  if (listing == nullptr) return names;
  rewinddir(listing);
  while (const dirent* entry = readdir(listing)) {
    if (!IsDotOrDotDot(entry->d_name)) names.emplace_back(entry->d_name);
  }
  closedir(listing);
  return names;
}

}  // namespace

// Linux programs reach paths of any length through the kernel.
const bool kRenamesInAFolderGoOneAtATime = true;
const std::size_t kShortPathLimit = 0;

void SimulateRenameWithoutNoReplace(bool on) { simulate_without_no_replace = on; }

// Linux asks RENAME_NOREPLACE of each library's volume instead.
bool RenameLooksAtNewNameFirst() { return false; }

NameLimits NameLimitsOf(const FilePath& folder, std::span<const NativeString> listed) {
  // A FUSE mount or a share may take shorter names than the kernel's
  // NAME_MAX; the volume says so itself.
  errno = 0;
  const long most = pathconf(folder.value().c_str(), _PC_NAME_MAX);
  NameLimits limits;
  limits.utf8_bytes = most > 0 && most < NAME_MAX ? static_cast<std::size_t>(most) : NAME_MAX;
  limits.ignores_case = IgnoresCase(folder, listed);
  return limits;
}

NameLimits NameLimitsOf(const FilePath& folder) {
  return NameLimitsOf(folder, ListedNames(folder));
}

namespace {

// The refusal of a rename in the open folder `dir`, before it is tried.
std::optional<RenameResult> RefusedIn(int dir, const std::string& from, const std::string& to,
                                      const NameLimits& limits, NameOrigin origin) {
  if (const std::optional<RenameResult> refused = NameRefused(to, limits, origin)) return refused;
  struct stat source;
  if (fstatat(dir, from.c_str(), &source, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(source.st_mode)) {
    return RenameResult::kSourceMissing;
  }
  if (from == to) return std::nullopt;
  struct stat target;
  if (fstatat(dir, to.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0) {
    // A volume that ignores letter case (a share, exFAT) finds the folder
    // itself under a name that differs only in case, with its own inode
    // number when FUSE serves it.
    if (target.st_dev == source.st_dev && target.st_ino == source.st_ino) return std::nullopt;
    if (CaseOnlyChange(dir, from, to, limits)) return std::nullopt;
    return RenameResult::kTargetExists;
  }
  if (errno != ENOENT) return RenameResult::kTargetExists;  // something is there, or may be
  return std::nullopt;
}

}  // namespace

std::optional<RenameResult> RefusedBeforeTrying(const FilePath& base_folder,
                                                NativeStringView old_name,
                                                NativeStringView new_name, const NameLimits& limits,
                                                NameOrigin origin) {
  if (base_folder.empty() || old_name.empty()) return RenameResult::kSourceMissing;
  const ScopedFd dir(open(base_folder.value().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.is_valid()) return FromErrno(errno);
  return RefusedIn(dir.get(), std::string(old_name), std::string(new_name), limits, origin);
}

bool RenameHappened(const FilePath& base_folder, NativeStringView old_name,
                    NativeStringView new_name) {
  const ScopedFd dir(open(base_folder.value().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.is_valid()) return false;
  const std::string from(old_name);
  const std::string to(new_name);
  struct stat st;
  if (fstatat(dir.get(), to.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) {
    return false;
  }
  return !EntryExists(dir.get(), from) || SameEntry(dir.get(), from, to);
}

RenameResult RenameFolder(const FilePath& base_folder, NativeStringView old_name,
                          NativeStringView new_name, const NameLimits& limits, NameOrigin origin,
                          std::optional<SeenInListing> seen) {
  const std::string& base = base_folder.value();
  const std::string from(old_name);
  const std::string to(new_name);
  if (base.empty() || from.empty()) return RenameResult::kSourceMissing;
  if (seen && from != to) {
    // Only the name's own rules; the rename below refuses the rest.
    if (const std::optional<RenameResult> refused = NameRefused(to, limits, origin)) {
      return *refused;
    }
  }

  // Both names are taken relative to one open handle of the base folder, so
  // the folder stays where it is whatever happens to the path meanwhile.
  const ScopedFd dir(open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.is_valid()) return FromErrno(errno);
  if (!seen || from == to) {
    if (const std::optional<RenameResult> refused =
            RefusedIn(dir.get(), from, to, limits, origin)) {
      return *refused;
    }
    if (from == to) return RenameResult::kRenamed;
  }

  // A change of case alone is renamed plainly: there is nothing else the
  // new name could replace. The pass's listing tells whether the new name
  // is an entry of its own; without it, the folder is listed.
  const bool case_only =
      seen
          ? limits.ignores_case && CaseBlindNameKey(from) == CaseBlindNameKey(to) && !seen->new_name
          : CaseOnlyChange(dir.get(), from, to, limits);
  // With a slash at its end the kernel renames the old name only while it
  // is a folder: a set replaced by a file or a link since it was listed
  // fails with ENOTDIR, with no look of ours.
  const std::string source = from + "/";
  if (!case_only) {
    if (RenameNoReplace(base, dir.get(), source, to) == 0) return RenameResult::kRenamed;
    if (errno != EINVAL && errno != ENOSYS) return WhyRenameFailed(dir.get(), from, errno);
    // The file system cannot refuse to replace by itself (some network and
    // FUSE file systems): plain rename would replace an empty folder of
    // that name, so it is looked at once, right before.
    if (EntryExists(dir.get(), to) && !SameEntry(dir.get(), from, to)) {
      return RenameResult::kTargetExists;
    }
  }
  if (renameat(dir.get(), source.c_str(), dir.get(), to.c_str()) == 0) {
    if (!case_only) RememberNoReplaceUnsupported(base);
    // The kernel's FAT and exFAT drivers answer success and keep the case.
    if (case_only && !Listed(dir.get(), to)) return RenameResult::kCaseUnchanged;
    return RenameResult::kRenamed;
  }
  return WhyRenameFailed(dir.get(), from, errno);
}

}  // namespace fenmarrow
