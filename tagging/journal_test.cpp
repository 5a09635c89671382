#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

#include "fsquery/dir_entries.h"
#include "tagging/journaled_pass.h"
#include "tagging/rename_journal.h"
#include "tagging/state_file.h"
#include "tagging/state_file_seam.h"
#include "test_support/files.h"

namespace fenmarrow {
namespace {

namespace fs = std::filesystem;

using test::Utf8Of;
using test::Utf8Path;

FilePath NativeOf(const fs::path& path) { return FilePath::FromUtf16(path.u16string()).value(); }

NativeString NativeName(const std::string& utf8) { return NativeOf(Utf8Path(utf8)).value(); }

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
  EXPECT_EQ(passes[0].renames[0].old_name, NativeName("B"));
  EXPECT_EQ(passes[1].kind, JournalPassKind::kUndo);
  ASSERT_EQ(passes[1].renames.size(), 2u);
  EXPECT_EQ(passes[1].renames[1].new_name, NativeName("H"));
}

JournalPass MadePass(const std::string& id, JournalPassKind kind, const std::string& base) {
  JournalPass pass;
  pass.id = id;
  pass.kind = kind;
  pass.time = "2026-12-12 10:00:00";
  pass.base = FilePath(NativeName(base));
  return pass;
}

JournalRename MadeRename(const std::string& old_name, const std::string& new_name,
                         JournalOutcome outcome = JournalOutcome::kUnknown) {
  return {NativeName(old_name), NativeName(new_name), outcome};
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
    EXPECT_EQ(ours[0]->renames[0].old_name, NativeName("P1"));
    EXPECT_EQ(ours[0]->renames[0].outcome, JournalOutcome::kRenamed);
    EXPECT_EQ(ours[0]->renames[1].outcome, JournalOutcome::kUnknown);
    EXPECT_FALSE(ours[0]->ended);
    ASSERT_EQ(ours[1]->renames.size(), 1u);
    EXPECT_EQ(ours[1]->renames[0].new_name, NativeName("Q2 [1P-1 B]"));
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
  const std::string text = "#\t2026-01-01 10:00:00\ttag\t" + JournalField(NativeName(base)) +
                           "\nA\tA [1P-1 B]\t" + JournalField(NativeName(base)) + "\n" +
                           HeaderLine(undo) +
                           RenameLine(undo.id, MadeRename("B [1P-1 B]", "B"), true);
  const std::vector<JournalPass> passes = ParseJournal(text);
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_TRUE(passes[0].id.empty());
  ASSERT_EQ(passes[0].renames.size(), 1u);
  EXPECT_EQ(passes[0].renames[0].outcome, JournalOutcome::kUnknown);
  EXPECT_EQ(passes[1].kind, JournalPassKind::kUndo);
  EXPECT_EQ(passes[1].undoes, undo.undoes);
  EXPECT_EQ(passes[1].base.value(), NativeName(base));
  ASSERT_EQ(passes[1].renames.size(), 1u);
}

// A library of picture sets and a journal beside it (never inside it), in a
// fresh temporary folder.
class JournalLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() / Utf8Path(std::string("fenmarrow-journal-") + info->name());
    fs::remove_all(root_);
    base_ = root_ / "图库";
    fs::create_directories(base_);
    journal_file_ = root_ / "state" / "fenmarrow" / "journal.txt";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  void File(const std::string& relative, std::uintmax_t size) {
    test::MakeSizedFile(base_ / Utf8Path(relative), size);
  }

  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(base_)) {
      names.insert(Utf8Of(entry.path().filename()) + (entry.is_directory() ? "/" : ""));
    }
    return names;
  }

  RenameJournal Journal() const { return RenameJournal(NativeOf(journal_file_)); }

  PassReport Pass(const PassHooks& hooks = {}) {
    RenameJournal journal = Journal();
    return RunJournaledPass(NativeOf(base_), hooks, journal, "2026-12-12 10:00:00");
  }
  UndoReport Undo() {
    RenameJournal journal = Journal();
    return UndoLastPass(NativeOf(base_), {}, journal, "2026-12-12 10:05:00");
  }

  std::string JournalText() const {
    std::ifstream in(journal_file_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path root_, base_, journal_file_;
};

TEST_F(JournalLibrary, UndoRestoresEveryNameExactly) {
  File("Best of [2020]/a.jpg", 2048);
  File("夏天 专辑/b.png", 10);
  File("Jörg ☃ 𝄞/c.gif", 10);  // beyond code page 936
  File("[x] (y) {z}/v.mp4", 10);
  File("loose.jpg", 5);
  const std::set<std::string> before = Names();

  const PassReport pass = Pass();
  EXPECT_EQ(pass.renamed, 4);
  EXPECT_FALSE(pass.renames_refused);
  EXPECT_EQ(Names(),
            (std::set<std::string>{"Best of [1P-2 KB]/", "夏天 专辑 [1P-10 B]/",
                                   "Jörg ☃ 𝄞 [1P-10 B]/", "[x] (y) {z} [1V 10 B]/", "loose.jpg"}));
  // One header and one line per rename, readable as text.
  const std::string text = JournalText();
  EXPECT_NE(text.find("Best of [2020]\tBest of [1P-2 KB]\t"), std::string::npos);
  EXPECT_EQ(ParseJournal(text).size(), 1u);

  const UndoReport undo = Undo();
  EXPECT_EQ(undo.restored, 4);
  EXPECT_TRUE(undo.failures.empty());
  EXPECT_EQ(undo.pass_time, "2026-12-12 10:00:00");
  EXPECT_EQ(Names(), before);
}

TEST_F(JournalLibrary, UndoTwiceChangesNothingTheSecondTime) {
  File("A/a.jpg", 1);
  File("B/b.jpg", 1);
  Pass();
  EXPECT_EQ(Undo().restored, 2);
  const std::set<std::string> after_undo = Names();
  const UndoReport second = Undo();
  EXPECT_TRUE(second.nothing_to_undo);
  EXPECT_EQ(second.restored, 0);
  EXPECT_EQ(Names(), after_undo);

  // A new pass can be taken back again.
  Pass();
  EXPECT_EQ(Undo().restored, 2);
  EXPECT_EQ(Names(), after_undo);
}

TEST_F(JournalLibrary, AFolderRenamedByHandIsLeftAloneAndListed) {
  File("A/a.jpg", 1);
  File("B/b.jpg", 1);
  File("C/c.jpg", 1);
  File("D/d.jpg", 1);
  Pass();
  fs::rename(base_ / "B [1P-1 B]", base_ / "Mine");
  fs::create_directory(base_ / "C");                      // C's old name is taken by a new folder
  std::ofstream(base_ / "D", std::ios::binary).put('x');  // and D's by a file

  const UndoReport undo = Undo();
  EXPECT_EQ(undo.restored, 1);
  std::set<std::tuple<std::u16string, std::u16string, RenameResult>> failures;
  for (const UndoFailure& failure : undo.failures) {
    failures.emplace(failure.name, failure.old_name, failure.reason);
  }
  // The journal knows C was renamed: a folder under its old name now is in
  // the way, and C is listed like D, not passed over.
  EXPECT_EQ(failures, (std::set<std::tuple<std::u16string, std::u16string, RenameResult>>{
                          {u"B [1P-1 B]", u"B", RenameResult::kRenamedSince},
                          {u"C [1P-1 B]", u"C", RenameResult::kTargetExists},
                          {u"D [1P-1 B]", u"D", RenameResult::kTargetExists}}));
  EXPECT_EQ(Names(),
            (std::set<std::string>{"A/", "Mine/", "C/", "C [1P-1 B]/", "D", "D [1P-1 B]/"}));
}

TEST_F(JournalLibrary, NothingToUndoInAnotherFolderOrWithoutAJournal) {
  EXPECT_TRUE(Undo().nothing_to_undo);  // no journal yet
  File("A/a.jpg", 1);
  Pass();
  const fs::path other = root_ / "other";
  fs::create_directories(other / "A [1P-1 B]");
  RenameJournal journal = Journal();
  const UndoReport report = UndoLastPass(NativeOf(other), {}, journal, "now");
  EXPECT_TRUE(report.nothing_to_undo);
  EXPECT_TRUE(fs::is_directory(other / "A [1P-1 B]"));
}

TEST_F(JournalLibrary, APassThatRenamesNothingLeavesNoTrace) {
  File("A [1P-1 B]/a.jpg", 1);
  EXPECT_EQ(Pass().renamed, 0);
  EXPECT_FALSE(fs::exists(journal_file_));
}

TEST_F(JournalLibrary, UnwritableJournalRenamesNothing) {
  File("A/a.jpg", 1);
  File("B/b.jpg", 1);
  const std::set<std::string> before = Names();
  // The journal's folder cannot be made: a file holds its parent's name.
  fs::create_directories(root_ / "state");
  std::ofstream(root_ / "state" / "fenmarrow", std::ios::binary).put('x');
  RenameJournal journal = Journal();
  const PassReport report = RunJournaledPass(NativeOf(base_), {}, journal, "now");
  EXPECT_TRUE(report.renames_refused);
  EXPECT_EQ(report.renamed, 0);
  EXPECT_EQ(journal.error(), JournalError::kCannotMakeFolder);
  EXPECT_EQ(Names(), before);

  // The journal file itself is a folder: it cannot be appended to.
  fs::remove(root_ / "state" / "fenmarrow");
  fs::create_directories(journal_file_);
  RenameJournal blocked = Journal();
  const PassReport second = RunJournaledPass(NativeOf(base_), {}, blocked, "now");
  EXPECT_TRUE(second.renames_refused);
  EXPECT_EQ(blocked.error(), JournalError::kCannotWrite);
  EXPECT_EQ(Names(), before);
}

TEST_F(JournalLibrary, AJournalInsideTheLibraryIsRefused) {
  File("A/a.jpg", 1);
  File("state/x.jpg", 1);
  RenameJournal journal(NativeOf(base_ / "state" / "journal.txt"));
  const PassReport report = RunJournaledPass(NativeOf(base_), {}, journal, "now");
  EXPECT_TRUE(report.renames_refused);
  EXPECT_EQ(journal.error(), JournalError::kInsideLibrary);
  EXPECT_EQ(Names(), (std::set<std::string>{"A/", "state/"}));
  // A folder beside the library whose name starts with the library's is not in it.
  RenameJournal beside(NativeOf(root_ / "图库2" / "journal.txt"));
  EXPECT_TRUE(beside.BeginPass(JournalPassKind::kTag, NativeOf(base_), "now"));
}

// The journal keeps at least the last hundred passes, and is rewritten to
// drop older ones only once in kTrimmedPassesAtOnce passes.
TEST_F(JournalLibrary, KeepsTheLastHundredPasses) {
  RenameJournal journal = Journal();
  std::size_t rewrites = 0;
  std::size_t largest = 0;
  for (int i = 0; i < 125; ++i) {
    ASSERT_TRUE(journal.BeginPass(JournalPassKind::kTag, NativeOf(base_), std::to_string(i)));
    ASSERT_TRUE(journal.Record(NativeName("#"), NativeName("# [" + std::to_string(i) + "]")));
    ASSERT_TRUE(journal.Record(NativeName("B"), NativeName("B [" + std::to_string(i) + "]")));
    const auto passes = journal.ReadPasses();
    ASSERT_TRUE(passes.has_value());
    EXPECT_EQ(passes->back().time, std::to_string(i));
    EXPECT_EQ(passes->back().renames.size(), 2u);
    const std::size_t kept = passes->size();
    EXPECT_LE(kept, static_cast<std::size_t>(i + 1));
    if (i + 1 >= static_cast<int>(kKeptJournalPasses)) {
      EXPECT_GE(kept, kKeptJournalPasses);
      EXPECT_EQ(passes->front().time, std::to_string(i + 1 - static_cast<int>(kept)));
    }
    if (kept < largest) ++rewrites;
    largest = kept;
  }
  EXPECT_LT(largest, kKeptJournalPasses + kTrimmedPassesAtOnce);
  EXPECT_EQ(rewrites, 2u);  // at passes 109 and 119
}

// The program dies after the journal line and before the rename: the seam is
// the hook asked once the line is on the disk. Undo then restores every folder
// that did move and leaves the one that never moved as it is.
TEST_F(JournalLibrary, SetsReadAheadAreJournaledInListOrderOnTheCallingThread) {
  const std::vector<std::string> sets = {"A", "B", "C", "D", "E", "F", "G", "H"};
  for (const std::string& set : sets) File(set + "/p.jpg", 1);
  std::vector<NativeString> listed;
  const FilePath base = NativeOf(base_);
  for (const DirEntry& entry : DirEntries(base)) listed.push_back(entry.native_name);

  const std::thread::id caller = std::this_thread::get_id();
  std::vector<NativeString> asked;
  bool elsewhere = false;
  PassHooks hooks;
  hooks.read_ahead = 4;
  hooks.before_rename = [&](const SetPlan& plan) {
    elsewhere = elsewhere || std::this_thread::get_id() != caller;
    asked.push_back(plan.old_name);
    return RenameGate::kRename;
  };
  const PassReport pass = Pass(hooks);
  EXPECT_EQ(pass.renamed, 8);
  EXPECT_FALSE(elsewhere);
  EXPECT_EQ(asked, listed);
  std::vector<NativeString> journaled;
  const std::vector<JournalPass> passes = ParseJournal(JournalText());
  ASSERT_EQ(passes.size(), 1u);
  for (const JournalRename& rename : passes.back().renames) {
    journaled.push_back(rename.old_name);
  }
  EXPECT_EQ(journaled, listed);
  EXPECT_EQ(Undo().restored, 8);
}

TEST_F(JournalLibrary, UndoAfterAKillBetweenJournalAndRename) {
  File("A/a.jpg", 1);
  File("B/b.jpg", 1);
  File("C/c.jpg", 1);
  const std::set<std::string> before = Names();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int asked = 0;
        PassHooks hooks;
        hooks.before_rename = [&](const SetPlan&) {
          if (++asked == 2) std::_Exit(7);
          return RenameGate::kRename;
        };
        Pass(hooks);
      },
      ::testing::ExitedWithCode(7), "");
  const std::set<std::string> moved = Names();
  EXPECT_NE(moved, before);  // the first set did move
  // The three intents went to the disk together, before the first rename;
  // only the first has its mark.
  const std::vector<JournalRename> journaled = ParseJournal(JournalText()).back().renames;
  ASSERT_EQ(journaled.size(), 3u);
  EXPECT_EQ(journaled[0].outcome, JournalOutcome::kRenamed);
  EXPECT_EQ(journaled[1].outcome, JournalOutcome::kUnknown);

  const UndoReport undo = Undo();
  EXPECT_EQ(undo.restored, 1);
  EXPECT_TRUE(undo.failures.empty());
  EXPECT_EQ(Names(), before);
}

