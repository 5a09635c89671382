#include "journal/rename_journal.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "fsquery/thread_group.h"
#include "journal/state_file.h"

namespace fenmarrow {
// A flush running on a thread of its own while the pass reads on.
RenameJournal::RenameJournal(FilePath file) : file_(std::move(file)) {}
RenameJournal::~RenameJournal() { EndPass(false); }

RenameJournal RenameJournal::ForUser() {
  const std::optional<FilePath> folder = UserStateFolder();
  if (!folder) return RenameJournal(FilePath());
  return RenameJournal(folder->Append(FILE_PATH_LITERAL("journal.txt")));
}

namespace {

// The lines that may be headers (each begins with "#") among the first
// `bytes` of the journal, as the last pass counted them. The journal only
// grows between two trimmings, so the next pass counts from there on, not
// the tens of megabytes a hundred passes over thousands of sets make.
struct HeaderCount {
  std::uint64_t bytes = 0;
  std::size_t headers = 0;
};

// "4096 7\n" → {4096, 7}; anything else, a note cut short by a crash
// included → {0, 0}: count from the start. A note a crash left wrong can
// only put the trimming off: the trimming counts the whole text again.
HeaderCount ReadHeaderCount(const FilePath& note) {
  const FileBytes read = ReadFileBytes(note);
  if (read.status != FileBytes::Status::kOk) return {};
  const char* at = read.bytes.data();
  const char* const end = at + read.bytes.size();
  HeaderCount count;
  auto [after_bytes, bytes_error] = std::from_chars(at, end, count.bytes);
  if (bytes_error != std::errc() || after_bytes == end || *after_bytes != ' ') return {};
  auto [after_headers, headers_error] = std::from_chars(after_bytes + 1, end, count.headers);
  if (headers_error != std::errc() || after_headers + 1 != end || *after_headers != '\n') return {};
  return count;
}

std::string HeaderCountText(const HeaderCount& count) {
  return std::to_string(count.bytes) + " " + std::to_string(count.headers) + "\n";
}

// Counts on from `from`, a piece at a time. The last byte `from` counted is
// read again: it tells whether the next one begins a line, and a file now
// shorter than that (trimmed by another program, or by hand) is counted
// from its start. nullopt when the file cannot be read.
std::optional<HeaderCount> CountHeaders(const FilePath& file, HeaderCount from) {
  for (;;) {
    HeaderCount count = from;
    bool at_line_start = true;
    bool seen_last = from.bytes == 0;
    const FileBytes::Status status = ReadFileInPieces(
        file,
        [&](std::string_view piece) {
          if (!seen_last) {
            seen_last = true;
            at_line_start = piece.front() == '\n';
            piece.remove_prefix(1);
          }
          if (piece.empty()) return;
          count.bytes += piece.size();
          if (at_line_start && piece.front() == '#') ++count.headers;
          for (std::size_t at = piece.find('\n'); at != piece.npos && at + 1 < piece.size();
               at = piece.find('\n', at + 1)) {
            if (piece[at + 1] == '#') ++count.headers;
          }
          at_line_start = piece.back() == '\n';
        },
        from.bytes > 0 ? from.bytes - 1 : 0);
    if (status == FileBytes::Status::kMissing) return HeaderCount{};
    if (status != FileBytes::Status::kOk) return std::nullopt;
    if (seen_last) return count;
    from = HeaderCount{};
  }
}

}  // namespace

FilePath RenameJournal::folder() const { return file_.DirName(); }

JournalError RenameJournal::BeginPass(JournalPassKind kind, const Library& library,
                                      std::string time) {
  EndPass(false);
  if (file_.empty()) return JournalError::kNoStateFolder;
  if (library.Holds(file_)) return JournalError::kInsideLibrary;
  if (!MakeFolders(folder())) return JournalError::kCannotMakeFolder;
  switch (library_.Take(folder(), library)) {
    case LibraryLock::Result::kTaken:
      break;
    case LibraryLock::Result::kBusy:
      return JournalError::kLibraryBusy;
    case LibraryLock::Result::kFailed:
      return JournalError::kCannotLock;
  }
  JournalPass pass;
  pass.id = NewPassId();
  pass.time = std::move(time);
  pass.kind = kind;
  pass.base = library.path();
  pass.final_path = library.final_path();
  pass.identity = library.identity();
  pass_id_ = pass.id;
  pending_ = std::move(pass);
  return JournalError::kNone;
}

void RenameJournal::SetUndoes(std::string pass_id) {
  if (pending_ && !header_written_) pending_->undoes = std::move(pass_id);
}

JournalError RenameJournal::OpenForPass() {
  if (!MakeFolders(folder())) return JournalError::kCannotMakeFolder;
  // Every program holds the journal's lock shared while it has the journal
  // open. Old passes are trimmed only by one that could take it exclusive:
  // the trimming replaces the file, and a program still appending to the
  // old one would lose its lines.
  const FilePath lock = folder().Append(FILE_PATH_LITERAL("journal.lock"));
  {
    FileLock trim;
    if (trim.TryLock(lock, FileLock::Mode::kExclusive) == FileLock::Result::kLocked) {
      MakeRoomForPass();
    }
  }
  // Another program may be trimming (a moment): wait for it, up to 5 s.
  for (int attempt = 0;; ++attempt) {
    const FileLock::Result result = writers_.TryLock(lock, FileLock::Mode::kShared);
    if (result == FileLock::Result::kLocked) break;
    if (result == FileLock::Result::kFailed || attempt == 500) return JournalError::kCannotLock;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!out_.Open(file_)) {
    writers_.Unlock();
    return JournalError::kCannotWrite;
  }
  return JournalError::kNone;
}

void RenameJournal::MakeRoomForPass() {
  const std::size_t enough = kKeptJournalPasses + kTrimmedPassesAtOnce - 1;
  const FilePath note = folder().Append(FILE_PATH_LITERAL("journal.count"));
  const std::optional<HeaderCount> counted = CountHeaders(file_, ReadHeaderCount(note));
  if (!counted) return;
  if (counted->headers < enough) {
    WriteFileQuickly(note, HeaderCountText(*counted));
    return;
  }
  // The file is about to change under the count: a crash from here on
  // leaves no note, and the next pass counts the whole file.
  WriteFileQuickly(note, "");
  const FileBytes current = ReadFileBytes(file_);
  if (current.status != FileBytes::Status::kOk) return;
  const std::string_view text = current.bytes;
  const std::vector<std::size_t> starts = JournalPassStarts(text);
  if (starts.size() < enough) return;
  const std::size_t keep_from = starts[starts.size() - (kKeptJournalPasses - 1)];
  // Housekeeping only: when the file cannot be replaced (a reader holds it
  // on Windows), it stays as it is and grows a little.
  if (ReplaceDurably(file_, text.substr(keep_from))) ++flushes_;
}

JournalError RenameJournal::Write(const std::string& lines, bool flush) {
  // Programs take turns for the moment of a write. O_APPEND and
  // FILE_APPEND_DATA put each write whole at the end on a local disk, but
  // not on every file system (NFS; Wine, which finds the end first and
  // writes there after), where two writes at once could overwrite each
  // other. The wait is for another's write, never for its pass.
  FileLock turn;
  const FilePath turns = folder().Append(FILE_PATH_LITERAL("journal.write.lock"));
  for (int attempt = 0;; ++attempt) {
    const FileLock::Result result = turn.TryLock(turns, FileLock::Mode::kExclusive);
    if (result == FileLock::Result::kLocked) break;
    if (result == FileLock::Result::kFailed || attempt == 5000) return JournalError::kCannotLock;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // A line another program cut short (it crashed mid-write) must not take
  // ours in: start on a fresh line. Every whole write ends with a line feed,
  // so only a cut one leaves the file mid-line.
  const std::optional<bool> mid_line = out_.EndsMidLine();
  const bool written = mid_line && out_.Append(*mid_line ? "\n" + lines : lines);
  turn.Unlock();
  // The flush writes out everything the file holds, another's lines too;
  // the others need not wait for it.
  if (!written || (flush && !out_.Flush())) return JournalError::kCannotWrite;
  if (flush) ++flushes_;
  return JournalError::kNone;
}

JournalError RenameJournal::RecordIntents(std::span<const JournalRename> renames,
                                          const std::function<void()>& pump) {
  // No pass begun (or its beginning failed): nothing may be recorded.
  if (!pending_) return JournalError::kCannotWrite;
  if (renames.empty()) return JournalError::kNone;
  std::string lines;
  if (!header_written_) {
    if (!out_.is_open()) {
      if (const JournalError opened = OpenForPass(); opened != JournalError::kNone) return opened;
    }
    lines = HeaderLine(*pending_);
  }
  for (const JournalRename& rename : renames) lines += RenameLine(pass_id_, rename, true);
  if (const JournalError written = Write(lines, false); written != JournalError::kNone) {
    return written;
  }
  header_written_ = true;
  // The flush on a thread of its own, so that this one keeps the window
  // alive while the disk takes its time.
  DoneSignal done;
  bool flushed = false;  // read once `done` is set
  ThreadGroup flushing;
  flushing.Start([&done, &flushed, out = &out_] {
    flushed = out->Flush();
    done.Set();
  });
  done.WaitPumping(std::chrono::steady_clock::time_point::max(), pump, kPumpInterval);
  flushing.Join();
  if (!flushed) return JournalError::kCannotWrite;
  ++flushes_;
  return JournalError::kNone;
}

JournalError RenameJournal::RecordOutcome(NativeStringView old_name, NativeStringView new_name,
                                          bool renamed) {
  if (!header_written_ || !out_.is_open()) return JournalError::kCannotWrite;
  const JournalRename rename{NativeString(old_name), NativeString(new_name),
                             renamed ? JournalOutcome::kRenamed : JournalOutcome::kKept};
  return Write(RenameLine(pass_id_, rename, false), false);
}

void RenameJournal::EndPass(bool ran_to_end) {
  if (ran_to_end && header_written_ && out_.is_open()) Write(EndLine(pass_id_), false);
  out_.Close();
  writers_.Unlock();
  library_.Release();
  pending_.reset();
  header_written_ = false;
}

JournalError RenameJournal::ReadPasses(std::vector<JournalPass>& passes) {
  passes.clear();
  if (file_.empty()) return JournalError::kNoStateFolder;
  const FileBytes bytes = ReadFileBytes(file_);
  if (bytes.status == FileBytes::Status::kMissing) return JournalError::kNone;
  if (bytes.status != FileBytes::Status::kOk) return JournalError::kCannotRead;
  passes = ParseJournal(bytes.bytes);
  return JournalError::kNone;
}

std::string JournalTimeNow() { return LocalTimeText(); }

}  // namespace fenmarrow
