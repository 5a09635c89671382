// The journal's format and file: every name comes back exactly, damaged
// lines are passed over, records stay with their pass, and the file keeps
// the last passes without losing another program's lines.
#include "journal/rename_journal.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "journal/journal_format.h"
#include "test_support/journal_library.h"

namespace fenmarrow {
namespace {

// The intent of one rename, from → to.
std::vector<JournalRename> OneIntent(const std::string& from, const std::string& to) {
  return {{test::NameOf(from), test::NameOf(to)}};
}

namespace fs = std::filesystem;
using test::JournalLibrary;
using test::MadePass;
using test::MadeRename;

TEST(JournalField, NamesComeBackExactly) {
  static const struct {
    const char* bytes;
    const char* field;
  } kByteCases[] = {
      {"Summer", "Summer"},
      {"Best of [2020]", "Best of [2020]"},
      {"专辑 [1P-2 KB]", "专辑 [1P-2 KB]"},
      {"a\tb\nc\rd\\e", "a\\tb\\nc\\rd\\\\e"},
      {"\\x41", "\\\\x41"},                      // a name that looks like an escape
      {"bad\xFF\xFEname", "bad\\xFF\\xFEname"},  // no UTF-8
      {"cut\xE4\xB8", "cut\\xE4\\xB8"},          // a sequence cut short
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},       // an encoded surrogate
      {"𝄞 ☃ Jörg", "𝄞 ☃ Jörg"},
  };
  for (const auto& c : kByteCases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(JournalField(std::string_view(c.bytes)), c.field);
    EXPECT_EQ(BytesFromJournalField(c.field), std::string(c.bytes));
  }

  static const struct {
    std::u16string units;
    const char* field;
  } kUnitCases[] = {
      {u"专辑\t[2020]", "专辑\\t[2020]"},
      {u"x\xD800y", "x\\uD800y"},  // a lone high surrogate
      {u"\xDC01", "\\uDC01"},      // a lone low surrogate
      {u"\xDBFF", "\\uDBFF"},      // a high surrogate at the end
      {u"𝄞\\", "𝄞\\\\"},
  };
  for (const auto& c : kUnitCases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(JournalField(std::u16string_view(c.units)), c.field);
    EXPECT_EQ(UnitsFromJournalField(c.field), c.units);
  }
}

TEST(JournalField, FieldsNoNameGivesAreRefused) {
  static const char* const kBad[] = {"end\\", "\\q", "\\x4", "\\xZZ", "\\u12", "raw\xFF"};
  for (const char* field : kBad) {
    SCOPED_TRACE(field);
    EXPECT_FALSE(BytesFromJournalField(field).has_value());
    EXPECT_FALSE(UnitsFromJournalField(field).has_value());
  }
  // A raw unit has no place on a byte platform, a raw byte none on a UTF-16 one.
  EXPECT_FALSE(BytesFromJournalField("\\uD800").has_value());
  EXPECT_FALSE(UnitsFromJournalField("\\xFF").has_value());
}

// The folder line's identity: written in full, read back exactly, and
// anything that is not one reads as unknown, never as a wrong folder.
TEST(JournalField, FolderIdentityComesBackExactly) {
  FolderIdentity known;
  known.known = true;
  known.volume = 0x803;
  for (std::size_t i = 0; i < known.file.size(); ++i) {
    known.file[i] = static_cast<std::uint8_t>(0xF0 + i);
  }
  const std::string text = IdentityText(known);
  EXPECT_EQ(text, "0000000000000803:F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF");
  EXPECT_EQ(IdentityFromText(text), known);
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(IdentityFromText(lower), known);
  EXPECT_EQ(IdentityText(FolderIdentity{}), "");
  static const char* const kNotOne[] = {
      "",
      "0000000000000803",                                   // no file id
      "0000000000000803-F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF",  // no colon
      "0000000000000803:F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEF",   // a digit short
      "000000000000080G:F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF",  // no hex digit
      "0000000000000803:F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFZ",
  };
  for (const char* other : kNotOne) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(IdentityFromText(other).known);
  }
}

