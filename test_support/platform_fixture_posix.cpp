#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

#include "test_support/platform_fixture.h"

namespace fenmarrow::test {
namespace {

namespace fs = std::filesystem;
using ::testing::AssertionFailure;
using ::testing::AssertionSuccess;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// The failure of a call that set errno.
AssertionResult Failed(const std::string& what) {
  return AssertionFailure() << what << ": " << std::strerror(errno);
}

AssertionResult SucceededIf(bool done, const std::string& what) {
  return done ? AssertionSuccess() : Failed(what);
}

// Whether the bytes are UTF-8 as the kernel's names are meant to be: no
// overlong forms, no surrogates, nothing beyond U+10FFFF.
bool IsUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = lead < 0x80                   ? 1
                               : lead >= 0xC2 && lead < 0xE0 ? 2
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xF0 && lead < 0xF5 ? 4
                                                             : 0;
    if (length == 0 || i + length > bytes.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    const auto second = static_cast<unsigned char>(length > 1 ? bytes[i + 1] : 0);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90)) {
      return false;
    }
    i += length;
  }
  return true;
}

// Enters a mount namespace of this process alone, once, with nothing
// propagating back to the machine's own mounts.
AssertionResult EnterPrivateMounts() {
  static const std::string why_not = []() -> std::string {
    if (unshare(CLONE_NEWNS) != 0) return std::string("unshare(CLONE_NEWNS): ") + strerror(errno);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("making / private: ") + std::strerror(errno);
    }
    return "";
  }();
  if (why_not.empty()) return AssertionSuccess();
  return AssertionFailure() << why_not;
}

}  // namespace

bool IsWindowsBuild() { return false; }
bool RunningUnderWine() { return false; }

fs::path Literal(const fs::path& path) { return path; }

AssertionResult MakeFolderExact(const fs::path& path) {
  return SucceededIf(mkdir(path.c_str(), 0755) == 0, "mkdir " + path.string());
}

AssertionResult MakeFileExact(const fs::path& path, std::string_view content) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return Failed("open " + path.string());
  const bool written =
      write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  const int write_error = errno;
  if (close(fd) != 0) return Failed("close " + path.string());
  errno = write_error;
  return SucceededIf(written, "write " + path.string());
}

AssertionResult MakeSparseFile(const fs::path& path, std::uintmax_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return Failed("open " + path.string());
  const bool sized = ftruncate(fd, static_cast<off_t>(size)) == 0;
  const int size_error = errno;
  if (close(fd) != 0) return Failed("close " + path.string());
  errno = size_error;
  return SucceededIf(sized, "ftruncate " + path.string());
}

AssertionResult ListFolder(const fs::path& folder, std::vector<FolderEntry>* entries) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return Failed("opendir " + folder.string());
  entries->clear();
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info;
    EntryKind kind = EntryKind::kFile;
    if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISLNK(info.st_mode)) kind = EntryKind::kLink;
      if (S_ISDIR(info.st_mode)) kind = EntryKind::kFolder;
      if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) || S_ISCHR(info.st_mode) ||
          S_ISBLK(info.st_mode)) {
        kind = EntryKind::kOther;
      }
    }
    entries->push_back(
        {name, kind, IsUtf8(name) ? std::optional<std::string>(name) : std::nullopt});
    errno = 0;
  }
  const int error = errno;
  closedir(dir);
  errno = error;
  return SucceededIf(error == 0, "readdir " + folder.string());
}

AssertionResult ReadFileExact(const fs::path& path, std::string* content) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return Failed("open " + path.string());
  content->clear();
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) content->append(buffer, n);
  const int error = errno;
  close(fd);
  errno = error;
  return SucceededIf(n == 0, "read " + path.string());
}

NativeName LinkTarget(const fs::path& link) {
  char buffer[4096];
  const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
  return n < 0 ? "" : std::string(buffer, n);
}

void RemoveTree(const fs::path& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return;
  if (!S_ISDIR(info.st_mode)) {
    unlink(path.c_str());
    return;
  }
  // A folder whose rights a test took away is given them back first.
  if ((info.st_mode & S_IRWXU) != S_IRWXU) chmod(path.c_str(), info.st_mode | S_IRWXU);
  std::vector<FolderEntry> entries;
  if (ListFolder(path, &entries)) {
    for (const FolderEntry& entry : entries) RemoveTree(path / entry.name);
  }
  rmdir(path.c_str());
}

AssertionResult MakeLink(const fs::path& target, const fs::path& link, LinkTo) {
  return SucceededIf(symlink(target.c_str(), link.c_str()) == 0, "symlink " + link.string());
}

AssertionResult MakeFifo(const fs::path& path) {
  return SucceededIf(mkfifo(path.c_str(), 0644) == 0, "mkfifo " + path.string());
}

