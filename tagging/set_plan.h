// One set of a pass and the name it should get, worked out before anything
// changes, and what became of a set that did not get it.
#pragma once

#include <optional>
#include <string>

#include "fsquery/dir_entries.h"
#include "fsquery/file_path.h"
#include "fsquery/scan_set.h"
#include "tagging/set_verdict.h"

namespace fenmarrow {

struct SetPlan {
  NativeString old_name;        // as on disk
  NativeString new_name;        // as on disk; empty when none could be built
  std::u16string display_name;  // the old name for a message
  // What the set's read found; nullopt for a set left alone unread
  // (PlanWithoutScan).
  std::optional<SetScan> scan;
  // Why the set keeps its name without a rename being tried
  // (kNameNotRepresentable, kFolderUnreadable, ...); nullopt when the new
  // name is ready to be given.
  std::optional<SetVerdict> kept_because;
};

// Whether the plan gives its set a new name: it was read whole and its new
// name differs from the old one.
bool ChangesName(const SetPlan& plan);

// The set's own counts and size: its scan when the set was read, read
// whole, and has a name a tag can go in; else nullptr (a set left alone
// unread has none, and the counts of one not read whole are short).
// (Summer, read whole) → its scan; (a share's stand-in name) → nullptr.
const SetScan* WholeScan(const SetPlan& plan);

// The plan of a set that is not to be read at all, else nullopt: a name
// that is no text (no rule can say where a tag would go) or that undo could
// not give back (CouldBeGivenBack), or a share's stand-in for a name Windows
// forbids (LooksLikeStandInName).
// (bytes 0xFF 0xFE on Linux) → {kept_because kNameNotRepresentable};
// ("CMXG54~S") → {kept_because kShownUnderStandIn}; ("Summer") → nullopt.
std::optional<SetPlan> PlanWithoutScan(const DirEntry& entry);

// The plan of the set `entry` of `base` from its scan, which must not have
// been stopped. A name that code page 936 holds is tagged as 936 text, so
// that every name it can hold gets the very bytes the Windows users' own
// tools give it; any other name that is valid text is tagged as UTF-8. A
// scan that is not whole keeps the name, and so does a new name that would
// take a path inside the set to kShortPathLimit.
// ("/sets", "Summer", 120 pictures, 3 videos, 1.25 GB) →
// {new_name "Summer [120P-3V 1.25 GB]", kept_because nullopt}.
SetPlan PlanFromScan(const FilePath& base, const DirEntry& entry, SetScan scan);

// The verdict of a set the plan leaves alone, told without a rename: why it
// keeps its name, or, for a set whose read failed because it was removed
// or renamed while it was read (a listing that breaks off, a folder Windows
// will not open while it is being moved), that it is gone, as its rename
// would have found it. A plan that renames → kDone.
SetVerdict KeptVerdict(const FilePath& base, const SetPlan& plan);

// A folder that does not carry its fresh tag after the pass, and why.
struct FolderFailure {
  std::u16string name;      // as on disk, for display
  std::u16string new_name;  // the name it should have had ("" if never built)
  SetVerdict reason;
};

}  // namespace fenmarrow
