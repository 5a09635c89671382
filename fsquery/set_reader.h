// Reads many sets at once, with folders, not sets, as the unit of work:
// every folder of every set being read waits in one queue, and whichever
// reader is free lists the next one, so that the 150 folders of one big set
// are listed side by side rather than one after another. A set's scan is
// complete when its last folder has been read, and scans are handed over
// strictly in list order, on the thread that asks. Only a bounded number of
// sets is read at a time: memory grows with them, not with the folders.
//
// How far ahead it reads depends on what its listings wait for. While they
// wait (a share, a cold disk), at most kSetsReadAtOnce sets are begun at a
// time, and after ReadGently only a few while nobody waits for a scan:
// their requests would crowd a rename's on the one connection. Once each of
// the last `readers.window` listings brought its first entry in under
// `readers.slow` (a warm disk), sets begin as far ahead as `sets_in_flight`
// allows, so that the readers keep the cores busy through the taker's
// pauses. A reader starts held back, until its listings have shown that.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "fsquery/file_path.h"
#include "fsquery/scan_set.h"
#include "fsquery/worker_pool.h"

namespace fenmarrow {

// How many readers list folders at once. A listing of a warm local disk is
// work for a core; one of a share or a cold disk is mostly waiting, and many
// side by side hide it. So the readers start at `initial` and grow, up to
// `most`, while listings take `slow` or longer to bring their first entry.
// The count for a machine with `cores` cores (0 when unknown), or `fixed`
// readers when it is above 0. (2 cores) → {4, 16, 500 µs}; (0, fixed 6) →
// {6, 6, ...}.
PoolSize ReaderCountFor(unsigned cores, int fixed = 0);

struct SetReaderOptions {
  PoolSize readers = ReaderCountFor(0);
  // Sets read ahead: begun and not yet handed over. At least 1. Enough
  // for the readers to go on while the thread taking the scans is held up:
  // a pass's journal flush takes 0.3 ms on a local disk, but now and then 4
  // to 15 ms, and two warm cores read 64 sets in about 14 ms (with 64 here,
  // the readers stood idle through such a flush). A set read and not yet
  // taken holds only its scan.
  int sets_in_flight = 256;
  int max_depth = kMaxScanDepth;
  // Which files count; copied, for readers a close leaves behind.
  CountingRule counting;
  // Copied. Folders are named from the base folder ("Summer", "Summer/sub"),
  // and its functions are called from several readers at once.
  const ScanProbe* probe = nullptr;
  // The window's pump, while the reader waits for its readers to end.
  std::function<void()> keep_alive;
  // The user's stop request (a close): reading ends at once when it comes.
  std::stop_token stop;
  // How long, once stopped, to wait for readers still in a listing; those
  // left then (blocked on a share that stopped answering) end with the
  // process, touching nothing but what they own. Unset: wait for all. With a
  // value, the probe's functions must own what they capture.
  std::optional<std::chrono::milliseconds> stop_wait;
};

// Sets begun and not yet read whole, at most, while listings wait (see
// SetReader).
inline constexpr std::size_t kSetsReadAtOnce = 64;

// Sets read at once by a reader that reads gently (SetReader::ReadGently).
inline constexpr std::size_t kSetsReadGently = 2;

class SetReader {
 public:
  // The sets `names` of `base`. Nothing starts before Start or the first
  // call to Next.
  SetReader(const FilePath& base, std::vector<NativeString> names, SetReaderOptions options);
  // Close().
  ~SetReader();
  SetReader(const SetReader&) = delete;
  SetReader& operator=(const SetReader&) = delete;

  // Begins reading, as many sets as may begin now, without waiting for
  // any: for a taker that has other work before its first Next (a pass
  // learning the volume's name rules, a round trip or three on a share).
  // Once started, or once stopped, it does nothing.
  void Start();

  // The scan of the next set in list order: (3 sets) → scans of 0, 1, 2,
  // then nullopt. While it is not ready, keep_waiting runs on this thread at
  // least every `interval`; when it answers false, the reading stops and Next
  // returns nullopt, as it does once stopped.
  std::optional<SetScan> Next(const std::function<bool()>& keep_waiting,
                              std::chrono::steady_clock::duration interval);

  // From now on, while listings wait, begins a set only while fewer than
  // kSetsReadGently are being read, unless Next is waiting for one: for a
  // reader that is ahead of the one taking its sets. A pass that renames
  // calls it, so that the sets its next batch frees are read a few at a time
  // while the renames wait on the share, not all at once between two
  // batches, where their many small requests would hold back the renames'
  // few. While Next waits, up to kSetsReadAtOnce are begun at once.
  // (listings waiting, 64 sets ahead, 32 taken, none waited for) → 2 begin
  // now, one more as each of them ends.
  void ReadGently();

  // Ends the reading under way and starts no more.
  void Stop();

  // Stops, cancels the I/O readers are blocked in where the platform can,
  // and waits for them, pumping, as long as `stop_wait` allows. True when
  // every reader has ended; false when some were left in a blocked listing.
  bool Close();

  struct State;

 private:
  std::shared_ptr<State> state_;
  // Declared after the state: it goes first, with its workers, whose jobs
  // hold the state.
  WorkerPool pool_;
  std::optional<std::stop_callback<std::function<void()>>> on_stop_;
  std::function<void()> keep_alive_;
  std::optional<std::chrono::milliseconds> stop_wait_;
};

}  // namespace fenmarrow
