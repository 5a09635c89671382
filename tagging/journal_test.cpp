#include <gtest/gtest.h>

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

TEST_F(JournalLibrary, KeepsTheLastHundredPasses) {
  RenameJournal journal = Journal();
  for (int i = 0; i < 105; ++i) {
    ASSERT_TRUE(journal.BeginPass(JournalPassKind::kTag, NativeOf(base_), std::to_string(i)));
    // A folder named "#": its record starts as a header does.
    ASSERT_TRUE(journal.Record(NativeName("#"), NativeName("# [" + std::to_string(i) + "]")));
    ASSERT_TRUE(journal.Record(NativeName("B"), NativeName("B [" + std::to_string(i) + "]")));
  }
  const auto passes = journal.ReadPasses();
  ASSERT_TRUE(passes.has_value());
  ASSERT_EQ(passes->size(), kKeptJournalPasses);
  EXPECT_EQ(passes->front().time, "5");
  EXPECT_EQ(passes->back().time, "104");
  EXPECT_EQ(passes->back().renames.size(), 2u);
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
