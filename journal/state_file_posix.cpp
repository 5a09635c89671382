#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <limits>

#include <ctime>
#include <utility>
#include <vector>

#include "journal/state_file.h"
#include "journal/state_file_seam.h"
#include "text/scoped_handle.h"

namespace fenmarrow {
namespace {

bool WriteAllRaw(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool WriteAll(int fd, std::string_view bytes) {
  // A test's fault: part of the bytes, then a full disk.
  if (const std::size_t allowed = StateWriteAllowance(bytes); allowed < bytes.size()) {
    WriteAllRaw(fd, bytes.substr(0, allowed));
    errno = ENOSPC;
    return false;
  }
  return WriteAllRaw(fd, bytes);
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::optional<FilePath> UserStateFolder() {
  // The XDG rule: a relative XDG_STATE_HOME is invalid and ignored.
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return FilePath(state).Append("fenmarrow");
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return std::nullopt;
  return FilePath(home).Append(".local").Append("state").Append("fenmarrow");
}

bool MakeFolders(const FilePath& folder) {
  const std::string& path = folder.value();
  if (path.empty()) return false;
  if (IsFolder(path)) return true;
  const FilePath parent = folder.DirName();
  if (!parent.empty() && parent.value() != path && !MakeFolders(parent)) return false;
  return mkdir(path.c_str(), 0700) == 0 || (errno == EEXIST && IsFolder(path));
}

FileBytes::Status ReadFileInPieces(const FilePath& file,
                                   const std::function<void(std::string_view)>& piece,
                                   std::uint64_t from) {
  ScopedFd fd(open(file.value().c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.is_valid()) {
    return errno == ENOENT ? FileBytes::Status::kMissing : FileBytes::Status::kFailed;
  }
  if (from > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return FileBytes::Status::kOk;  // past any end
  }
  off_t at = static_cast<off_t>(from);
  std::vector<char> buffer(65536);
  for (;;) {
    const ssize_t got = pread(fd.get(), buffer.data(), buffer.size(), at);
    if (got < 0) {
      if (errno == EINTR) continue;
      return FileBytes::Status::kFailed;
    }
    if (got == 0) return FileBytes::Status::kOk;
    at += got;
    piece(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  }
}

bool WriteFileQuickly(const FilePath& file, std::string_view bytes) {
  // Written over from its start, then cut to length, rather than emptied
  // first: ext4 starts writing out a file emptied by O_TRUNC as it closes,
  // which cost the pass 4 to 6 ms in one run of three.
  ScopedFd fd(open(file.value().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  return fd.is_valid() && WriteAllRaw(fd.get(), bytes) &&
         ftruncate(fd.get(), static_cast<off_t>(bytes.size())) == 0 && fd.Close();
}

bool AppendDurably(const FilePath& file, std::string_view bytes) {
  ScopedFd fd(open(file.value().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  if (!fd.is_valid()) return false;
  if (!WriteAll(fd.get(), bytes) || fsync(fd.get()) != 0) return false;
  return fd.Close();
}

bool ReplaceDurably(const FilePath& file, std::string_view bytes) {
  const std::string fresh = file.value() + ".new";
  {
    ScopedFd fd(open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd.is_valid()) return false;
    if (!WriteAll(fd.get(), bytes) || fsync(fd.get()) != 0 || !fd.Close()) {
      unlink(fresh.c_str());
      return false;
    }
  }
  if (rename(fresh.c_str(), file.value().c_str()) != 0) {
    unlink(fresh.c_str());
    return false;
  }
  return true;
}

bool AppendFile::Open(const FilePath& file) {
  Close();
  // O_APPEND: every write(2) moves to the end and writes there as one step,
  // so on a local disk the lines of two programs appending at once never
  // overlap. (Not on NFS, where the client finds the end first.)
  appender_.reset(open(file.value().c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  return appender_.is_valid();
}

void AppendFile::Close() { appender_.reset(); }

std::optional<bool> AppendFile::EndsMidLine() {
  if (!is_open()) return std::nullopt;
  const int fd = appender_.get();
  struct stat info;
  if (fstat(fd, &info) != 0) return std::nullopt;
  if (info.st_size == 0) return false;
  char last = 0;
  for (;;) {
    const ssize_t got = pread(fd, &last, 1, info.st_size - 1);
    if (got == 1) return last != '\n';
    if (got < 0 && errno == EINTR) continue;
    return std::nullopt;
  }
}

bool AppendFile::Append(std::string_view bytes) {
  return is_open() && WriteAll(appender_.get(), bytes);
}

bool AppendFile::Flush() {
  if (!is_open()) return false;
  // fsync can fail with EIO on a failing disk or a dropped share; the bytes
  // are then not known to be on the disk.
  return fsync(appender_.get()) == 0;
}

FileLock::Result FileLock::TryLock(const FilePath& file, Mode mode) {
  Unlock();
  // flock, not fcntl: a flock lock belongs to the open file, so two locks
  // in one program exclude each other too, and closing some other
  // descriptor of the file does not drop it. It goes with the last
  // descriptor, also when the program is killed.
  ScopedFd fd(open(file.value().c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600));
  if (!fd.is_valid()) return Result::kFailed;
  const int operation = (mode == Mode::kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  for (;;) {
    if (flock(fd.get(), operation) == 0) {
      handle_ = std::move(fd);
      return Result::kLocked;
    }
    if (errno == EINTR) continue;
    // EWOULDBLOCK: another holder. ENOLCK: no lock service (NFS without
    // lockd) or no memory for the lock.
    return errno == EWOULDBLOCK ? Result::kHeldElsewhere : Result::kFailed;
  }
}

void FileLock::Unlock() { handle_.reset(); }

std::string LocalTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_r(&now, &local);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
  return std::string(text, length);
}

}  // namespace fenmarrow
