#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fsquery/folder_reader.h"
#include "text/scoped_handle.h"

namespace fenmarrow {
namespace {

// A directory stream, closed with closedir (which closes its descriptor).
struct DirTraits {
  static DIR* InvalidValue() { return nullptr; }
  static bool IsValid(DIR* dir) { return dir != nullptr; }
  static bool Free(DIR* dir) { return closedir(dir) == 0; }
};

}  // namespace

struct FolderReader::Impl {
  // Open until the reader goes: its descriptor anchors the names below.
  ScopedGeneric<DIR*, DirTraits> dir;
  bool ended = false;
  ReadStatus status = ReadStatus::kFailed;

  void Open(int parent_fd, const char* name, bool no_follow) {
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (no_follow ? O_NOFOLLOW : 0);
    ScopedFd fd(openat(parent_fd, name, flags));
    if (!fd.is_valid()) {
      status = StatusOf(errno);
      return;
    }
    dir.reset(fdopendir(fd.get()));
    if (!dir.is_valid()) {
      status = StatusOf(errno);
      return;
    }
    fd.release();  // the stream owns it now
    status = ReadStatus::kOk;
  }

  static ReadStatus StatusOf(int error) {
    switch (error) {
      case ENOENT:
      case ENOTDIR:
      case ELOOP:  // a link where a folder was: not entered
        return ReadStatus::kMissing;
      case EACCES:
      case EPERM:
        return ReadStatus::kDenied;
      default:
        return ReadStatus::kFailed;
    }
  }
};

FolderReader::FolderReader(const FilePath& folder) : impl_(std::make_unique<Impl>()) {
  impl_->Open(AT_FDCWD, folder.value().c_str(), false);
}

FolderReader::FolderReader(const FolderReader& parent, NativeStringView name)
    : impl_(std::make_unique<Impl>()) {
  if (!parent.impl_->dir.is_valid()) return;
  const std::string child(name);
  impl_->Open(dirfd(parent.impl_->dir.get()), child.c_str(), true);
}

FolderReader::~FolderReader() = default;

ReadStatus FolderReader::status() const { return impl_->status; }

bool FolderReader::Next(RawEntry& entry) {
  if (!impl_->dir.is_valid() || impl_->ended || impl_->status != ReadStatus::kOk) return false;
  errno = 0;
  const dirent* found = readdir(impl_->dir.get());
  if (found == nullptr) {
    // readdir tells an error from the end only through errno.
    if (errno != 0) impl_->status = ReadStatus::kFailed;
    impl_->ended = true;
    return false;
  }
  entry.name.assign(found->d_name);
  entry.size = -1;
  entry.hidden = found->d_name[0] == '.';
  switch (found->d_type) {
    case DT_REG:
      entry.kind = EntryKind::kFile;
      break;
    case DT_DIR:
      entry.kind = EntryKind::kDirectory;
      break;
    case DT_UNKNOWN: {
      // Some file systems leave the type to a stat, without following.
      struct stat info;
      if (fstatat(dirfd(impl_->dir.get()), found->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        // Gone since listed: nothing. Another failure: MeasureFiles tries
        // again and reports it.
        entry.kind = errno == ENOENT ? EntryKind::kOther : EntryKind::kFile;
      } else if (S_ISREG(info.st_mode)) {
        entry.kind = EntryKind::kFile;
        entry.size = info.st_size;
      } else {
        entry.kind = S_ISDIR(info.st_mode) ? EntryKind::kDirectory : EntryKind::kOther;
      }
      break;
    }
    default:  // links, FIFOs, sockets, devices
      entry.kind = EntryKind::kOther;
      break;
  }
  return true;
}

bool FolderReader::MeasureFiles(std::span<RawEntry> files) const {
  if (!impl_->dir.is_valid()) return files.empty();
  const int dir_fd = dirfd(impl_->dir.get());
  bool all_measured = true;
  for (RawEntry& entry : files) {
    if (entry.kind != EntryKind::kFile || entry.size >= 0) continue;
    struct stat info;
    if (fstatat(dir_fd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      // A file removed since it was listed is simply not there any more.
      if (errno != ENOENT) all_measured = false;
      entry.kind = EntryKind::kOther;
    } else if (!S_ISREG(info.st_mode)) {
      entry.kind = EntryKind::kOther;  // replaced, by a link for instance
    } else {
      entry.size = info.st_size;
    }
  }
  return all_measured;
}

}  // namespace fenmarrow