TEST(JournalParse, KeepsWholePassesAndPassesOverDamagedLines) {
  const std::string base = JournalField(FilePath::kSeparator == '/' ? std::string_view("/lib")
                                                                    : std::string_view("C:\\lib"));
  const std::string text = "A\tA [1P-1 B]\t" + base +
                           "\n"  // before any header
                           "#\t2026-01-01 10:00:00\ttag\t" +
                           base +
                           "\n"
                           "B\tB [1P-1 B]\t" +
                           base +
                           "\n"
                           "C\tC [1P-1 B]\t/elsewhere\n"  // not this pass's base
                           "D\tD [1P-1 B]\n"              // cut short
                           "E\\q\tE [1P-1 B]\t" +
                           base +
                           "\n"  // not a name
                           "#\t2026-01-01 10:00:01\tredo\t" +
                           base +
                           "\n"  // unknown kind
                           "F\tF [1P-1 B]\t" +
                           base +
                           "\n"  // belongs to that unknown pass
                           "#\t2026-01-01 10:00:02\tundo\t" +
                           base +
                           "\r\n"
                           "G [1P-1 B]\tG\t" +
                           base +
                           "\r\n"
                           "H [1P-1 B]\tH\t" +
                           base;  // the last line without its end
  const std::vector<JournalPass> passes = ParseJournal(text);
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_EQ(passes[0].kind, JournalPassKind::kTag);
  EXPECT_EQ(passes[0].time, "2026-01-01 10:00:00");
  ASSERT_EQ(passes[0].renames.size(), 1u);
  EXPECT_EQ(passes[0].renames[0].old_name, test::NameOf("B"));
  EXPECT_EQ(passes[1].kind, JournalPassKind::kUndo);
  ASSERT_EQ(passes[1].renames.size(), 2u);
  EXPECT_EQ(passes[1].renames[1].new_name, test::NameOf("H"));
}

