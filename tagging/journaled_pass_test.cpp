// The pass with its journal: no rename that is not on the disk first, one
// flush per batch, nothing renamed once the journal fails, the library's
// lock under any spelling, and two programs writing one journal at once.
#include "tagging/journaled_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fsquery/dir_entries.h"
#include "tagging/state_file_seam.h"
#include "test_support/journal_library.h"
#include "test_support/skipped_rows.h"

namespace fenmarrow {
namespace {

namespace fs = std::filesystem;
using test::JournalLibrary;
using test::MakeSets;
using test::Utf8Of;
using test::Utf8Path;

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
  fs::create_directories(root() / "state");
  std::ofstream(root() / "state" / "fenmarrow", std::ios::binary).put('x');
  RenameJournal journal = Journal();
  const PassReport report = RunJournaledPass(test::PathOf(base_), {}, journal, "now");
  EXPECT_EQ(report.ending, PassEnding::kRenamesRefused);
  EXPECT_EQ(report.renamed, 0);
  EXPECT_EQ(report.journal_error, JournalError::kCannotMakeFolder);
  EXPECT_EQ(Names(), before);

  // The journal file itself is a folder: it cannot be appended to.
  fs::remove(root() / "state" / "fenmarrow");
  fs::create_directories(journal_file_);
  RenameJournal blocked = Journal();
  const PassReport second = RunJournaledPass(test::PathOf(base_), {}, blocked, "now");
  EXPECT_EQ(second.ending, PassEnding::kRenamesRefused);
  EXPECT_EQ(second.journal_error, JournalError::kCannotWrite);
  EXPECT_EQ(Names(), before);
}

TEST_F(JournalLibrary, AJournalInsideTheLibraryIsRefused) {
  File("A/a.jpg", 1);
  File("state/x.jpg", 1);
  RenameJournal journal(test::PathOf(base_ / "state" / "journal.txt"));
  const PassReport report = RunJournaledPass(test::PathOf(base_), {}, journal, "now");
  EXPECT_EQ(report.ending, PassEnding::kRenamesRefused);
  EXPECT_EQ(report.journal_error, JournalError::kInsideLibrary);
  EXPECT_EQ(Names(), (std::set<std::string>{"A/", "state/"}));
  // A folder beside the library whose name starts with the library's is not in it.
  RenameJournal beside(test::PathOf(root() / Utf8Path("图库2") / "journal.txt"));
  EXPECT_EQ(beside.BeginPass(JournalPassKind::kTag, test::PathOf(base_), "now"),
            JournalError::kNone);
}

TEST_F(JournalLibrary, SetsReadAheadAreJournaledInListOrderOnTheCallingThread) {
  const std::vector<std::string> sets = {"A", "B", "C", "D", "E", "F", "G", "H"};
  for (const std::string& set : sets) File(set + "/p.jpg", 1);
  std::vector<NativeString> listed;
  const FilePath base = test::PathOf(base_);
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

// Any spelling of the library finds its pass, and meets its lock.
TEST_F(JournalLibrary, APassIsFoundUnderAnySpellingOfItsFolder) {
  const bool windows = FilePath::kSeparator != '/';
  fs::create_directories(root() / "side");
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
      {"through . and ..", Utf8Of(root() / "side" / ".." / "." / Utf8Path("图库")), false},
      {"forward slashes", slashes + "/", true},
      {"another letter case", upper, true},
  };
  for (const auto& c : kSpellings) {
    SCOPED_TRACE(c.label);
    if (c.only_windows && !windows) {
      test::SkipRow(c.label, "Linux names keep their letter case and take no backslash");
      continue;
    }
    File("A/a.jpg", 1);
    const std::set<std::string> before = Names();
    Pass();
    const FilePath other = test::PathOf(Utf8Path(c.spelling));
    // While a pass holds the library, the other spelling meets its lock.
    RenameJournal holder = Journal();
    ASSERT_EQ(holder.BeginPass(JournalPassKind::kTag, test::PathOf(base_), "now"),
              JournalError::kNone);
    RenameJournal second = Journal();
    const PassReport busy = RunJournaledPass(other, {}, second, "now");
    EXPECT_EQ(busy.ending, PassEnding::kLibraryBusy);
    EXPECT_EQ(busy.journal_error, JournalError::kLibraryBusy);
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
  const fs::path other = root() / "other";
  ASSERT_TRUE(test::MakeFile(other / "B" / "b.jpg", 1));
  const std::set<std::string> before = Names();
  RenameJournal holder = Journal();
  ASSERT_EQ(holder.BeginPass(JournalPassKind::kTag, test::PathOf(base_), "now"),
            JournalError::kNone);

  const PassReport pass = Pass();
  EXPECT_EQ(pass.ending, PassEnding::kLibraryBusy);
  EXPECT_EQ(pass.visited, 0);
  EXPECT_EQ(Undo().ending, UndoEnding::kLibraryBusy);
  EXPECT_EQ(Names(), before);
  RenameJournal elsewhere = Journal();
  EXPECT_EQ(RunJournaledPass(test::PathOf(other), {}, elsewhere, "now").renamed, 1);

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
  const PassReport report = RunJournaledPass(test::PathOf(base_), hooks, journal, "now");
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
    const PassReport report = RunJournaledPass(test::PathOf(base_), {}, journal, "now");
    SetStateWriteFault(nullptr);
    EXPECT_EQ(report.ending, PassEnding::kRenamesRefused);
    EXPECT_EQ(report.journal_error, JournalError::kCannotWrite);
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
  const fs::path other = root() / "other";
  const std::set<std::string> before_here = MakeSets(base_, kSets);
  const std::set<std::string> before_there = MakeSets(other, kSets);
  PassReport here;
  PassReport there;
  std::thread first([&] {
    RenameJournal journal = Journal();
    here = RunJournaledPass(test::PathOf(base_), {}, journal, "now");
  });
  std::thread second([&] {
    RenameJournal journal = Journal();
    there = RunJournaledPass(test::PathOf(other), {}, journal, "now");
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
  EXPECT_EQ(UndoLastPass(test::PathOf(other), {}, journal, "now").restored, kSets);
  EXPECT_EQ(Names(), before_here);
  EXPECT_EQ(test::Names(other), before_there);
}

}  // namespace
}  // namespace fenmarrow
