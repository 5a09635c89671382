// The platform work of the tests: what std::filesystem cannot do the same
// way on Linux and Windows (long paths, odd names, links, attributes,
// mounts, rights, held folders). Every function that may fail returns an
// AssertionResult that carries the reason, so that a test asserts on it
// (ASSERT_TRUE(MakeFifo(p)) prints why not) or skips with it:
//   if (auto made = MakeFifo(p); !made) GTEST_SKIP() << made.message();
// Values come back through the last, pointer argument.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenmarrow::test {

using ::testing::AssertionResult;
using NativeName = std::filesystem::path::string_type;

// True on the Windows build (running natively or under Wine).
bool IsWindowsBuild();

// True when this process runs under Wine (asked of ntdll); always false for
// a Linux binary.
bool RunningUnderWine();

// --- Paths and files, whatever their length or the dots that end a name ---

// The form of an absolute path that the platform takes literally:
// \\?\C:\... on Windows, the path itself on Linux.
std::filesystem::path Literal(const std::filesystem::path& path);

// Makes one folder, or a file holding `content`, at exactly `path`.
AssertionResult MakeFolderExact(const std::filesystem::path& path);
AssertionResult MakeFileExact(const std::filesystem::path& path, std::string_view content);

// Makes `path` a file of `size` bytes that takes (almost) no disk space where
// the file system allows. (dir / "big.bin", 5 GiB) → a 5368709120-byte file.
AssertionResult MakeSparseFile(const std::filesystem::path& path, std::uintmax_t size);

// One entry of a folder. kOther: a FIFO, socket or device, recorded by name
// only (reading a FIFO would wait for a writer).
enum class EntryKind { kFile, kFolder, kLink, kOther };
struct FolderEntry {
  NativeName name;                  // as on disk
  EntryKind kind;                   // links are not followed
  std::optional<std::string> utf8;  // nullopt for a name that is no valid text
};

// The entries of `folder`, "." and ".." left out, in the platform's order.
// (The C runtime's own listing goes through a MAX_PATH buffer on Windows and
// lists the wrong folder past it.)
AssertionResult ListFolder(const std::filesystem::path& folder, std::vector<FolderEntry>* entries);

// The bytes of a file, links not followed.
AssertionResult ReadFileExact(const std::filesystem::path& path, std::string* content);

// What a link points at, as written ("" when the platform does not say).
NativeName LinkTarget(const std::filesystem::path& link);

// Removes `path` and everything below it: long paths, odd names and
// folders without rights included; links go, what they point at stays.
void RemoveTree(const std::filesystem::path& path);

// --- Entries that a program cannot make alike on both platforms -----------

enum class LinkTo { kFolder, kFile };
// Makes `link` a symbolic link to `target`, as written (relative or not).
// Windows: only when a reparse point was really made (Wine answers success
// without one).
AssertionResult MakeLink(const std::filesystem::path& target, const std::filesystem::path& link,
                         LinkTo kind);

// Makes `path` a FIFO (Windows keeps none in its file system).
AssertionResult MakeFifo(const std::filesystem::path& path);

// Makes `link` a junction (a mount-point reparse point) to the folder
// `target` (Windows only).
AssertionResult MakeJunction(const std::filesystem::path& target,
                             const std::filesystem::path& link);

enum class Mark { kHidden, kSystem };
// Gives an entry the platform's hidden or system mark. Linux has only the
// leading dot: a dot name is hidden already, anything else fails.
AssertionResult MarkHidden(const std::filesystem::path& path, Mark mark = Mark::kHidden);

// Makes a folder or an empty file in `folder` whose name is no valid text:
// "bad", bytes that are no UTF-8 (Linux) or a lone surrogate (Windows),
// then `ascii_tail`. Only a name that really holds them on disk counts; what
// the file system stored instead is removed again.
AssertionResult MakeBrokenName(const std::filesystem::path& folder, std::string_view ascii_tail,
                               EntryKind kind, std::filesystem::path* made);