// Two passes written at once by two programs, with whatever else can land
// between their lines: each record stays with the pass whose id it names,
// and no damaged line is taken for a record.
TEST(JournalParse, RecordsStayWithTheirPassWhateverLandsBetween) {
  const std::string root = FilePath::kSeparator == '/' ? "/lib" : "C:\\lib";
  const JournalPass p = MadePass("00000000000000a1", JournalPassKind::kTag, root + "p");
  const JournalPass q = MadePass("00000000000000b2", JournalPassKind::kTag, root + "q");
  const std::string q_intent = RenameLine(q.id, MadeRename("Q2", "Q2 [1P-1 B]"), true);
  const std::string q_done =
      RenameLine(q.id, MadeRename("Q2", "Q2 [1P-1 B]", JournalOutcome::kRenamed), false);
  // P7's line with P1's checksum: a name changed after the line was sealed.
  const std::string p7 = RenameLine(p.id, MadeRename("P7", "P7 [1P-1 B]"), true);
  const std::string p1 = RenameLine(p.id, MadeRename("P1", "P1 [1P-1 B]"), true);
  const std::string p_changed = p7.substr(0, p7.rfind("\t~")) + p1.substr(p1.rfind("\t~"), 10);
  const struct {
    const char* label;
    std::string between;  // lands after P's header, with a line feed after it
  } kDamage[] = {
      {"nothing", ""},
      {"a line cut before its checksum", q_intent.substr(0, q_intent.rfind("\t~"))},
      {"a line cut before its id", q_intent.substr(0, q_intent.rfind("\t@"))},
      {"a line cut inside a name", q_intent.substr(0, 4)},
      {"a line cut inside its checksum", q_intent.substr(0, q_intent.size() - 3)},
      {"a done mark cut before its checksum", q_done.substr(0, q_done.rfind("\t~"))},
      {"zeros a crash left", std::string(40, '\0')},
      {"a line padded with zeros", q_intent.substr(0, 10) + std::string(12, '\0')},
      {"a whole line with a zero in it", q_intent.substr(0, 5) + '\0' + q_intent.substr(6)},
      {"a line with one byte changed", "X" + q_intent.substr(1, q_intent.size() - 2)},
      {"a record whose name changed after it was sealed", p_changed},
      {"stray tabs", "\t\t\t"},
      {"another program's text", "hello\tworld\t" + root + "p"},
      {"an older version's header", "#\t2026-01-01 10:00:00\ttag\t" + root + "p"},
      {"an older version's record", "Q9\tQ9 [1P-1 B]\t" + root + "p"},
  };
  for (const auto& c : kDamage) {
    SCOPED_TRACE(c.label);
    std::string text = HeaderLine(p) + c.between + "\n" + HeaderLine(q);
    text += RenameLine(p.id, MadeRename("P1", "P1 [1P-1 B]"), true);
    text += q_intent;
    text += RenameLine(p.id, MadeRename("P1", "P1 [1P-1 B]", JournalOutcome::kRenamed), false);
    text += c.between + "\n";
    text += RenameLine(p.id, MadeRename("P2", "P2 [1P-1 B]"), true);
    text += q_done + EndLine(q.id);
    const std::vector<JournalPass> passes = ParseJournal(text);
    std::vector<const JournalPass*> ours;
    for (const JournalPass& pass : passes) {
      if (!pass.id.empty()) ours.push_back(&pass);
    }
    ASSERT_EQ(ours.size(), 2u);
    EXPECT_EQ(ours[0]->id, p.id);
    ASSERT_EQ(ours[0]->renames.size(), 2u);
    EXPECT_EQ(ours[0]->renames[0].old_name, test::NameOf("P1"));
    EXPECT_EQ(ours[0]->renames[0].outcome, JournalOutcome::kRenamed);
    EXPECT_EQ(ours[0]->renames[1].outcome, JournalOutcome::kUnknown);
    EXPECT_FALSE(ours[0]->ended);
    ASSERT_EQ(ours[1]->renames.size(), 1u);
    EXPECT_EQ(ours[1]->renames[0].new_name, test::NameOf("Q2 [1P-1 B]"));
    EXPECT_EQ(ours[1]->renames[0].outcome, JournalOutcome::kRenamed);
    EXPECT_TRUE(ours[1]->ended);
    // An older version's lines count only under an older version's header.
    for (const JournalPass& pass : passes) {
      if (pass.id.empty()) {
        EXPECT_TRUE(pass.renames.empty());
      }
    }
  }
}

// An undo names the pass it takes back; an older journal followed by new
// lines reads as both.
TEST(JournalParse, ReadsOlderJournalsAndUndoHeaders) {
  const std::string base = FilePath::kSeparator == '/' ? "/lib" : "C:\\lib";
  JournalPass undo = MadePass("00000000000000c3", JournalPassKind::kUndo, base);
  undo.undoes = "00000000000000a1";
  // An older header without its folder names no pass, and the records after
  // it belong to none.
  const std::string text =
      "#\t2026-01-01 09:00:00\ttag\t\nZ\tZ [1P-1 B]\t\n"
      "#\t2026-01-01 10:00:00\ttag\t" +
      JournalField(test::NameOf(base)) + "\nA\tA [1P-1 B]\t" + JournalField(test::NameOf(base)) +
      "\n" + HeaderLine(undo) + RenameLine(undo.id, MadeRename("B [1P-1 B]", "B"), true);
  const std::vector<JournalPass> passes = ParseJournal(text);
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_TRUE(passes[0].id.empty());
  ASSERT_EQ(passes[0].renames.size(), 1u);
  EXPECT_EQ(passes[0].renames[0].outcome, JournalOutcome::kUnknown);
  EXPECT_EQ(passes[1].kind, JournalPassKind::kUndo);
  EXPECT_EQ(passes[1].undoes, undo.undoes);
  EXPECT_EQ(passes[1].base.value(), test::NameOf(base));
  ASSERT_EQ(passes[1].renames.size(), 1u);
}

