// The program's one job: one pass over the subfolders of a base folder that
// gives each a name ending with its tag. No window here: the front-end lends
// its pump and stop request, and shows the report the pass returns.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fsquery/dir_entries.h"
#include "fsquery/file_path.h"
#include "fsquery/scan_set.h"
#include "tagging/folder_rename.h"
#include "tagging/journal_error.h"
#include "tagging/set_verdict.h"
#include "tagging/system_folders.h"

namespace fenmarrow {

struct SetPlan;

// What may happen to a set whose new name is ready.
enum class RenameGate {
  kRename,  // give it the new name
  kSkip,    // leave it as it is (a preview)
  kStop,    // rename nothing more: the rename could not be recorded
};

// What the front-end lends a pass. Every member may be empty.
struct PassHooks {
  // Progress, (sets taken, sets in all): before each set is taken from the
  // readers and after the last visit; without batches a set is visited as
  // soon as it is taken. keep_alive runs right after it, so the window
  // repaints per folder.
  std::function<void(std::int32_t done, std::int32_t total)> on_progress;
  // The window's pump: runs after each progress call, between the renames
  // of a batch and, while the pass waits for a set to be read, at least
  // every 50 ms, however big the set.
  std::function<void()> keep_alive;
  // True once the user closed the window: the pass ends at once, leaves the
  // set in progress as it was and renames nothing more.
  std::function<bool()> stop_requested;
  // on_progress, keep_alive, stop_requested, before_renames, before_rename
  // and on_set_done run only on the thread that called RunTaggingPass, in
  // list order.

