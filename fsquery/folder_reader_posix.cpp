#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fsquery/folder_reader.h"

namespace fenmarrow {

struct FolderReader::Impl {
  DIR* dir = nullptr;  // open until the reader goes: its descriptor anchors the names below
  bool ended = false;
  ReadStatus status = ReadStatus::kFailed;

  void Open(int parent_fd, const char* name, bool no_follow) {
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (no_follow ? O_NOFOLLOW : 0);
    const int fd = openat(parent_fd, name, flags);
    if (fd < 0) {
      status = StatusOf(errno);
      return;
    }
    dir = fdopendir(fd);
    if (dir == nullptr) {
      status = StatusOf(errno);
      close(fd);
      return;
    }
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
  if (parent.impl_->dir == nullptr) return;
  const std::string child(name);
  impl_->Open(dirfd(parent.impl_->dir), child.c_str(), true);
}

FolderReader::~FolderReader() {
  if (impl_->dir != nullptr) closedir(impl_->dir);
}

ReadStatus FolderReader::status() const { return impl_->status; }

bool FolderReader::Next(RawEntry& entry) {
  if (impl_->dir == nullptr || impl_->ended || impl_->status != ReadStatus::kOk) return false;
  errno = 0;
  const dirent* found = readdir(impl_->dir);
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
      if (fstatat(dirfd(impl_->dir), found->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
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
  if (impl_->dir == nullptr) return files.empty();
  const int dir_fd = dirfd(impl_->dir);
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