// The journal keeps at least the last hundred passes, and is rewritten to
// drop older ones only once in kTrimmedPassesAtOnce passes. Its headers are
// counted a piece of the file at a time: a journal of long passes spans
// many pieces, with headers across their edges.
TEST_F(JournalLibrary, KeepsTheLastHundredPasses) {
  static const struct {
    const char* label;
    int renames;              // a pass
    std::size_t name_length;  // of each name after the first
  } kShapes[] = {
      {"two short renames a pass", 2, 1},
      {"passes that span many pieces of the file", 20, 120},
  };
  for (const auto& shape : kShapes) {
    SCOPED_TRACE(shape.label);
    RenameJournal journal(test::PathOf(root() / "state" / shape.label / "journal.txt"));
    std::vector<int> rewritten_at;  // the passes that began with a rewrite
    std::size_t largest = 0;
    for (int i = 0; i < 125; ++i) {
      ASSERT_EQ(journal.BeginPass(JournalPassKind::kTag, TheLibrary(), std::to_string(i)),
                JournalError::kNone);
      // A name that begins with "#" is no header.
      std::vector<JournalRename> renames = {
          {test::NameOf("#"), test::NameOf("# [" + std::to_string(i) + "]")}};
      for (int r = 1; r < shape.renames; ++r) {
        const std::string name = std::to_string(r) + std::string(shape.name_length, 'x');
        renames.push_back(
            {test::NameOf(name), test::NameOf(name + " [" + std::to_string(i) + "]")});
      }
      ASSERT_EQ(journal.RecordIntents(renames), JournalError::kNone);
      std::vector<JournalPass> passes;
      ASSERT_EQ(journal.ReadPasses(passes), JournalError::kNone);
      EXPECT_EQ(passes.back().time, std::to_string(i));
      EXPECT_EQ(passes.back().renames.size(), static_cast<std::size_t>(shape.renames));
      const std::size_t kept = passes.size();
      EXPECT_LE(kept, static_cast<std::size_t>(i + 1));
      if (i + 1 >= static_cast<int>(kKeptJournalPasses)) {
        EXPECT_GE(kept, kKeptJournalPasses);
        EXPECT_EQ(passes.front().time, std::to_string(i + 1 - static_cast<int>(kept)));
      }
      if (kept < largest) rewritten_at.push_back(i);
      largest = kept;
    }
    journal.EndPass(true);
    EXPECT_LT(largest, kKeptJournalPasses + kTrimmedPassesAtOnce);
    // The 110th pass finds 109 before it and its own header: 110 passes.
    EXPECT_EQ(rewritten_at, (std::vector<int>{109, 119}));
  }
}