  // A look inside each set's walk, for tests and benchmarks. Folders are
  // named relative to the base folder ("Summer", "Summer/sub"). Sets are
  // read on worker threads, several at once: its functions must be safe to
  // call from any thread, concurrently.
  const ScanProbe* probe = nullptr;
  // Asked once for each batch of renames before the first of them is made,
  // with the plans that change a name (ChangesName), in list order: at most
  // kRenameBatch of them, with the sets between them held back too. The
  // rename journal writes them down here in one go, so that no rename is
  // made that was not on the disk first. kStop: none of them, nor anything
  // after, is renamed. Empty: each set is renamed as soon as it is read.
  std::function<RenameGate(std::span<const SetPlan* const> plans)> before_renames;
  // With before_renames: asked before the first rename of a batch, returns
  // once the batch given to before_renames is on the disk (kStop when it
  // could not be put there). Set, it lets before_renames return before the
  // disk has the batch, and the pass reads the next batch meanwhile: the
  // renames of each batch wait for the next one to be read. Empty:
  // before_renames returns only once the batch is on the disk.
  std::function<RenameGate()> renames_on_disk;
  // Asked right before each rename that changes a name. Empty → kRename.
  std::function<RenameGate(const SetPlan& plan)> before_rename;
  // Told of each set visited to its end, in list order, with its verdict
  // (kDone also for a set that had its name already or that kSkip left).
  std::function<void(const SetPlan& plan, SetVerdict verdict)> on_set_done;
  // For tests: the system's folders instead of this machine's, and the clock
  // and pause of the wait for a brief lock instead of the real ones.
  const SystemFolders* system_folders = nullptr;
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<void(std::chrono::steady_clock::duration)> sleep;
  // How many sets are read at once, ahead of the renames; 0 picks the
  // reader's default.
  int read_ahead = 0;
  // How many threads list folders; 0 starts a few per core and adds more
  // while listings are slow (ReaderCountFor).
  int readers = 0;
  // Once the pass stops, how long to wait for readers still in a listing
  // before returning without them: a share that stopped answering must not
  // hold a closing window. The window's thread is pumped meanwhile. Those
  // left behind end with the process and rename nothing. Unset: wait for
  // every reader. With a value, the probe's functions must own what they
  // capture, as the pass may return while one runs.
  std::optional<std::chrono::milliseconds> stop_wait;
};

// One set and the name it should get, worked out before anything changes.
struct SetPlan {
  NativeString old_name;        // as on disk
  NativeString new_name;        // as on disk; empty when none could be built
  std::u16string display_name;  // the old name for a message
  SetScan scan;
  // Why the set keeps its name without a rename being tried
  // (kNameNotRepresentable, kFolderUnreadable, ...); nullopt when the new
  // name is ready to be given.
  std::optional<SetVerdict> kept_because;
  bool stopped = false;  // the scan was stopped: nothing to do, nothing to report
};

// The most renames a batch holds (see PassHooks::before_renames).
inline constexpr std::size_t kRenameBatch = 32;

// Whether the plan gives its set a new name: it was read whole and its new
// name differs from the old one.
bool ChangesName(const SetPlan& plan);

// Reads the set `entry` of `base` once and builds its new name. A name that
// code page 936 holds is tagged as 936 text, exactly as it always was; any
// other name that is valid text is tagged as UTF-8. A new name that would
// take a path inside the set to kShortPathLimit is refused. Renames nothing.
// ("/sets", "Summer" with 120 pictures, 3 videos, 1.25 GB) →
// {new_name "Summer [120P-3V 1.25 GB]", kept_because nullopt}.
SetPlan PlanSet(const FilePath& base, const DirEntry& entry, const ScanOptions& options);

// PlanSet in two steps, for sets read elsewhere: the plan of a set that is
// not to be read at all (its name is no text, or is a share's stand-in for
// one), else nullopt; and the plan from the set's scan. (bytes 0xFF 0xFE on
// Linux) → {kept_because kNameNotRepresentable}; ("CMXG54~S") →
// {kept_because kShownUnderStandIn}; ("Summer") → nullopt.
std::optional<SetPlan> PlanWithoutScan(const DirEntry& entry);
SetPlan PlanFromScan(const FilePath& base, const DirEntry& entry, SetScan scan);

// Gives the set its planned name (kDone also when it already had it),
// waiting as `wait` says for a brief lock, or returns why the plan keeps the
// name when there is nothing to give; kSourceMissing when the set could not
// be read and is gone by now.
SetVerdict ApplyPlan(const FilePath& base, const SetPlan& plan, const RenameWait& wait = {});

// A folder that does not carry its fresh tag after the pass, and why.
struct FolderFailure {
  std::u16string name;      // as on disk, for display
  std::u16string new_name;  // the name it should have had ("" if never built)
  SetVerdict reason;
};

// How a pass ended; exactly one holds.
enum class PassEnding {
  kRanToEnd,        // every set listed was visited (some may have kept their names)
  kBaseRefused,     // a folder the system relies on (PassReport::refusal says
                    // which kind): nothing listed, nothing visited
  kBaseUnreadable,  // the base folder could not be listed: nothing visited
  kLibraryBusy,     // another pass or undo over the same library was running:
                    // nothing read, nothing renamed (the journaled pass)
  kRenamesRefused,  // before_renames answered kStop: the set it was asked about
                    // and the ones after it were not renamed (nor counted as
                    // visited or failed)
  kStopped,         // the user closed the window mid-pass
};

struct PassReport {
  PassEnding ending = PassEnding::kRanToEnd;
  BaseRefusal refusal = BaseRefusal::kNone;  // why, with kBaseRefused
  // Why, with kLibraryBusy or kRenamesRefused, when the journal said so (the
  // journaled pass).
  JournalError journal_error = JournalError::kNone;
  // The base folder's listing ended on an error: the pass went on with the
  // sets listed, and some may not have been visited.
  bool base_listing_incomplete = false;
  std::int32_t subfolders = 0;  // subfolders found at the start
  std::int32_t visited = 0;     // visits made to their end
  std::int32_t renamed = 0;     // folders whose name changed
  std::vector<FolderFailure> failures;
};

// How many sets a pass over `base` would visit now: its folders that are
// neither links, hidden nor kept; 0 when the base is refused or cannot be
// listed. A drive root holding Trip, $RECYCLE.BIN and System Volume
// Information → 1.
std::int32_t CountSets(const FilePath& base, const SystemFolders& facts);

// Whether the pass tried to rename sets and every one of those renames was
// refused for lack of permission (kAccessDenied), none made: the folder is
// protected as a whole, which one sentence says better than a line per set
// (EveryRenameRefusedWith, pass_refusal.h). Sets left alone before any rename (unreadable, kept) do
// not count either way. {failures: A kAccessDenied, B kSystemFolder} → true; {renamed 1, failures:
// A kAccessDenied} → false.
bool EveryRenameRefusedForPermission(const PassReport& report);

// Lists the subfolders of `base` once, then visits each exactly once, in
// the order listed: reads it with ScanSet, builds its tagged name and renames
// it. The reads run on worker threads a few sets ahead of the renames, which
// stay on the calling thread; every worker has ended when the pass returns.
// With before_renames, the renames go in batches: the sets read are held
// until kRenameBatch of them change a name (or the list ends), then
// recorded and renamed one after another (with renames_on_disk, once the
// next batch is read too); a close request between two renames renames no
// more.
// A set that could not be read whole keeps its name and is reported; so does
// one that vanished or changed between its read and its rename. Hidden and
// system folders (dot names on Linux) and links are no sets and pass
// unmentioned; a folder the system relies on is kept and reported; a base
// folder that is one of the system's own, lies below one of its trees or
// in a hidden folder is refused whole (RefusedBase). A base folder holding
// "Summer" (120 pictures, 3 videos, 1.25 GB) → "Summer [120P-3V 1.25 GB]".
PassReport RunTaggingPass(const FilePath& base, const PassHooks& hooks);

}  // namespace fenmarrow
