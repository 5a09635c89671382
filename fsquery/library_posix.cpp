#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>

#include "fsquery/library.h"
#include "text/scoped_handle.h"

namespace fenmarrow {
namespace {

std::atomic<std::int64_t> resolutions{0};

FolderIdentity IdentityOf(const struct stat& st) {
  FolderIdentity identity;
  identity.known = true;
  identity.volume = static_cast<std::uint64_t>(st.st_dev);
  const auto inode = static_cast<std::uint64_t>(st.st_ino);
  for (int i = 0; i < 8; ++i) identity.file[15 - i] = static_cast<std::uint8_t>(inode >> (8 * i));
  return identity;
}

}  // namespace

std::int64_t LibraryResolutions() { return resolutions.load(); }

FolderIdentity IdentityOf(const FilePath& folder) {
  struct stat st;
  if (folder.empty() || stat(folder.value().c_str(), &st) != 0) return {};
  return IdentityOf(st);
}

std::optional<Library> Library::Open(const FilePath& folder) {
  if (folder.empty()) return std::nullopt;
  resolutions.fetch_add(1);
  const std::unique_ptr<char, decltype(&free)> real(realpath(folder.value().c_str(), nullptr),
                                                    &free);
  if (!real) return std::nullopt;
  struct stat st;
  if (stat(real.get(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  // realpath resolves every link: where the pass works is where the folder is.
  const FilePath path(real.get());
  return Library(path, path, IdentityOf(st));
}

bool Library::Holds(const FilePath& file) const {
  if (!identity_.known) return false;
  // From the deepest part of the path that exists, up through its real
  // parents ("..", not the text: a link on the way leads elsewhere) to the
  // root, which is its own parent.
  FilePath folder = file.DirName();
  ScopedFd at;
  while (!folder.empty()) {
    at = ScopedFd(open(folder.value().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (at.is_valid()) break;
    const FilePath parent = folder.DirName();
    if (parent.value() == folder.value()) return false;
    folder = parent;
  }
  if (!at.is_valid()) return false;
  struct stat previous {};
  for (int depth = 0; depth < 4096; ++depth) {
    struct stat st;
    if (fstat(at.get(), &st) != 0) return false;
    if (IdentityOf(st) == identity_) return true;
    if (depth > 0 && st.st_dev == previous.st_dev && st.st_ino == previous.st_ino) return false;
    previous = st;
    ScopedFd parent(openat(at.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.is_valid()) return false;
    at = std::move(parent);
  }
  return false;
}

}  // namespace fenmarrow
