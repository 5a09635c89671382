// Giving one subfolder of the base folder a new name in the same folder.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "fsquery/file_path.h"

namespace fenmarrow {

// What a rename call answered. What became of a set in a pass or an undo,
// which may be decided before any rename, is a SetVerdict (set_verdict.h).
enum class RenameResult {
  kRenamed,
  kTargetExists,    // another entry has the new name; it is left as it is
  kSourceMissing,   // the folder is gone, or is no longer a folder
  kAccessDenied,    // no right to rename it, and waiting will not give one: a
                    // protected folder (Controlled Folder Access), a deny rule,
                    // a share that lets no one add a folder
  kWriteProtected,  // the volume takes no change at all: a card's lock switch, a
                    // CD, a read-only mount or share
  kInUse,           // another program holds it or a file in it open
  kNameTooLong,     // over 255 UTF-16 units (Windows) or 255 bytes (Linux)
  kNameInvalid,     // characters the file system does not allow
  kNewNameRefused,  // the folder is there, but the volume would not make the new
                    // path (a share with a shorter limit on names)
  kCaseUnchanged,   // a change of letter case alone answered success, and the
                    // name kept its old case (FAT and exFAT on Windows, Wine)
  kFailed,          // any other refusal of the platform
};

// How long a name the volume under a folder takes: in UTF-16 units
// (Windows' own limit, 255 on NTFS, FAT and exFAT), and in UTF-8 bytes where
// the names end up on a file system that counts bytes (Linux, a NAS share,
// and Wine's host). 0: no such limit.
// Also whether names that differ only in letter case are one name there.
struct NameLimits {
  std::size_t units = 0;
  std::size_t utf8_bytes = 0;
  bool ignores_case = false;
};

// The key by which two names in one folder are one name on a volume with
// `limits`: as the platform compares them (NameKey), and regardless of
// letter case wherever the volume ignores it (a camera's exFAT card or a
// share on Linux). ("Trip", {ignores_case}) and ("TRIP", …) → one key;
// with {} on Linux → two.
NativeString VolumeNameKey(NativeStringView name, const NameLimits& limits);

// The limits of the volume that holds `folder`, asked once for a pass. On
// Linux whether it ignores case is seen in `folder` itself: a name listed
// there found under another case that is not listed (a camera's exFAT
// card, a share); a folder with no Latin letter in its names is taken to
// tell case apart, as Linux volumes do. `listed` is every name a listing of
// `folder` just gave (files too): the question then costs one look at one
// name, not a listing of its own. Without it, the folder is listed here.
// (Linux, ext4) → {0, 255, false}; (Linux, exFAT) → {0, 255, true};
// (Windows, NTFS) → {255, 0, true}; (Windows, a share) → {255, 255, true}.
NameLimits NameLimitsOf(const FilePath& folder);
NameLimits NameLimitsOf(const FilePath& folder, std::span<const NativeString> listed);

// The stricter of two volumes' limits: the shorter nonzero limit of each
// kind, and ignoring case if either does. A library reached through a link
// lies on the volume of its final path, which the path as given may not
// show (a folder link on a local disk to a share).
// ({255, 0, true}, {255, 255, true}) → {255, 255, true};
// ({0, 255, false}, {0, 143, true}) → {0, 143, true}.
NameLimits StricterLimits(const NameLimits& a, const NameLimits& b);

// What the listing a pass made of the base folder says about one rename,
// so that the rename need not look again. Whatever changed on the disk
// since is refused by the rename itself: RENAME_NOREPLACE on Linux,
// MoveFileExW without MOVEFILE_REPLACE_EXISTING on Windows, and a source
// named with a trailing slash on Linux, which the kernel renames only when
// it is a folder; only where nothing refuses to replace (a FUSE volume
// without RENAME_NOREPLACE, Wine) the new name is looked at once.
struct SeenInListing {
  // An entry of exactly the new name was listed. A new name that differs
  // from the old one in letter case alone and was not listed is the folder
  // itself on a volume that ignores case.
  bool new_name = false;
};

// Where the name a rename gives comes from: one the pass makes, or the one
// the folder had before the pass, which undo gives back.
enum class NameOrigin {
  kMade,
  kHeldBefore,
};

// Why `name` can be no name on this volume, or nullopt: characters the
// platform does not allow in a name (Windows: control characters,
// < > : " / \\ | ? *, a dot or a space at the end; Linux: '/'), or longer
// than `limits`. ("Summer [1P-1 KB]", {255, 0}) → nullopt; ("a:b", Windows)
// → kNameInvalid; 100 Chinese characters with {255, 255} → kNameTooLong
// (300 bytes).
// A name the folder held before (kHeldBefore) was one the volume took: only
// what no entry of a folder can be named is refused (empty, "." and "..",
// a separator, NUL, and on Windows the characters that Win32 refuses even
// in an extended-length path or takes for a stream). A dot or a space at its
// end (a name made on a Linux host or a NAS) and its length are the
// volume's own business: the extended-length path keeps them as they are.
// ("dot.", Windows, kHeldBefore) → nullopt; ("a?b", Windows, kHeldBefore)
// → kNameInvalid.
std::optional<RenameResult> NameRefused(NativeStringView name, const NameLimits& limits,
                                        NameOrigin origin = NameOrigin::kMade);

// Whether a folder named `name` could be given that name back after a
// pass renamed it: the pass never renames a folder that undo could not
// restore. ("dot.") → true; ("Trip [a?b]", Windows) → false.
bool CouldBeGivenBack(NativeStringView name);

// Whether renaming the folder `old_name` of `base_folder` to `new_name`
// would be refused before the rename is tried, and why: the new name is no
// name the volume takes (kNameInvalid, kNameTooLong by `limits`), the old
// name is no folder (kSourceMissing), or another entry holds the new name
// (kTargetExists), as the file system itself says, with its own rule for
// letter case: on a volume that ignores case (as `limits` says, or as the
// file system shows) the folder itself holds a name that differs only in
// case, which is no clash. nullopt: the rename would be
// tried. What a rename without its pass's listing asks first; the pass,
// its dry run and undo take the same facts from their listing instead.
// ("/sets", "Summer", "Summer [1P-1 KB]") → nullopt;
// (…, "LOWER", "LOWER [1P-1 B]") on a share holding "lower [1p-1 b]" → kTargetExists.
std::optional<RenameResult> RefusedBeforeTrying(const FilePath& base_folder,
                                                NativeStringView old_name,
                                                NativeStringView new_name, const NameLimits& limits,
                                                NameOrigin origin = NameOrigin::kMade);

// Renames the folder `old_name` of `base_folder` to `new_name` in the same
// folder; both names as on disk. Never replaces or merges into an existing
// entry, whatever the platform would do; refuses what RefusedBeforeTrying
// refuses without trying. With `seen`, the facts of the pass's listing
// stand in for the looks RefusedBeforeTrying makes, and the rename itself
// refuses what changed since (SeenInListing). ("/sets", "Summer",
// "Summer [1P-1 KB]") → kRenamed; an old name that is not a folder →
// kSourceMissing.
RenameResult RenameFolder(const FilePath& base_folder, NativeStringView old_name,
                          NativeStringView new_name, const NameLimits& limits,
                          NameOrigin origin = NameOrigin::kMade,
                          std::optional<SeenInListing> seen = std::nullopt);
RenameResult RenameFolder(const FilePath& base_folder, NativeStringView old_name,
                          NativeStringView new_name);

// After a rename that reported an error: whether the folder carries its new
// name all the same, the old name gone and the new one a folder. A share
// may make the rename and then lose the answer (a reconnect, a timeout, a
// replayed request that answers "not found"). ("/sets", "A", "A [1P-1 B]")
// with only "A [1P-1 B]" there → true.
bool RenameHappened(const FilePath& base_folder, NativeStringView old_name,
                    NativeStringView new_name);

// Whether a rename that answered `result` may have been made all the same,
// so that RenameHappened is worth asking. A new name the volume cannot hold
// (kNameTooLong, kNameInvalid) was never made, whoever refused it, and
// asking after it would only hand the file system that name once more:
// smbnetfs then drops its connection to the share, and every later call on
// it fails. A case kept (kCaseUnchanged) was looked at already, and
// RenameHappened would find the folder under either case. kInUse → true; kNewNameRefused → true;
// kNameTooLong → false; kRenamed → false (nothing to ask).
bool MayHaveRenamed(RenameResult result);

// How long a rename waits for a brief lock (a thumbnailer, the indexer, an
// antivirus or cloud sync holding a file for a moment) to go.
struct RenameWait {
  std::chrono::steady_clock::duration patience = std::chrono::seconds(2);
  // What the volume takes (NameLimitsOf), asked once for the pass.
  NameLimits limits;
  // Shared by the renames of one pass: how many sets in a row were still
  // in use after the whole wait. From kFullWaitsBeforeGivingUp on, the rest
  // are tried once, without a wait: a volume that answers "in use" to every
  // rename (a read-only share seen through Wine) must not cost 2 s a set.
  std::shared_ptr<std::atomic<int>> full_waits_in_a_row;
  std::chrono::steady_clock::duration first_pause = std::chrono::milliseconds(20);
  // Runs at least every 50 ms while waiting (the window's pump); false ends
  // the wait at once.
  std::function<bool()> keep_going;
  // The clock and the pause; empty means steady_clock and sleep_for.
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<void(std::chrono::steady_clock::duration)> sleep;
};

inline constexpr int kFullWaitsBeforeGivingUp = 3;

// RenameFolder, tried again with pauses that double (20, 40, 80 ms ...) while
// it fails with kInUse, until `patience` has passed; any other answer, a
// permission refusal among them, is returned at once. Every try refuses a
// new name taken meanwhile, so nothing is ever replaced. Once
// kFullWaitsBeforeGivingUp sets in a row were in use for the whole wait,
// each further one is tried once, until one gets its name.
// A folder whose file is held for 300 ms → kRenamed after about 300 ms;
// held for a minute → kInUse after about 2 s.
RenameResult RenameFolderWaiting(const FilePath& base_folder, NativeStringView old_name,
                                 NativeStringView new_name, const RenameWait& wait,
                                 NameOrigin origin = NameOrigin::kMade,
                                 std::optional<SeenInListing> seen = std::nullopt);

// Whether the system takes the renames in one folder one at a time,
// whoever asks: Linux holds the folder for each rename in it, on every file
// system and every mount. Renames sent side by side only queue there, and
// the queue holds back every lookup in the folder behind it (the readers
// opening the next sets). Linux: true; Windows: false (an SMB server takes
// them side by side).
extern const bool kRenamesInAFolderGoOneAtATime;

// The full-path length, in UTF-16 units, at which Explorer and most programs
// can no longer open a file: 260 on Windows; 0 (no such limit) on Linux.
extern const std::size_t kShortPathLimit;

// Whether giving the set at `base` + `old_name` the name `new_name` takes the
// longest full path inside it (set folder included) from below `limit` to
// `limit` or more. Lengths in UTF-16 units; `base` counts as written, without
// a \\?\ prefix. A set with a path already past the limit is no worse
// off: false. limit 0: false.
// (u"C:\\sets", 5, 25, 226, 260) → true: C:\sets\<25 units>\<226 units> is 260
// units long; with a longest relative path of 225 → false.
bool CrossesPathLimit(std::u16string_view base, std::size_t old_units, std::size_t new_units,
                      std::int32_t longest_relative_path, std::size_t limit);

}  // namespace fenmarrow
