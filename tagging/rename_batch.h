// The renames of one batch, side by side where the system takes them so: on
// a Windows client of a share each rename waits for round trips, and many
// in flight hide them, as many readers hide the listings'. Linux takes the
// renames in one folder one at a time (kRenamesInAFolderGoOneAtATime).
// The results come back in list order, as if the batch had gone one by one.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

#include "fsquery/file_path.h"
#include "fsquery/worker_pool.h"
#include "tagging/folder_rename.h"

namespace fenmarrow {

// One rename of a batch: the folder `from` of the base folder gets `to`,
// a name the pass made or, for undo, the one the folder held before.
struct RenameOrder {
  NativeString from;
  NativeString to;
  NameOrigin origin = NameOrigin::kMade;
  // What the listing the pass or undo made of the base folder said: the
  // rename then looks no more than it must. nullopt: it looks for itself.
  std::optional<SeenInListing> seen;
};

// The most renames in flight at once: as many as the most readers, so that
// a pass keeps as many requests before a share while it renames as while it
// reads. Over a Linux mount, 1 to 32 at once take the same time
// (bench/results.md, rename-cap): the kernel holds the folder for each
// rename in it, so only a Windows client on a real NAS could show a cap
// that gains more, and every rename in flight holds a thread.
inline constexpr int kMostRenamesAtOnce = 16;

// What renames a batch's orders: BatchRenamer on the disk, or
// CheckingRenamer (rename_check.h), which only decides, for a dry run.
class Renamer {
 public:
  using Finished = std::function<void(std::size_t index, RenameResult result)>;

  virtual ~Renamer() = default;

  // Gives every order its new name and returns each result in the orders'
  // order: nullopt for one not made because `stop` came first. The calling
  // thread runs `pump` at least every kPumpInterval meanwhile, and
  // `finished(i, result)` for each order as it finishes.
  virtual std::vector<std::optional<RenameResult>> Run(
      std::span<const RenameOrder> orders, const std::stop_token& stop,
      const std::function<void()>& pump, const Finished& finished,
      std::optional<std::chrono::milliseconds> stop_wait) = 0;
};

class BatchRenamer : public Renamer {
 public:
  // Renames in `base`, each as RenameFolderWaiting does with `wait` (its
  // keep_going is not used: a rename of a batch ends its wait at a stop).
  // `at_once` renames side by side, or, when 0, one at a time on Linux and
  // on Windows a few per core, growing to kMostRenamesAtOnce while renames
  // are slow (a share). With 1, each rename runs on the calling thread, one
  // after another in list order, a stop seen before each one.
  BatchRenamer(const FilePath& base, RenameWait wait, int at_once = 0);
  // Waits for the renames in flight, as `stop_wait` of Run allowed.
  ~BatchRenamer();
  BatchRenamer(const BatchRenamer&) = delete;
  BatchRenamer& operator=(const BatchRenamer&) = delete;

  // Gives every order its new name, several at once, and returns each
  // result in the orders' order: nullopt for one never started because
  // `stop` came first (those started go to their end), or left in flight
  // past `stop_wait` after a stop (a share that stopped answering; it may
  // still happen). A rename that answered an error is looked at again: a
  // share may make it and lose the answer, and then it is kRenamed. Orders
  // whose names meet (one's new name is another's old or new name, letter
  // case folded on every volume, CaseBlindNameKey) go one after another in
  // list order, so that the batch ends as if it went one by one.
  // The calling thread runs `pump` at least every kPumpInterval meanwhile,
  // and `finished(i, result)` for each order as it finishes, in the order
  // they finish, soon after.
  // ({A → A [1P-1 B], B → B [2P-2 B]}) → {kRenamed, kRenamed}.
  std::vector<std::optional<RenameResult>> Run(
      std::span<const RenameOrder> orders, const std::stop_token& stop,
      const std::function<void()>& pump, const Finished& finished,
      std::optional<std::chrono::milliseconds> stop_wait = std::nullopt) override;

  struct State;

 private:
  std::vector<std::optional<RenameResult>> RunOneByOne(std::span<const RenameOrder> orders,
                                                       const std::stop_token& stop,
                                                       const std::function<void()>& pump,
                                                       const Finished& finished);

  std::shared_ptr<State> state_;
  std::unique_ptr<WorkerPool> pool_;
  const bool one_by_one_;     // at_once 1: no pool, each rename on the caller's thread
  bool left_behind_ = false;  // a stop left renames in flight
};

}  // namespace fenmarrow
