// One folder of a set's walk: what ScanSet (one set, folder after folder)
// and SetReader (many sets, folders side by side) share, so that both count,
// measure and judge a folder the same way. Used inside fsquery/ only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "fsquery/file_path.h"
#include "fsquery/folder_reader.h"
#include "fsquery/scan_set.h"

namespace fenmarrow {

enum class FolderRole {
  kSet,          // pictures and videos count here
  kVideoFolder,  // the set's "视频" folder: videos count here
  kBelow,        // any other folder: only the size
};

// The role of the subfolder `name` of a folder of `parent` role: the set's
// own "视频" is its video folder, anything else counts for its size only.
FolderRole ChildRole(FolderRole parent, NativeStringView name);

// What one folder adds to its set's scan.
struct FolderTally {
  std::int32_t pictures = 0;
  std::int32_t videos = 0;
  std::int64_t bytes = 0;
  std::int32_t longest_relative_path = 0;
  ScanProblem why = ScanProblem::kNone;
  bool stopped = false;  // keep_going said no: the tally is short
  // How long the listing took to bring its first entry, or its end: a
  // round trip on a share, a seek on a cold disk, next to nothing when warm.
  std::chrono::steady_clock::duration first_entry{};
};

// Keeps the weightier of two problems, the one listed first in ScanProblem,
// so that a set's verdict does not depend on which of its folders was read
// first. (kTooDeep, kContentUnreadable) → kContentUnreadable; (kNone, x) → x.
ScanProblem WorseProblem(ScanProblem a, ScanProblem b);

// Notes `problem`, met in `folder` (relative to the set), if it is weightier
// than the one noted, or as weighty and met in a folder that sorts first:
// the same set read twice reports the same folder.
void NoteProblem(SetScan& scan, ScanProblem problem, NativeStringView folder);

// Adds the tally of the folder `folder` to its set's scan, saturating the
// counts and size.
void AddTally(SetScan& scan, const FolderTally& tally, NativeStringView folder);

// The problem of a subfolder that could not be opened, or kNone when it is
// simply not there to read (removed since listed, or swapped for a link).
ScanProblem ChildOpenProblem(ReadStatus status);

// The problem of a set whose own folder could not be opened.
ScanProblem SetOpenProblem(ReadStatus status);

// How one folder is read: where it lies, and who looks in.
struct FolderVisit {
  FolderRole role = FolderRole::kSet;
  NativeStringView relative;    // from the set, for path lengths: "", "sub"
  NativeStringView probe_name;  // the name the probe is told
  const ScanProbe* probe = nullptr;
  // Which files count; null: the default rule.
  const CountingRule* counting = nullptr;
  // Asked for every entry and between runs of stats; false stops the read.
  const std::function<bool()>* keep_going = nullptr;
  // Whether a big run of stats is shared with a second thread: worth it when
  // nothing else reads meanwhile.
  bool split_big_runs = false;
};

// Tells the probe, if any, that the folder's listing was opened.
void TellOpened(const FolderVisit& visit);

// Reads the open folder `reader` to its end: counts and measures its files
// into `tally` and gives the names of its subfolders, in listing order, for
// the caller to read. A folder holding a.jpg (3 bytes), sub/ and 视频/ as a
// set → tally {1 picture, 3 bytes}, {"sub", "视频"}.
std::vector<NativeString> ReadFolder(FolderReader& reader, const FolderVisit& visit,
                                     FolderTally& tally);

}  // namespace fenmarrow
