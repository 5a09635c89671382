// The rename journal: every rename a pass is about to make, written to the
// disk before it is made, so that it can be taken back — also after a crash.
//
// The file is UTF-8 text, one line per rename, fields split by tabs:
//   #	2026-12-12 13:20:05	tag	/home/ann/图库          (a pass begins)
//   Best of [2020]	Best of [1P-2 KB]	/home/ann/图库      (old, new, base)
// Names keep every byte: "\" "tab" "line feed" "carriage return" are written
// as \\ \t \n \r, bytes that are no UTF-8 (Linux) as \xHH, and a lone
// surrogate (Windows) as \uHHHH.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fsquery/file_path.h"

namespace fenmarrow {

// How many passes the journal keeps; older ones are dropped when a new one
// begins.
inline constexpr std::size_t kKeptJournalPasses = 100;

// A name or path as a journal field. "a\tb" → "a\\tb"; "x\xFF" → "x\\xFF";
// u"\xD800" → "\\uD800"; "专辑" → "专辑".
std::string JournalField(std::string_view bytes);
std::string JournalField(std::u16string_view units);

// The name back from a field, exactly; nullopt for a field that no name
// could have given (an unknown escape, a lone "\", bytes that are no UTF-8).
// "x\\xFF" → "x\xFF" (bytes); "\\uD800" → u"\xD800" (units).
std::optional<std::string> BytesFromJournalField(std::string_view field);
std::optional<std::u16string> UnitsFromJournalField(std::string_view field);

enum class JournalPassKind { kTag, kUndo };

struct JournalRename {
  NativeString old_name;
  NativeString new_name;
};

struct JournalPass {
  std::string time;  // as written, e.g. "2026-12-12 13:20:05"
  JournalPassKind kind = JournalPassKind::kTag;
  FilePath base;
  std::vector<JournalRename> renames;  // in the order they were made
};

// The passes in a journal's text, oldest first. Lines that do not parse (a
// line cut short by a crash, a record before any header) are passed over, and
// so is a record whose base is not its pass's.
std::vector<JournalPass> ParseJournal(std::string_view text);

// Why the journal could not be written (or read).
enum class JournalError {
  kNone,
  kNoStateFolder,     // the platform names no folder for the user's state
  kInsideLibrary,     // the journal would sit inside the folder being renamed
  kCannotMakeFolder,  // its folder could not be created
  kCannotWrite,       // the file could not be written to the disk
  kCannotRead,        // the file exists but could not be read
};

// One journal file. Not shared between threads.
class RenameJournal {
 public:
  // The journal in `file`; an empty path is a journal that can never be
  // written (kNoStateFolder).
  explicit RenameJournal(FilePath file) : file_(std::move(file)) {}

  // The journal in the user's state folder (see UserStateFolder).
  static RenameJournal ForUser();

  const FilePath& file() const { return file_; }
  JournalError error() const { return error_; }

  // Starts a pass over `base` at `time`. Its header is written together with
  // its first rename, so a pass that renames nothing leaves no trace.
  // False (kInsideLibrary) when the journal lies inside `base`: renaming a
  // folder there could move the journal itself.
  bool BeginPass(JournalPassKind kind, const FilePath& base, std::string time);

  // Writes one rename of the pass in progress to the disk, before it is made.
  // False when it could not be (error() says why): the rename must not be made.
  bool Record(NativeStringView old_name, NativeStringView new_name);

  // Every pass in the journal, oldest first; an absent journal is an empty
  // one. nullopt (kCannotRead) when it could not be read.
  std::optional<std::vector<JournalPass>> ReadPasses();

 private:
  // Drops the oldest passes so that, with the one that begins, at most
  // kKeptJournalPasses remain.
  bool MakeRoomForPass();

  FilePath file_;
  JournalError error_ = JournalError::kNone;
  std::optional<JournalPass> pending_;  // begun, header not yet written
  bool header_written_ = false;
  FilePath base_;
};

// The local time as the journal writes it: "2026-12-12 13:20:05".
std::string JournalTimeNow();

}  // namespace fenmarrow