// Sets "S000" … in `folder`, each with one picture of one byte.
std::set<std::string> MakeSets(const fs::path& folder, int count) {
  std::set<std::string> names;
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "S%03d", i);
    test::MakeSizedFile(folder / name / "a.jpg", 1);
    names.insert(std::string(name) + "/");
  }
  return names;
}

std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(Utf8Of(entry.path().filename()) + (entry.is_directory() ? "/" : ""));
  }
  return names;
}

// A crash left the journal's last line cut short, or padded with zeros,
// right before a pass: the next pass still starts on its own line, and undo
// takes back that pass only, never the one before.
TEST_F(JournalLibrary, ADamagedLastLineBeforeAPassDoesNotMergePasses) {
  static const struct {
    const char* label;
    std::string tail;  // appended without a line feed
  } kTails[] = {
      {"cut short", "Set 9999\tSet 9999 [1P"},
      {"padded with zeros", "Set 9999\tSet 9999 [1P-1 B]" + std::string(64, '\0')},
      {"zeros only", std::string(4096, '\0')},
  };
  for (const auto& c : kTails) {
    SCOPED_TRACE(c.label);
    fs::remove_all(base_);
    fs::remove_all(journal_file_.parent_path());
    File("A/a.jpg", 1);
    File("B/b.jpg", 1);
    Pass();
    const std::set<std::string> after_first = Names();
    std::ofstream(journal_file_, std::ios::binary | std::ios::app) << c.tail;
    File("A [1P-1 B]/more.jpg", 1);
    File("B [1P-1 B]/more.jpg", 1);
    EXPECT_EQ(Pass().renamed, 2);
    const UndoReport undo = Undo();
    EXPECT_EQ(undo.restored, 2);
    EXPECT_TRUE(undo.failures.empty());
    EXPECT_EQ(Names(), after_first);
    EXPECT_TRUE(Undo().nothing_to_undo);
    EXPECT_EQ(Names(), after_first);
  }
}

