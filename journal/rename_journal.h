// The rename journal: every rename a pass is about to make, written to the
// disk before it is made, and a mark once it is made, so that it can be
// taken back — also after a crash, and while other programs write the same
// journal. Its lines are described in journal_format.h.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fsquery/file_path.h"
#include "fsquery/library.h"
#include "journal/journal_error.h"
#include "journal/journal_format.h"
#include "journal/pass_lock.h"
#include "journal/state_file.h"

namespace fenmarrow {

// How many passes the journal keeps at least. Older ones are dropped when a
// new one begins and kTrimmedPassesAtOnce more have come, so that the file
// is rewritten once in that many passes, not at every one (and later, while
// another program is writing the journal).
inline constexpr std::size_t kKeptJournalPasses = 100;
inline constexpr std::size_t kTrimmedPassesAtOnce = 10;

// One journal file, written by one pass at a time. Not shared between
// threads; other programs may write the same file at once.
class RenameJournal {
 public:
  ~RenameJournal();
  RenameJournal(const RenameJournal&) = delete;
  RenameJournal& operator=(const RenameJournal&) = delete;
  // The journal in `file`; an empty path is a journal that can never be
  // written (kNoStateFolder).
  explicit RenameJournal(FilePath file);

  // The journal in the user's state folder (see UserStateFolder).
  static RenameJournal ForUser();

  const FilePath& file() const { return file_; }
  // The folder the journal (and the libraries' locks) live in.
  FilePath folder() const;
  // Times this journal waited for its writes to reach the disk.
  // Read from any thread.
  std::int64_t flushes() const { return flushes_.load(); }

  // Starts a pass over `library` at `time`, with a fresh id, and takes the
  // library's lock (LibraryLock) until EndPass. Its header is written
  // together with its first renames, so a pass that renames nothing leaves
  // no trace in the journal. kNone, or why not: kLibraryBusy while another
  // pass or undo over the library runs; kInsideLibrary when the journal lies
  // inside the library (renaming a folder there could move the journal
  // itself); kNoStateFolder, kCannotMakeFolder, kCannotLock.
  JournalError BeginPass(JournalPassKind kind, const Library& library, std::string time);
  // An undo names the pass it takes back, before its first record.
  void SetUndoes(std::string pass_id);
  const std::string& pass_id() const { return pass_id_; }

  // Writes the intents of the renames about to be made, in one write, and
  // waits until they are on the disk, running `pump` meanwhile (the flush
  // goes on another thread, so that the window stays alive however slow
  // the disk). kNone, or why they could not be (kCannotWrite, kCannotLock,
  // ...): then none of them may be made.
  // ({A → A [1P-1 B]}) → kNone, the file holding the pass's header and
  // "> A …", flushed.
  JournalError RecordIntents(std::span<const JournalRename> renames,
                             const std::function<void()>& pump = {});
  // Marks a rename recorded before as made or not. Not waited for: a mark
  // lost in a crash leaves undo to judge by the folders, as for an older
  // journal.
  JournalError RecordOutcome(NativeStringView old_name, NativeStringView new_name, bool renamed);
  // Ends the pass: an "ended" line when it ran to its end and wrote
  // anything, then the file and the locks are let go.
  void EndPass(bool ran_to_end);

  // Every pass in the journal, oldest first, into `passes`; an absent
  // journal is an empty one. kNone, or kCannotRead, kNoStateFolder.
  JournalError ReadPasses(std::vector<JournalPass>& passes);

 private:
  // Opens the file for the pass: its folder made, the journal's shared lock
  // taken (after trimming old passes when no one else writes).
  JournalError OpenForPass();
  // Once kKeptJournalPasses + kTrimmedPassesAtOnce passes are there, drops
  // the oldest so that, with the one that begins, kKeptJournalPasses
  // remain. Only while no other program has the journal open; a failure
  // leaves the journal as it was.
  void MakeRoomForPass();
  // Appends `lines`, on a fresh line, in one write; flushed when asked.
  JournalError Write(const std::string& lines, bool flush);

  FilePath file_;
  std::optional<JournalPass> pending_;  // begun, header not yet written
  bool header_written_ = false;
  std::string pass_id_;
  std::atomic<std::int64_t> flushes_{0};
  LibraryLock library_;  // from BeginPass to EndPass
  FileLock writers_;     // shared while this journal is open for a pass
  AppendFile out_;
};

// The local time as the journal writes it: "2026-12-12 13:20:05".
std::string JournalTimeNow();

}  // namespace fenmarrow
