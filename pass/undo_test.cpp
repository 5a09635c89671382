// Undo: every folder gets back exactly its old name, a folder changed since
// is left alone and listed, a crash or a close part way is finished by the
// next undo, and a second undo does nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <stop_token>
#include <string>
#include <tuple>
#include <vector>

#include "pass/journaled_pass.h"
#include "tagging/folder_rename_seam.h"
#include "test_support/journal_library.h"

namespace fenmarrow {
namespace {

namespace fs = std::filesystem;
using test::JournalLibrary;
using test::MadePass;
using test::MadeRename;
using test::MakeSets;
using test::Utf8Of;
using test::Utf8Path;

TEST_F(JournalLibrary, UndoRestoresEveryNameExactly) {
  File("Best of [2020]/a.jpg", 2048);
  File("夏天 专辑/b.png", 10);
  File("Jörg ☃ 𝄞/c.gif", 10);  // beyond code page 936
  File("[x] (y) {z}/v.mp4", 10);
  File("loose.jpg", 5);
  const std::set<std::string> before = Names();

  const PassReport pass = Pass();
  EXPECT_EQ(pass.renamed, 4);
  EXPECT_EQ(pass.ending, PassEnding::kRanToEnd);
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
  EXPECT_EQ(second.ending, UndoEnding::kNothingToUndo);
  EXPECT_EQ(second.restored, 0);
  EXPECT_EQ(Names(), after_undo);

  // A new pass can be taken back again.
  Pass();
  EXPECT_EQ(Undo().restored, 2);
  EXPECT_EQ(Names(), after_undo);
}

// A set refused on every pass (its new name taken) makes each pass write a
// line; the passes that renamed nothing are passed over, and undo takes
// back the last one that did rename something.
TEST_F(JournalLibrary, UndoPassesOverPassesThatRenamedNothing) {
  File("A/a.jpg", 100);
  File("B/b.jpg", 100);
  File("B [1P-100 B]", 1);  // B's new name is taken: B is left alone on every pass
  const std::set<std::string> before = Names();
  EXPECT_EQ(Pass().renamed, 1);
  for (int later = 0; later < 2; ++later) {
    const PassReport again = Pass();
    EXPECT_EQ(again.renamed, 0);
    ASSERT_EQ(again.failures.size(), 1u);
    EXPECT_EQ(again.failures[0].reason, SetVerdict::kTargetExists);
  }
  const UndoReport undo = Undo();
  EXPECT_EQ(undo.ending, UndoEnding::kRanToEnd);
  EXPECT_EQ(undo.restored, 1);
  EXPECT_EQ(undo.passed_over, 2);
  EXPECT_TRUE(undo.failures.empty());
  EXPECT_EQ(Names(), before);
  EXPECT_EQ(Undo().ending, UndoEnding::kNothingToUndo);
}

// A share may make a rename and lose the answer: the pass then wrote "-"
// for a folder that does carry its new name. Undo judges a "-" by the
// folders, as it judges a rename with no mark.
TEST_F(JournalLibrary, ARenameMarkedKeptThatHappenedIsTakenBack) {
  static const struct {
    const char* label;
    bool folder_renamed;  // the folder carries its new name after all
    int restored;
    bool listed;
  } kCases[] = {{"it did happen", true, 1, false}, {"it did not", false, 0, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(base_);
    fs::remove_all(journal_file_.parent_path());
    fs::create_directories(journal_file_.parent_path());
    JournalPass pass = MadePass("00000000000000C1", JournalPassKind::kTag, Utf8Of(base_));
    std::string text = HeaderLine(pass);
    text += RenameLine(pass.id, MadeRename("A", "A [1P-1 B]"), true);
    text += RenameLine(pass.id, MadeRename("A", "A [1P-1 B]", JournalOutcome::kKept), false);
    text += EndLine(pass.id);
    std::ofstream(journal_file_, std::ios::binary) << text;
    fs::create_directories(base_ / (c.folder_renamed ? "A [1P-1 B]" : "A"));
    const UndoReport undo = Undo();
    EXPECT_EQ(undo.restored, c.restored);
    EXPECT_EQ(undo.failures.empty(), !c.listed);
    EXPECT_EQ(undo.ending, c.folder_renamed ? UndoEnding::kRanToEnd : UndoEnding::kNothingToUndo);
    EXPECT_EQ(Names(), std::set<std::string>{"A/"});
  }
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
  std::set<std::tuple<std::u16string, std::u16string, SetVerdict>> failures;
  for (const UndoFailure& failure : undo.failures) {
    failures.emplace(failure.name, failure.old_name, failure.reason);
  }
  // The journal knows C was renamed: a folder under its old name now is in
  // the way, and C is listed like D, not passed over.
  EXPECT_EQ(failures, (std::set<std::tuple<std::u16string, std::u16string, SetVerdict>>{
                          {u"B [1P-1 B]", u"B", SetVerdict::kRenamedSince},
                          {u"C [1P-1 B]", u"C", SetVerdict::kTargetExists},
                          {u"D [1P-1 B]", u"D", SetVerdict::kTargetExists}}));
  EXPECT_EQ(Names(),
            (std::set<std::string>{"A/", "Mine/", "C/", "C [1P-1 B]/", "D", "D [1P-1 B]/"}));
}

TEST_F(JournalLibrary, NothingToUndoInAnotherFolderOrWithoutAJournal) {
  EXPECT_EQ(Undo().ending, UndoEnding::kNothingToUndo);  // no journal yet
  File("A/a.jpg", 1);
  Pass();
  const fs::path other = root() / "other";
  fs::create_directories(other / "A [1P-1 B]");
  RenameJournal journal = Journal();
  const UndoReport report =
      UndoLastPass(Library::Open(test::PathOf(other)).value(), {}, journal, "now");
  EXPECT_EQ(report.ending, UndoEnding::kNothingToUndo);
  EXPECT_TRUE(fs::is_directory(other / "A [1P-1 B]"));
}

// The program dies after the journal line and before the rename: the seam is
// the rename's own, reached once the line is on the disk. Undo then restores
// every folder that did move and leaves the one that never moved as it is.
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
        hooks.renames_at_once = 1;  // the first rename ends before the second starts
        SetRenameObserver([&](NativeStringView, NativeStringView) {
          if (++asked == 2) std::_Exit(7);
        });
        Pass(hooks);
      },
      ::testing::ExitedWithCode(7), "");
  const std::set<std::string> moved = Names();
  EXPECT_NE(moved, before);  // the first set did move
  // The three intents went to the disk together, before the first rename;
  // only the first has its mark.
  const std::vector<JournalPass> passes = ParseJournal(JournalText());
  ASSERT_EQ(passes.size(), 1u);
  const std::vector<JournalRename>& journaled = passes.back().renames;
  ASSERT_EQ(journaled.size(), 3u);
  EXPECT_EQ(journaled[0].outcome, JournalOutcome::kRenamed);
  EXPECT_EQ(journaled[1].outcome, JournalOutcome::kUnknown);

