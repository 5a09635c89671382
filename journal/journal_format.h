// The rename journal's text: what its lines say and how they are read back.
// RenameJournal (rename_journal.h) writes them.
//
// The file is UTF-8 text, one line per record, fields split by tabs. Each
// line names its pass and ends with a checksum of itself:
//   #tag	/home/ann/图库	2026-12-12 13:20:05	@9F2C4E1A03B7D856	~3A1F0C22
//   >	Best of [2020]	Best of [1P-2 KB]	@9F2C4E1A03B7D856	~C0FFEE12   (about to)
//   =	Best of [2020]	Best of [1P-2 KB]	@9F2C4E1A03B7D856	~0A1B2C3D   (renamed)
//   -	Taken	Taken [1P-1 KB]	@9F2C4E1A03B7D856	~5E6F7A8B            (not renamed)
//   .	@9F2C4E1A03B7D856	~1234ABCD                                 (the pass ended)
// Right after a header, where the system says the folder is and what it
// calls it (its final path, its volume and file id), by which the pass is
// found under any spelling:
//   *	/home/ann/图库	0000000000000803:000…01A2B	@9F2C4E1A03B7D856	~…
// An undo's header names the pass it takes back:
//   #undo	/home/ann/图库	2026-12-12 13:25:00	9F2C4E1A03B7D856	@0B1C2D3E4F5A6B7C
//   ~…
// A line whose checksum does not match (cut short by a crash, padded with
// zeros, overwritten) is passed over; the lines after it still count.
// Journals written by earlier versions of the program are still on users'
// disks; their lines, a header "#	time	tag|undo	base" and lines
// "old	new	base" under it, are read too.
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
#include "fsquery/library.h"

namespace fenmarrow {

// A name or path as a journal field. "a\tb" → "a\\tb"; "x\xFF" → "x\\xFF";
// u"\xD800" → "\\uD800"; "专辑" → "专辑".
std::string JournalField(std::string_view bytes);
std::string JournalField(std::u16string_view units);

// The name back from a field, exactly; nullopt for a field that no name
// could have given (an unknown escape, a lone "\", bytes that are no UTF-8,
// a zero byte). "x\\xFF" → "x\xFF" (bytes); "\\uD800" → u"\xD800" (units).
std::optional<std::string> BytesFromJournalField(std::string_view field);
std::optional<std::u16string> UnitsFromJournalField(std::string_view field);

enum class JournalPassKind { kTag, kUndo };

// What became of a rename the journal holds.
enum class JournalOutcome {
  kUnknown,  // only the intent is on record (an older journal, or a mark a
             // crash lost, or a pass stopped before it got there)
  kRenamed,
  kKept,  // tried, and the folder kept its name
};

struct JournalRename {
  NativeString old_name;
  NativeString new_name;
  JournalOutcome outcome = JournalOutcome::kUnknown;
};

struct JournalPass {
  std::string id;      // "9F2C4E1A03B7D856"; "" for a pass of an older journal
  std::string undoes;  // an undo's: the id of the pass it takes back
  std::string time;    // as written, e.g. "2026-12-12 13:20:05"
  JournalPassKind kind = JournalPassKind::kTag;
  FilePath base;
  // The library as it was resolved for the pass; empty and unknown in a
  // journal of an earlier version.
  FilePath final_path;
  FolderIdentity identity;
  std::vector<JournalRename> renames;  // in the order they were to be made
  bool ended = false;                  // the pass ran to its end
};

// The passes in a journal's text, in the order they began. A line is
// attributed to a pass only by the pass's id and a matching checksum (or,
// in an older journal, by following its header and naming its base); any
// other line is passed over.
std::vector<JournalPass> ParseJournal(std::string_view text);

// Where each of those passes begins in `text`: the offset of its header
// line. "#tag…\n>…\n#undo…\n" → {0, <offset of "#undo">}.
std::vector<std::size_t> JournalPassStarts(std::string_view text);

// The lines the journal writes, each ended by "\n".
// HeaderLine({id "9f…", kind kTag, base "/lib", time "t"}) →
// "#tag\t/lib\tt\t@9f…\t~<crc>\n", and a folder line after it when the
// pass has a final path.
std::string HeaderLine(const JournalPass& pass);
std::string RenameLine(std::string_view pass_id, const JournalRename& rename,
                       bool intent);  // intent: ">"; else the outcome's mark
std::string EndLine(std::string_view pass_id);

// A fresh pass id: 64 random bits as 16 hex digits. → "9F2C4E1A03B7D856".
std::string NewPassId();

// A folder's identity as the journal records it: 16 hex digits, ":", 32 hex
// digits; "" when not known. {volume 0x803, file 0x…1A2B} →
// "0000000000000803:0000…1A2B".
std::string IdentityText(const FolderIdentity& identity);
// Back from IdentityText; an unknown identity for "" or anything else.
FolderIdentity IdentityFromText(std::string_view text);

}  // namespace fenmarrow