// Each pass counts the journal's headers on from where the last one
// stopped, as a note beside the journal says; a note missing, cut short or
// past the end of the file (trimmed by another program, or by hand) is no
// help, and the count starts over. Either way the pass that finds enough
// passes before it trims them.
TEST_F(JournalLibrary, CountsOnFromTheLastPassOrFromTheStartWhenTheNoteIsNoHelp) {
  const fs::path state = journal_file_.parent_path();
  const fs::path note = state / "journal.count";
  // Passes enough that the next one trims: 109 before it.
  {
    RenameJournal journal = Journal();
    for (std::size_t i = 0; i + 1 < kKeptJournalPasses + kTrimmedPassesAtOnce; ++i) {
      ASSERT_EQ(journal.BeginPass(JournalPassKind::kTag, TheLibrary(), std::to_string(i)),
                JournalError::kNone);
      ASSERT_EQ(journal.RecordIntents(OneIntent("B", "B [" + std::to_string(i) + "]")),
                JournalError::kNone);
    }
    journal.EndPass(true);
  }
  ASSERT_TRUE(fs::exists(note));
  const fs::path saved = root() / "saved";
  fs::create_directories(saved);
  fs::copy_file(journal_file_, saved / "journal.txt");
  fs::copy_file(note, saved / "journal.count");
  static const struct {
    const char* label;
    const char* note;  // nullptr: no note; "" : as the last pass left it
  } kCases[] = {
      {"as the last pass left it", ""},
      {"no note", nullptr},
      {"cut short", "12"},
      {"not a count", "many headers\n"},
      {"past the end of the file", "99999999 3\n"},
      {"from the start", "0 0\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    // Removed first: MinGW's copy_file refuses to overwrite.
    fs::remove(journal_file_);
    fs::remove(note);
    fs::copy_file(saved / "journal.txt", journal_file_);
    fs::copy_file(saved / "journal.count", note);
    if (c.note == nullptr) {
      fs::remove(note);
    } else if (*c.note != '\0') {
      std::ofstream(note, std::ios::binary | std::ios::trunc) << c.note;
    }
    RenameJournal journal = Journal();
    ASSERT_EQ(journal.BeginPass(JournalPassKind::kTag, TheLibrary(), "last"), JournalError::kNone);
    ASSERT_EQ(journal.RecordIntents(OneIntent("C", "C [1]")), JournalError::kNone);
    journal.EndPass(true);
    const std::vector<JournalPass> passes = ParseJournal(JournalText());
    ASSERT_EQ(passes.size(), kKeptJournalPasses);
    EXPECT_EQ(passes.back().time, "last");
  }
}

// Old passes are trimmed only while no other program writes the journal:
// the trimming replaces the file, and the other program's lines must not go
// with the old one.
TEST_F(JournalLibrary, TrimmingWaitsForAnotherProgramWritingTheJournal) {
  const fs::path other = root() / "other";
  fs::create_directories(other);
  RenameJournal writing = Journal();
  ASSERT_EQ(
      writing.BeginPass(JournalPassKind::kTag, Library::Open(test::PathOf(other)).value(), "long"),
      JournalError::kNone);
  ASSERT_EQ(writing.RecordIntents(OneIntent("X", "X [1]")), JournalError::kNone);
  const auto passes_now = [&] { return ParseJournal(JournalText()).size(); };
  RenameJournal journal = Journal();
  constexpr std::size_t kPasses = kKeptJournalPasses + kTrimmedPassesAtOnce + 5;
  for (std::size_t i = 0; i < kPasses; ++i) {
    ASSERT_EQ(journal.BeginPass(JournalPassKind::kTag, TheLibrary(), std::to_string(i)),
              JournalError::kNone);
    ASSERT_EQ(journal.RecordIntents(OneIntent("B", "B [" + std::to_string(i) + "]")),
              JournalError::kNone);
  }
  EXPECT_EQ(passes_now(), kPasses + 1);  // nothing trimmed meanwhile
  ASSERT_EQ(writing.RecordIntents(OneIntent("Y", "Y [1]")), JournalError::kNone);
  writing.EndPass(true);
  const std::vector<JournalPass> passes = ParseJournal(JournalText());
  ASSERT_EQ(passes.front().time, "long");
  EXPECT_EQ(passes.front().renames.size(), 2u);
  EXPECT_TRUE(passes.front().ended);
  // Now that no one else writes it, the next pass trims it.
  ASSERT_EQ(journal.BeginPass(JournalPassKind::kTag, TheLibrary(), "last"), JournalError::kNone);
  ASSERT_EQ(journal.RecordIntents(OneIntent("C", "C [1]")), JournalError::kNone);
  journal.EndPass(true);
  EXPECT_EQ(passes_now(), kKeptJournalPasses);
}

}  // namespace
}  // namespace fenmarrow