  const UndoReport undo = Undo();
  EXPECT_EQ(undo.restored, 1);
  EXPECT_TRUE(undo.failures.empty());
  EXPECT_EQ(Names(), before);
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
    EXPECT_EQ(Undo().ending, UndoEnding::kNothingToUndo);
    EXPECT_EQ(Names(), after_first);
  }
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
  hooks.keep_alive = [&] { ++pumps; };
  hooks.renames_at_once = 1;  // the close lands between two renames
  std::stop_source close;
  hooks.stop = close.get_token();
  hooks.on_progress = [&](std::int32_t done, std::int32_t total) {
    EXPECT_EQ(total, kSets);
    progress.push_back(done);
    if (progress.size() > 10) close.request_stop();
  };
  RenameJournal journal = Journal();
  const UndoReport first = UndoLastPass(TheLibrary(), hooks, journal, "now");
  EXPECT_EQ(first.ending, UndoEnding::kStopped);
  EXPECT_EQ(first.restored, 10);
  EXPECT_GE(pumps, 10);
  EXPECT_EQ(progress.front(), 0);
  const std::vector<JournalPass> passes = ParseJournal(JournalText());
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_FALSE(passes[1].ended);
  EXPECT_EQ(passes[1].undoes, passes[0].id);

  const UndoReport second = Undo();
  EXPECT_EQ(second.ending, UndoEnding::kRanToEnd);
  EXPECT_EQ(second.restored, kSets - 10);
  EXPECT_TRUE(second.failures.empty());
  EXPECT_EQ(Names(), before);
  EXPECT_EQ(Undo().ending, UndoEnding::kNothingToUndo);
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
    EXPECT_NE(report.ending, UndoEnding::kNothingToUndo);
    EXPECT_EQ(report.restored, c.restored);
    ASSERT_EQ(report.failures.size(), c.c_listed ? 1u : 0u);
    if (c.c_listed) {
      EXPECT_EQ(report.failures[0].old_name, u"C");
      EXPECT_EQ(report.failures[0].reason, SetVerdict::kTargetExists);
    }
    EXPECT_TRUE(fs::is_directory(base_ / "A") && fs::is_directory(base_ / "B"));
    EXPECT_EQ(Undo().ending, UndoEnding::kNothingToUndo);
  }
}

}  // namespace
}  // namespace fenmarrow