// Any spelling of the library finds its pass, and meets its lock.
TEST_F(JournalLibrary, APassIsFoundUnderAnySpellingOfItsFolder) {
  const bool windows = FilePath::kSeparator != '/';
  fs::create_directories(root_ / "side");
  std::string upper = Utf8Of(base_);
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  std::string slashes = Utf8Of(base_);
  for (char& ch : slashes) ch = ch == '\\' ? '/' : ch;
  const struct {
    const char* label;
    std::string spelling;  // UTF-8
    bool only_windows;
  } kSpellings[] = {
      {"a trailing separator", Utf8Of(base_) + (windows ? "\\" : "/"), false},
      {"through . and ..", Utf8Of(root_ / "side" / ".." / "." / "图库"), false},
      {"forward slashes", slashes + "/", true},
      {"another letter case", upper, true},
  };
  for (const auto& c : kSpellings) {
    if (c.only_windows && !windows) continue;
    SCOPED_TRACE(c.label);
    File("A/a.jpg", 1);
    const std::set<std::string> before = Names();
    Pass();
    const FilePath other = NativeOf(Utf8Path(c.spelling));
    // While a pass holds the library, the other spelling meets its lock.
    RenameJournal holder = Journal();
    ASSERT_TRUE(holder.BeginPass(JournalPassKind::kTag, NativeOf(base_), "now"));
    RenameJournal second = Journal();
    EXPECT_TRUE(RunJournaledPass(other, {}, second, "now").library_busy);
    EXPECT_EQ(second.error(), JournalError::kLibraryBusy);
    holder.EndPass(false);
    RenameJournal journal = Journal();
    EXPECT_EQ(UndoLastPass(other, {}, journal, "now").restored, 1);
    EXPECT_EQ(Names(), before);
    fs::remove_all(base_ / "A");
  }
}

