// The library: the folder whose subfolders a pass tags, resolved once where
// it enters the program (an argument, a drop, the chooser, start-up) and
// carried down as a value, so that the safety rules, the lock, the journal
// and the pass ask the system nothing more about what it is.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fsquery/file_path.h"

namespace fenmarrow {

// What the file system calls a folder, whatever path reaches it: the volume
// and the file's id on it. Linux: st_dev and st_ino. Windows: the volume
// serial and the 128-bit file id (FileIdInfo), or the 32-bit serial and
// nFileIndex where the system has no FileIdInfo. A USB disk that comes back
// under another letter keeps it; two links to one folder share it.
struct FolderIdentity {
  bool known = false;
  std::uint64_t volume = 0;
  std::array<std::uint8_t, 16> file{};

  bool operator==(const FolderIdentity&) const = default;
};

class Library {
 public:
  // Resolves `folder`, relative to the current directory, with one call to
  // the system (realpath on Linux, GetFinalPathNameByHandleW on Windows):
  // its absolute path, its final path and its identity. nullopt when it is
  // not a folder that can be reached.
  // "photos" in /home/ann, a link to /data/photos → {path
  // "/data/photos", final_path "/data/photos", identity of /data/photos}.
  static std::optional<Library> Open(const FilePath& folder);

  // A library resolved before (a journal's record, a test's own facts).
  Library(FilePath path, FilePath final_path, FolderIdentity identity);

  // Where the pass lists and renames: absolute, as the user reached it
  // (Windows keeps a subst drive or a mapped letter; Linux resolves links).
  const FilePath& path() const { return path_; }
  // Where the system says the folder is: links, junctions, subst and mapped
  // drives resolved, 8.3 names long, no \\?\ prefix. The path on Linux.
  const FilePath& final_path() const { return final_path_; }
  // PathKey of the final path; nullopt for a path that is no text (Linux
  // bytes that are no UTF-8), which then equals no other.
  const std::optional<std::u16string>& key() const { return key_; }
  const FolderIdentity& identity() const { return identity_; }

  // Whether a folder recorded as `folder` with `identity` is this one: the
  // same known identity, or `folder` written as this library's final path
  // or its path (an older journal recorded the path as the user gave it).
  // ("/a/b", id X) and a library at "/a/./b/" → true; another path with
  // identity X → true.
  bool IsSameFolder(const FilePath& folder, const FolderIdentity& identity) const;

  // Whether `file` (a full path) lies inside this folder, at any depth, as
  // the system reaches it: renaming a subfolder could then move it. A
  // journal in /lib/state/ of a library /lib → true; one in /lib2/ → false.
  bool Holds(const FilePath& file) const;

 private:
  FilePath path_;
  FilePath final_path_;
  std::optional<std::u16string> key_;
  std::optional<std::u16string> path_key_;  // PathKey of path_
  FolderIdentity identity_;
};

// The identity made of a volume's answer, or an unknown one where the volume
// cannot vouch for it: a serial or a file id of zero (a file system without
// such ids answers zero, as a drive mounted through WinFsp does for both),
// or a FAT or exFAT volume, which numbers an entry by its place in its
// folder: the number changes when the name is renamed longer and is given
// to another entry once this one is gone. `file_system` is the volume's
// file system name ("NTFS"), "" when it could not be asked.
// (0x803, …1A2B, u"NTFS") → known; (0, 0, u"NTFS") → unknown;
// (0x803, …1A2B, u"exFAT") → unknown.
FolderIdentity IdentityFromIds(std::uint64_t volume, const std::array<std::uint8_t, 16>& file,
                               std::u16string_view file_system);

// What the file system calls the folder at `folder`, asked without
// resolving its path (a stat; a handle's information on Windows); unknown
// when it cannot be reached. Two links to one folder → the same identity.
FolderIdentity IdentityOf(const FilePath& folder);

// How many times Library::Open has asked the system to resolve a folder in
// this process, whatever it answered, for the tests that count the
// program's resolutions of its library.
std::int64_t LibraryResolutions();

}  // namespace fenmarrow