AssertionResult MakeJunction(const fs::path&, const fs::path&) {
  return AssertionFailure() << "Linux has no junctions";
}

AssertionResult MarkHidden(const fs::path& path, Mark mark) {
  if (mark == Mark::kHidden && path.filename().string().starts_with('.')) {
    return AssertionSuccess();
  }
  return AssertionFailure() << "Linux has no hidden or system attribute: only a dot name hides";
}

AssertionResult MakeBrokenName(const fs::path& folder, std::string_view ascii_tail, EntryKind kind,
                               fs::path* made) {
  const fs::path path = folder / ("bad\xFF\xFE" + std::string(ascii_tail));
  const AssertionResult result =
      kind == EntryKind::kFolder ? MakeFolderExact(path) : MakeFileExact(path, "");
  if (result) *made = path;
  return result;
}

AssertionResult GiveToUnprivilegedUser(const fs::path& tree) {
  if (geteuid() != 0) return AssertionSuccess();  // ours already, with no rights to lose
  if (lchown(tree.c_str(), kNobody, kNogroup) != 0) return Failed("lchown " + tree.string());
  std::error_code error;
  for (fs::recursive_directory_iterator it(tree, error), end; !error && it != end;
       it.increment(error)) {
    if (lchown(it->path().c_str(), kNobody, kNogroup) != 0) {
      return Failed("lchown " + it->path().string());
    }
  }
  if (error) return AssertionFailure() << "walking " << tree << ": " << error.message();
  return AssertionSuccess();
}

AssertionResult RunUnprivileged(const std::function<std::string()>& work, std::string* result) {
  if (geteuid() != 0) {
    *result = work();
    return AssertionSuccess();
  }
  int channel[2];
  if (pipe(channel) != 0) return Failed("pipe");
  const pid_t child = fork();
  if (child < 0) {
    const AssertionResult failed = Failed("fork");
    close(channel[0]);
    close(channel[1]);
    return failed;
  }
  if (child == 0) {
    close(channel[0]);
    if (setgroups(0, nullptr) != 0 || setgid(kNogroup) != 0 || setuid(kNobody) != 0) _exit(2);
    const std::string text = work();
    for (std::size_t sent = 0; sent < text.size();) {
      const ssize_t n = write(channel[1], text.data() + sent, text.size() - sent);
      if (n <= 0) _exit(3);
      sent += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(channel[1]);
  result->clear();
  char buffer[4096];
  for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) result->append(buffer, n);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return AssertionFailure() << "the unprivileged child failed (status " << status << ")";
  }
  return AssertionSuccess();
}

AssertionResult LockFolder(const fs::path& path) {
  return SucceededIf(chmod(path.c_str(), 0) == 0, "chmod 0 " + path.string());
}

void UnlockFolder(const fs::path& path) { chmod(path.c_str(), 0755); }

AssertionResult MountTmpfs(const fs::path& at) {
  if (AssertionResult entered = EnterPrivateMounts(); !entered) return entered;
  return SucceededIf(mount("fenmarrow-test", at.c_str(), "tmpfs", 0, "size=16m") == 0,
                     "mount -t tmpfs");
}

AssertionResult BindReadOnly(const fs::path& from, const fs::path& at) {
  if (AssertionResult entered = EnterPrivateMounts(); !entered) return entered;
  if (mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    return Failed("mount --bind");
  }
  if (mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    const AssertionResult failed = Failed("remount read-only");
    umount2(at.c_str(), MNT_DETACH);
    return failed;
  }
  return AssertionSuccess();
}

void Unmount(const fs::path& at) { umount2(at.c_str(), MNT_DETACH); }

AssertionResult DenyAddingSubfolders(const fs::path&, std::unique_ptr<Scoped>*) {
  return AssertionFailure() << "Linux has no right to add a subfolder apart from writing the "
                               "folder, and no deny rules";
}

namespace {

class ScopedMount : public Scoped {
 public:
  explicit ScopedMount(fs::path at) : at_(std::move(at)) {}
  ~ScopedMount() override { Unmount(at_); }

 private:
  fs::path at_;
};

class ScopedVariable : public Scoped {
 public:
  ScopedVariable(const char* name, const std::string& value) : env_(name, value) {}

 private:
  ScopedEnv env_;
};

}  // namespace