// A second pass or undo over a library that one holds renames nothing; a
// pass over another library goes ahead meanwhile.
TEST_F(JournalLibrary, ASecondPassOverTheSameLibraryRenamesNothing) {
  File("A/a.jpg", 1);
  const fs::path other = root_ / "other";
  test::MakeSizedFile(other / "B" / "b.jpg", 1);
  const std::set<std::string> before = Names();
  RenameJournal holder = Journal();
  ASSERT_TRUE(holder.BeginPass(JournalPassKind::kTag, NativeOf(base_), "now"));

  const PassReport pass = Pass();
  EXPECT_TRUE(pass.library_busy);
  EXPECT_EQ(pass.visited, 0);
  EXPECT_FALSE(pass.renames_refused);
  EXPECT_TRUE(Undo().library_busy);
  EXPECT_EQ(Names(), before);
  RenameJournal elsewhere = Journal();
  EXPECT_EQ(RunJournaledPass(NativeOf(other), {}, elsewhere, "now").renamed, 1);

  holder.EndPass(false);
  EXPECT_EQ(Pass().renamed, 1);
}

// The intents of up to 32 renames reach the disk in one write and one
// flush before the first of them is made.
TEST_F(JournalLibrary, FlushesOncePerBatchAndRenamesOnlyWhatIsOnTheDisk) {
  constexpr int kSets = 70;
  MakeSets(base_, kSets);
  RenameJournal journal = Journal();
  int asked = 0;
  int missing = 0;
  PassHooks hooks;
  int early = 0;
  hooks.before_rename = [&](const SetPlan& plan) {
    // The flush of this set's batch has ended: it is on the disk, not only
    // written (the flush runs while the next batch is read).
    early += journal.flushes() >= asked / 32 + 1 ? 0 : 1;
    ++asked;
    // What the file holds now, read as another program would.
    bool found = false;
    for (const JournalPass& pass : ParseJournal(JournalText())) {
      for (const JournalRename& rename : pass.renames) {
        found = found || (pass.id == journal.pass_id() && rename.old_name == plan.old_name &&
                          rename.new_name == plan.new_name);
      }
    }
    missing += found ? 0 : 1;
    return RenameGate::kRename;
  };
  const PassReport report = RunJournaledPass(NativeOf(base_), hooks, journal, "now");
  EXPECT_EQ(report.renamed, kSets);
  EXPECT_EQ(asked, kSets);
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(early, 0);
  EXPECT_EQ(journal.flushes(), 3);  // 32 + 32 + 6
  const std::vector<JournalPass> passes = ParseJournal(JournalText());
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_TRUE(passes[0].ended);
  for (const JournalRename& rename : passes[0].renames) {
    EXPECT_EQ(rename.outcome, JournalOutcome::kRenamed);
  }
}

