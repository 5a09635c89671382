// The program's one job, as a planner: it judges the library, lists its
// subfolders once, reads the sets ahead and hands out their plans in list
// order. It renames nothing: the pass (pass/) gathers the plans in batches,
// records them, renames and reports. No window here: the front-end lends
// its pump, progress and stop request.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

#include "fsquery/dir_entries.h"
#include "fsquery/library.h"
#include "fsquery/scan_set.h"
#include "safety/system_folders.h"
#include "tagging/folder_rename.h"
#include "tagging/set_plan.h"

namespace fenmarrow {

class ReadAhead;

// What a window lends a pass, and the tests' seams. Every member may be
// empty; the window's three run only on the thread that drives the pass.
struct PassHooks {
  // Progress, (sets finished, sets in all): a set is finished once it has
  // its name or is known to keep its old one. keep_alive runs right after.
  std::function<void(std::int32_t done, std::int32_t total)> on_progress;
  // The window's pump: runs after each progress call and, while the pass
  // waits for the disk, at least every 50 ms, however big the set.
  std::function<void()> keep_alive;
  // The user closed the window: the pass ends at once, leaves the sets in
  // progress as they were and starts no more renames.
  std::stop_token stop;
  // Which files count: the default rule, or the one the user's settings
  // give.
  CountingRule counting;

  // --- Seams for tests and benchmarks ---
  // A look inside each set's walk. Folders are named relative to the base
  // folder ("Summer", "Summer/sub"). Sets are read on worker threads,
  // several at once: its functions must be safe to call from any thread.
  const ScanProbe* probe = nullptr;
  // The system's folders instead of this machine's.
  const SystemFolders* system_folders = nullptr;
  // The clock and pause of the wait for a brief lock; called from the
  // renaming threads, several at once.
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<void(std::chrono::steady_clock::duration)> sleep;
  // How many sets are read at once, ahead of the renames; 0 picks.
  int read_ahead = 0;
  // How many threads list folders; 0 starts a few per core and adds more
  // while listings are slow (ReaderCountFor).
  int readers = 0;
  // How many renames run at once; 0 starts a few and adds more while
  // renames are slow (BatchRenamer).
  int renames_at_once = 0;
  // Once the pass stops, how long to wait for readers (and renames) still
  // blocked on the disk before returning without them: a share that stopped
  // answering must not hold a closing window. Those left behind end with
  // the process. Unset: wait for all. With a value, the probe's functions
  // must own what they capture.
  std::optional<std::chrono::milliseconds> stop_wait;
};

// The stop wait of a window that closes mid-pass (PassHooks::stop_wait):
// readers still in a listing (a share that dropped off, a cloud folder
// still downloading) are waited for this long, so that the whole close
// stays within about a second.
inline constexpr std::chrono::milliseconds kCloseWait{500};

// What a subfolder of the library is to a pass.
enum class FolderRole {
  kSet,         // read, tagged, reported
  kKept,        // a folder the system relies on: reported as kept, not read
  kPassedOver,  // hidden, a link, no folder: no set, not mentioned
};

struct ListedFolder {
  DirEntry entry;
  FolderRole role = FolderRole::kSet;
};

// How the pass began, before any set was read.
struct PassOpening {
  enum class Outcome {
    kReady,           // the sets are listed; batches follow
    kBaseRefused,     // a folder the system relies on (see `refusal`)
    kBaseUnreadable,  // the library could not be listed
  };
  Outcome outcome = Outcome::kReady;
  BaseRefusal refusal = BaseRefusal::kNone;
  // The listing ended on an error: the sets listed are taken, and some may
  // be missing.
  bool listing_incomplete = false;
  // Every subfolder in list order, sets and the rest: sorted by name as file
  // managers sort (NaturalCompare), not in the order the disk keeps.
  std::vector<ListedFolder> folders;
  // Every name the listing gave, files too, in list order: what the pass's
  // renames and the volume's letter-case rule are judged by, with no
  // listing of their own.
  std::vector<NativeString> names;
  std::int32_t sets = 0;
  // The folders the system relies on, in list order, as the box lists them.
  std::vector<FolderFailure> kept;
};

// The refusal the safety rules give `library` as a base folder, judged by
// its path and by its final path: either refuses it. A camera's card is
// refused whole (OnCameraCard): cameras write folders of their own at its
// root, more kinds than any list could name, and the sets there are the
// camera's, not a library's.
BaseRefusal RefusalOf(const Library& library, const SystemFolders& facts);

// What a pass over `library` would find now: refused, unreadable, or its
// subfolders, each with its role. A drive root holding Trip, $RECYCLE.BIN
// and System Volume Information → {kReady, sets 1}.
PassOpening OpenPass(const Library& library, const SystemFolders& facts);

// The limits of the volume that holds `library`, from the listing that
// gave `listed`: those of its path and, where it is reached through a link,
// the stricter with those of its final path, which is where names end up
// (a folder link on a local disk to a share takes a share's limits).
// (Windows, C:\link → \\nas\share\lib) → {255, 255, true}.
NameLimits LibraryNameLimits(const Library& library, std::span<const NativeString> listed);

// The wait for a brief lock that the renames of one pass share: the hooks'
// clock, the volume's limits, and one count of sets in a row that stayed in
// use for the whole wait (so three such sets end the waiting for the rest).
// (hooks with a test clock, limits {255, 255, false}) → a wait on that clock
// whose count starts at 0.
RenameWait PassRenameWait(const PassHooks& hooks, const NameLimits& limits);

// How many sets a pass over `library` would visit now (OpenPass's count; 0
// when it is refused or cannot be listed).
std::int32_t CountSets(const Library& library, const SystemFolders& facts);

class TaggingPass {
 public:
  // Opens the pass (OpenPass); reading begins at once, sets_in_flight sets
  // ahead.
  TaggingPass(const Library& library, const PassHooks& hooks);
  // Stops the readers and waits for them as hooks.stop_wait allows.
  ~TaggingPass();
  TaggingPass(const TaggingPass&) = delete;
  TaggingPass& operator=(const TaggingPass&) = delete;

  const Library& library() const { return library_; }
  const PassOpening& opening() const { return opening_; }

  // The next set in list order, read and planned; nullopt once every set
  // was handed out (opening().sets of them), or when the stop came first
  // (the sets being read are then left as they are).
  // (Summer, Trip) → Summer's plan, Trip's plan, nullopt.
  std::optional<SetPlan> NextSet();

  // Reads the sets ahead a few at a time from now on, unless NextSet waits
  // for one: called once renames begin, so that the reading of the sets a
  // batch frees goes on while the renames wait, and does not crowd them
  // (SetReader::ReadGently).
  void ReadGently();

 private:
  bool Stopped() const { return hooks_.stop.stop_requested(); }

  const Library& library_;
  const PassHooks& hooks_;
  PassOpening opening_;
  std::vector<DirEntry> sets_;  // the sets of opening_.folders, in order
  std::unique_ptr<ReadAhead> reading_;
  std::size_t handed_out_ = 0;
};

}  // namespace fenmarrow