namespace {

// Runs a program with its arguments, its output let go, and tells whether it
// ran and exited with 0; `output`, when given, receives its first line.
// Without `output` no pipe is handed over: a program that leaves a daemon
// behind (a FUSE mount) would hold it open for good.
AssertionResult RunTool(const std::vector<std::string>& command, std::string* output = nullptr) {
  int pipe_ends[2] = {-1, -1};
  if (output != nullptr && pipe(pipe_ends) != 0) return Failed("pipe");
  const pid_t child = fork();
  if (child < 0) return Failed("fork");
  if (child == 0) {
    const int null_device = open("/dev/null", O_WRONLY);
    dup2(output != nullptr ? pipe_ends[1] : null_device, STDOUT_FILENO);
    if (null_device >= 0) dup2(null_device, STDERR_FILENO);
    if (output != nullptr) close(pipe_ends[0]);
    std::vector<char*> arguments;
    for (const std::string& argument : command) {
      arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    execvp(arguments[0], arguments.data());
    _exit(127);
  }
  std::string text;
  if (output != nullptr) {
    close(pipe_ends[1]);
    char buffer[256];
    for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
      text.append(buffer, got);
    }
    close(pipe_ends[0]);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return Failed("waitpid");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return AssertionFailure() << command[0] << " failed (status " << status << ")";
  }
  if (output != nullptr) *output = text.substr(0, text.find('\n'));
  return AssertionSuccess();
}

// An exFAT volume on a loop device, mounted through FUSE; the mount, the
// loop device and the image go in that order.
class ScopedExfat : public Scoped {
 public:
  ScopedExfat(fs::path at, fs::path image) : at_(std::move(at)), image_(std::move(image)) {}
  ~ScopedExfat() override {
    // A lazy unmount if the plain one is refused, so that the loop device
    // can still be let go.
    if (mounted_ && umount2(at_.c_str(), 0) != 0) umount2(at_.c_str(), MNT_DETACH);
    if (!device_.empty()) RunTool({"losetup", "-d", device_});
    std::error_code ignored;
    fs::remove(image_, ignored);
  }
  std::string device_;
  bool mounted_ = false;

 private:
  fs::path at_;
  fs::path image_;
};

}  // namespace

AssertionResult MountExfat(const fs::path& at, std::unique_ptr<Scoped>* mounted) {
  if (AssertionResult entered = EnterPrivateMounts(); !entered) return entered;
  fs::path image = at;
  image += ".exfat-image";
  auto volume = std::make_unique<ScopedExfat>(at, image);
  if (const int made = open(image.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600); made >= 0) {
    const bool sized = ftruncate(made, 32 << 20) == 0;
    close(made);
    if (!sized) return Failed("ftruncate");
  } else {
    return Failed("creating the image");
  }
  if (AssertionResult made = RunTool({"mkfs.exfat", image.string()}); !made) return made;
  // exfat-fuse takes a block device only, not an image file.
  if (AssertionResult attached =
          RunTool({"losetup", "-f", "--show", image.string()}, &volume->device_);
      !attached) {
    return attached;
  }
  if (AssertionResult fused = RunTool({"mount.exfat-fuse", volume->device_, at.string()}); !fused) {
    return fused;
  }
  volume->mounted_ = true;
  *mounted = std::move(volume);
  return AssertionSuccess();
}

AssertionResult ForgetLookedUpNames() {
  std::ofstream caches("/proc/sys/vm/drop_caches");
  caches << "2\n";  // names and inodes; the pages stay
  caches.close();
  if (!caches) return AssertionFailure() << "cannot write /proc/sys/vm/drop_caches";
  return AssertionSuccess();
}

AssertionResult HoldAgainstRename(const fs::path& path, std::unique_ptr<Scoped>* held) {
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(path, error))) {
    return AssertionFailure()
           << "Linux has no share modes: an open file never stops its folder's rename";
  }
  if (AssertionResult entered = EnterPrivateMounts(); !entered) return entered;
  if (mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    return Failed("mount --bind onto itself");
  }
  *held = std::make_unique<ScopedMount>(path);
  return AssertionSuccess();
}

namespace {

// A user-dirs.dirs in `config` that names `folder` as `key`, read from now
// on through XDG_CONFIG_HOME.
AssertionResult PointUserDirAt(const char* key, const fs::path& folder, const fs::path& config,
                               std::unique_ptr<Scoped>* change) {
  std::error_code error;
  fs::create_directories(config, error);
  std::ofstream out(config / "user-dirs.dirs", std::ios::binary | std::ios::trunc);
  out << key << "=\"" << folder.string() << "\"\n";
  out.close();
  if (!out) return AssertionFailure() << "cannot write " << (config / "user-dirs.dirs");
  *change = std::make_unique<ScopedVariable>("XDG_CONFIG_HOME", config.string());
  return AssertionSuccess();
}

}  // namespace

AssertionResult PointPicturesAt(const fs::path& folder, const fs::path& config,
                                std::unique_ptr<Scoped>* change) {
  return PointUserDirAt("XDG_PICTURES_DIR", folder, config, change);
}

AssertionResult PointDesktopAt(const fs::path& folder, const fs::path& config,
                               std::unique_ptr<Scoped>* change) {
  return PointUserDirAt("XDG_DESKTOP_DIR", folder, config, change);
}

std::optional<std::string> GetEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void SetEnv(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace fenmarrow::test