// The disk fills up at the N-th record: nothing from there on is renamed,
// the pass says why, and undo takes back what was renamed.
TEST_F(JournalLibrary, AJournalFailingAtTheNthRecordRenamesNothingAfterIt) {
  static const struct {
    const char* label;
    int failing_record;  // 1-based, counted over the intents
    bool part_written;   // the write gets half its bytes to the file
    int renamed;         // whole batches before the failing one
  } kFaults[] = {
      {"the first record", 1, false, 0},
      {"the 40th record, cut half way", 40, true, 32},
      {"the 70th record", 70, false, 64},
  };
  for (const auto& c : kFaults) {
    SCOPED_TRACE(c.label);
    fs::remove_all(base_);
    fs::remove_all(journal_file_.parent_path());
    const std::set<std::string> before = MakeSets(base_, 70);
    int intents = 0;
    SetStateWriteFault([&](std::string_view bytes) {
      int in_write = 0;
      for (std::size_t at = bytes.find(">\t"); at != bytes.npos; at = bytes.find(">\t", at + 1)) {
        if (at == 0 || bytes[at - 1] == '\n') ++in_write;
      }
      intents += in_write;
      if (in_write == 0 || intents < c.failing_record) return kNoStateFault;
      return c.part_written ? bytes.size() / 2 : std::size_t{0};
    });
    RenameJournal journal = Journal();
    const PassReport report = RunJournaledPass(NativeOf(base_), {}, journal, "now");
    SetStateWriteFault(nullptr);
    EXPECT_TRUE(report.renames_refused);
    EXPECT_EQ(journal.error(), JournalError::kCannotWrite);
    EXPECT_EQ(report.renamed, c.renamed);
    int tagged = 0;
    for (const std::string& name : Names()) tagged += name.find('[') != name.npos ? 1 : 0;
    EXPECT_EQ(tagged, c.renamed);
    const UndoReport undo = Undo();
    EXPECT_EQ(undo.restored, c.renamed);
    EXPECT_TRUE(undo.failures.empty());
    EXPECT_EQ(Names(), before);
    // A journal with a cut line at its end takes the next pass whole.
    EXPECT_EQ(Pass().renamed, 70);
    EXPECT_EQ(Undo().restored, 70);
    EXPECT_EQ(Names(), before);
  }
}