// --- Rights, users and mounts ---------------------------------------------

// Makes `tree` and everything in it belong to the user RunUnprivileged runs
// as; nothing to do for a process without root's rights.
AssertionResult GiveToUnprivilegedUser(const std::filesystem::path& tree);

// Runs `work` in a child process without root's rights (as "nobody") and
// hands back the text it returns; runs it directly when this process has no
// such rights to lose.
AssertionResult RunUnprivileged(const std::function<std::string()>& work, std::string* result);

// Takes every right on the folder `path` away, or gives its owner all back.
AssertionResult LockFolder(const std::filesystem::path& path);
void UnlockFolder(const std::filesystem::path& path);

// Mounts a fresh tmpfs at `at`, or bind-mounts `from` read-only at `at`, in
// a mount namespace of this process alone (entered on first use), so that
// no mount outlives the test or is seen by anyone else.
AssertionResult MountTmpfs(const std::filesystem::path& at);
AssertionResult BindReadOnly(const std::filesystem::path& from, const std::filesystem::path& at);
void Unmount(const std::filesystem::path& at);

// Something that undoes itself when it goes.
class Scoped {
 public:
  virtual ~Scoped() = default;
};

// Mounts a fresh exFAT volume, a camera card's file system, which ignores
// letter case, at `at` (a 32 MB image on a loop device, through exfat-fuse),
// in this process's own mount namespace; unmounted and let go when
// `mounted` goes. Linux only, as root, with mkfs.exfat and exfat-fuse.
AssertionResult MountExfat(const std::filesystem::path& at, std::unique_ptr<Scoped>* mounted);

// Makes the kernel forget the names it has looked up, on every volume. FUSE
// keeps finding a folder for a second under each spelling it was looked up
// by, after it is renamed; the kernel's own exFAT driver, which desktops
// mount cards with, does not. Linux only, as root.
AssertionResult ForgetLookedUpNames();

// Keeps a folder or a file from being renamed while `held` lives, the way
// another program does: on Windows an open handle without FILE_SHARE_DELETE
// (what an image viewer or an indexer holds); on Linux a folder made a mount
// point (bound onto itself in this process's mount namespace), which rename
// refuses with EBUSY. Linux has no share modes, so a file cannot be held.
AssertionResult HoldAgainstRename(const std::filesystem::path& path, std::unique_ptr<Scoped>* held);

// Keeps everyone from adding a subfolder to `folder` while `rule` lives, as
// a share's or an administrator's deny rule does: on Windows a rule that
// denies FILE_ADD_SUBDIRECTORY to Everyone. Linux has no such right apart
// from writing the folder, which root is never refused: it fails there.
AssertionResult DenyAddingSubfolders(const std::filesystem::path& folder,
                                     std::unique_ptr<Scoped>* rule);

// Makes the user's Pictures folder `folder` while `change` lives: on Windows
// through the known folder's registry value, on Linux through a
// user-dirs.dirs in `config` with XDG_CONFIG_HOME pointing there.
AssertionResult PointPicturesAt(const std::filesystem::path& folder,
                                const std::filesystem::path& config,
                                std::unique_ptr<Scoped>* change);

// The same for the user's Desktop: the Desktop known folder on Windows,
// XDG_DESKTOP_DIR on Linux.
AssertionResult PointDesktopAt(const std::filesystem::path& folder,
                               const std::filesystem::path& config,
                               std::unique_ptr<Scoped>* change);

// --- The environment ------------------------------------------------------

// The variable's value, nullopt when it is not set.
std::optional<std::string> GetEnv(const char* name);
// Sets the variable (nullopt: removes it) as the C runtime's getenv sees it.
void SetEnv(const char* name, const std::optional<std::string>& value);

// Sets a variable for as long as it lives, and puts back what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value)
      : name_(name), old_(GetEnv(name)) {
    SetEnv(name, value);
  }
  ~ScopedEnv() { SetEnv(name_, old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace fenmarrow::test