// Two programs write the journal at once, each a pass over its own library:
// neither waits for the other, and each undo restores its own library.
TEST_F(JournalLibrary, TwoPassesAtOnceKeepTheirRecordsApart) {
  constexpr int kSets = 150;
  const fs::path other = root_ / "other";
  const std::set<std::string> before_here = MakeSets(base_, kSets);
  const std::set<std::string> before_there = MakeSets(other, kSets);
  PassReport here;
  PassReport there;
  std::thread first([&] {
    RenameJournal journal = Journal();
    here = RunJournaledPass(NativeOf(base_), {}, journal, "now");
  });
  std::thread second([&] {
    RenameJournal journal = Journal();
    there = RunJournaledPass(NativeOf(other), {}, journal, "now");
  });
  first.join();
  second.join();
  EXPECT_EQ(here.renamed, kSets);
  EXPECT_EQ(there.renamed, kSets);
  // Every line of the file is one whole record.
  const std::string text = JournalText();
  std::size_t records = 0;
  for (const JournalPass& pass : ParseJournal(text)) records += 1 + 2 * pass.renames.size() + 1;
  EXPECT_EQ(records, static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
  EXPECT_EQ(Undo().restored, kSets);
  RenameJournal journal = Journal();
  EXPECT_EQ(UndoLastPass(NativeOf(other), {}, journal, "now").restored, kSets);
  EXPECT_EQ(Names(), before_here);
  EXPECT_EQ(NamesIn(other), before_there);
}

// Old passes are trimmed only while no other program writes the journal:
// the trimming replaces the file, and the other program's lines must not go
// with the old one.
TEST_F(JournalLibrary, TrimmingWaitsForAnotherProgramWritingTheJournal) {
  const fs::path other = root_ / "other";
  fs::create_directories(other);
  RenameJournal writing = Journal();
  ASSERT_TRUE(writing.BeginPass(JournalPassKind::kTag, NativeOf(other), "long"));
  ASSERT_TRUE(writing.Record(NativeName("X"), NativeName("X [1]")));
  const auto passes_now = [&] { return ParseJournal(JournalText()).size(); };
  RenameJournal journal = Journal();
  constexpr std::size_t kPasses = kKeptJournalPasses + kTrimmedPassesAtOnce + 5;
  for (std::size_t i = 0; i < kPasses; ++i) {
    ASSERT_TRUE(journal.BeginPass(JournalPassKind::kTag, NativeOf(base_), std::to_string(i)));
    ASSERT_TRUE(journal.Record(NativeName("B"), NativeName("B [" + std::to_string(i) + "]")));
  }
  EXPECT_EQ(passes_now(), kPasses + 1);  // nothing trimmed meanwhile
  ASSERT_TRUE(writing.Record(NativeName("Y"), NativeName("Y [1]")));
  writing.EndPass(true);
  const std::vector<JournalPass> passes = ParseJournal(JournalText());
  ASSERT_EQ(passes.front().time, "long");
  EXPECT_EQ(passes.front().renames.size(), 2u);
  EXPECT_TRUE(passes.front().ended);
  // Now that no one else writes it, the next pass trims it.
  ASSERT_TRUE(journal.BeginPass(JournalPassKind::kTag, NativeOf(base_), "last"));
  ASSERT_TRUE(journal.Record(NativeName("C"), NativeName("C [1]")));
  journal.EndPass(true);
  EXPECT_EQ(passes_now(), kKeptJournalPasses);
}

// Undo goes like a pass: progress and the pump as it goes, and a close
// stops it with the journal in order; the next undo finishes the rest, and
// the one after does nothing.
TEST_F(JournalLibrary, AnUndoStoppedByACloseIsFinishedByTheNext) {
  constexpr int kSets = 40;
  const std::set<std::string> before = MakeSets(base_, kSets);
  Pass();
  std::vector<std::int32_t> progress;
  int pumps = 0;
  PassHooks hooks;
  hooks.on_progress = [&](std::int32_t done, std::int32_t total) {
    EXPECT_EQ(total, kSets);
    progress.push_back(done);
  };
  hooks.keep_alive = [&] { ++pumps; };
  hooks.stop_requested = [&] { return progress.size() > 10; };
  RenameJournal journal = Journal();
  const UndoReport first = UndoLastPass(NativeOf(base_), hooks, journal, "now");
  EXPECT_TRUE(first.stopped);
  EXPECT_EQ(first.restored, 10);
  EXPECT_GE(pumps, 10);
  EXPECT_EQ(progress.front(), 0);
  const std::vector<JournalPass> passes = ParseJournal(JournalText());
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_FALSE(passes[1].ended);
  EXPECT_EQ(passes[1].undoes, passes[0].id);

  const UndoReport second = Undo();
  EXPECT_FALSE(second.stopped);
  EXPECT_EQ(second.restored, kSets - 10);
  EXPECT_TRUE(second.failures.empty());
  EXPECT_EQ(Names(), before);
  EXPECT_TRUE(Undo().nothing_to_undo);
}

// An undo cut short (closed, or killed before its marks or its end were
// written) is finished by the next, which goes by what the first recorded.
TEST_F(JournalLibrary, AnUndoFinishingAnotherGoesByWhatItRecorded) {
  static const struct {
    const char* label;
    bool earlier_intent;         // the first undo wrote an intent for C
    JournalOutcome earlier;      // and this mark
    bool c_back;                 // C has its old name again, none has the new
    bool folder_under_old_name;  // a new folder "C" beside "C [1P-1 B]"
    int restored;                // by the second undo (A, B and maybe C)
    bool c_listed;               // C is listed, its old name taken
  } kCases[] = {
      {"C restored and marked", true, JournalOutcome::kRenamed, true, false, 2, false},
      {"C restored, mark lost", true, JournalOutcome::kUnknown, true, false, 2, false},
      {"killed before C's rename", true, JournalOutcome::kUnknown, false, false, 3, false},
      {"C tried and kept, its old name taken", true, JournalOutcome::kKept, false, true, 2, true},
      {"C never reached, its old name taken", false, JournalOutcome::kUnknown, false, true, 2,
       true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(base_);
    fs::remove_all(journal_file_.parent_path());
    fs::create_directories(journal_file_.parent_path());
    JournalPass pass = MadePass("00000000000000A1", JournalPassKind::kTag, Utf8Of(base_));
    JournalPass undo = MadePass("00000000000000B2", JournalPassKind::kUndo, Utf8Of(base_));
    undo.undoes = pass.id;
    std::string text = HeaderLine(pass);
    for (const char* name : {"A", "B", "C"}) {
      const std::string tagged = std::string(name) + " [1P-1 B]";
      text += RenameLine(pass.id, MadeRename(name, tagged), true);
      text += RenameLine(pass.id, MadeRename(name, tagged, JournalOutcome::kRenamed), false);
      const bool back = std::string(name) == "C" && c.c_back;
      fs::create_directories(base_ / Utf8Path(back ? name : tagged));
    }
    if (c.folder_under_old_name) fs::create_directories(base_ / "C");
    text += HeaderLine(undo);
    if (c.earlier_intent) {
      text += RenameLine(undo.id, MadeRename("C [1P-1 B]", "C"), true);
      if (c.earlier != JournalOutcome::kUnknown) {
        text += RenameLine(undo.id, MadeRename("C [1P-1 B]", "C", c.earlier), false);
      }
    }
    std::ofstream(journal_file_, std::ios::binary) << text;
    const UndoReport report = Undo();
    EXPECT_FALSE(report.nothing_to_undo);
    EXPECT_EQ(report.restored, c.restored);
    ASSERT_EQ(report.failures.size(), c.c_listed ? 1u : 0u);
    if (c.c_listed) {
      EXPECT_EQ(report.failures[0].old_name, u"C");
      EXPECT_EQ(report.failures[0].reason, RenameResult::kTargetExists);
    }
    EXPECT_TRUE(fs::is_directory(base_ / "A") && fs::is_directory(base_ / "B"));
    EXPECT_TRUE(Undo().nothing_to_undo);
  }
}

TEST(StateFolder, FollowsThePlatformsRule) {
  const std::optional<FilePath> folder = UserStateFolder();
  ASSERT_TRUE(folder.has_value());
  const std::u16string shown = folder->ForDisplay();
  if (FilePath::kSeparator == '/') {
    const char* state = std::getenv("XDG_STATE_HOME");
    const std::string expected = state != nullptr && state[0] == '/'
                                     ? std::string(state) + "/fenmarrow"
                                     : std::string(std::getenv("HOME")) + "/.local/state/fenmarrow";
    EXPECT_EQ(folder->value(), NativeName(expected));
  } else {
    EXPECT_EQ(shown.substr(shown.size() - 10), u"\\Fenmarrow");
    EXPECT_NE(shown.find(u"AppData\\Local"), std::u16string::npos) << Utf8Of(fs::path(shown));
  }
}

}  // namespace
}  // namespace fenmarrow
