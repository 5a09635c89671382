// The pass with its journal: no rename that is not on the disk first, one
// flush per batch, nothing renamed once the journal fails, the library's
// lock under any spelling, and two programs writing one journal at once.
#include "pass/journaled_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "fsquery/dir_entries.h"
#include "fsquery/file_path.h"
#include "journal/state_file_seam.h"
#include "tagging/folder_rename_seam.h"
#include "test_support/journal_library.h"
#include "test_support/pass_report.h"
#include "test_support/skipped_rows.h"
#include "test_support/wait.h"
#include "text/natural_order.h"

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
  const PassReport report = RunJournaledPass(TheLibrary(), {}, journal, "now");
  EXPECT_EQ(report.ending, PassEnding::kRenamesRefused);
  EXPECT_EQ(report.renamed, 0);
  EXPECT_EQ(report.journal_error, JournalError::kCannotMakeFolder);
  EXPECT_EQ(Names(), before);

  // The journal file itself is a folder: it cannot be appended to.
  fs::remove(root() / "state" / "fenmarrow");
  fs::create_directories(journal_file_);
  RenameJournal blocked = Journal();
  const PassReport second = RunJournaledPass(TheLibrary(), {}, blocked, "now");
  EXPECT_EQ(second.ending, PassEnding::kRenamesRefused);
  EXPECT_EQ(second.journal_error, JournalError::kCannotWrite);
  EXPECT_EQ(Names(), before);
}

TEST_F(JournalLibrary, AJournalInsideTheLibraryIsRefused) {
  File("A/a.jpg", 1);
  File("state/x.jpg", 1);
  RenameJournal journal(test::PathOf(base_ / "state" / "journal.txt"));
  const PassReport report = RunJournaledPass(TheLibrary(), {}, journal, "now");
  EXPECT_EQ(report.ending, PassEnding::kRenamesRefused);
  EXPECT_EQ(report.journal_error, JournalError::kInsideLibrary);
  EXPECT_EQ(Names(), (std::set<std::string>{"A/", "state/"}));
  // A folder beside the library whose name starts with the library's is not in it.
  RenameJournal beside(test::PathOf(root() / Utf8Path("图库2") / "journal.txt"));
  EXPECT_EQ(beside.BeginPass(JournalPassKind::kTag, TheLibrary(), "now"), JournalError::kNone);
}

// The renames of a batch run side by side, but the sets are journaled and
// reported in list order.
TEST_F(JournalLibrary, SetsAreJournaledAndReportedInListOrder) {
  const std::vector<std::string> sets = {"A", "B", "C", "D", "E", "F", "G", "H"};
  for (const std::string& set : sets) File(set + "/p.jpg", 1);
  // List order is by name, whatever order the disk lists them in.
  std::vector<NativeString> listed;
  for (const std::string& set : sets) listed.push_back(test::NameOf(set));

  PassHooks hooks;
  hooks.read_ahead = 4;
  hooks.renames_at_once = 4;
  RenameJournal journal = Journal();
  const Library library = TheLibrary();
  PassRun run(library, RenameMode::kRename, &journal, "now", hooks);
  std::vector<NativeString> reported;
  while (const std::optional<std::vector<VisitedSet>> batch = run.Next()) {
    for (const VisitedSet& set : *batch) reported.push_back(set.plan.old_name);
  }
  EXPECT_EQ(run.Finish().renamed, 8);
  EXPECT_EQ(reported, listed);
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
    const Library other = Library::Open(test::PathOf(Utf8Path(c.spelling))).value();
    // While a pass holds the library, the other spelling meets its lock.
    RenameJournal holder = Journal();
    ASSERT_EQ(holder.BeginPass(JournalPassKind::kTag, TheLibrary(), "now"), JournalError::kNone);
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
  ASSERT_EQ(holder.BeginPass(JournalPassKind::kTag, TheLibrary(), "now"), JournalError::kNone);

  const PassReport pass = Pass();
  EXPECT_EQ(pass.ending, PassEnding::kLibraryBusy);
  EXPECT_EQ(pass.visited, 0);
  EXPECT_EQ(Undo().ending, UndoEnding::kLibraryBusy);
  EXPECT_EQ(Names(), before);
  RenameJournal elsewhere = Journal();
  EXPECT_EQ(
      RunJournaledPass(Library::Open(test::PathOf(other)).value(), {}, elsewhere, "now").renamed,
      1);

  holder.EndPass(false);
  EXPECT_EQ(Pass().renamed, 1);
}

// The intents of up to 32 renames reach the disk in one write and one
// flush before the first of them is made.
TEST_F(JournalLibrary, FlushesOncePerBatchAndRenamesOnlyWhatIsOnTheDisk) {
  constexpr int kSets = 70;
  MakeSets(base_, kSets);
  RenameJournal journal = Journal();
  std::mutex mutex;
  int asked = 0;
  int missing = 0;
  int early = 0;
  // Each rename, on whichever thread makes it, as it is about to be made.
  SetRenameObserver([&](NativeStringView from, NativeStringView to) {
    const std::lock_guard<std::mutex> lock(mutex);
    // The flush of this set's batch has ended: it is on the disk, not only
    // written.
    early += journal.flushes() >= static_cast<std::int64_t>(test::BatchesFor(asked + 1)) ? 0 : 1;
    ++asked;
    // What the file holds now, read as another program would.
    bool found = false;
    for (const JournalPass& pass : ParseJournal(JournalText())) {
      for (const JournalRename& rename : pass.renames) {
        found = found ||
                (pass.id == journal.pass_id() && rename.old_name == from && rename.new_name == to);
      }
    }
    missing += found ? 0 : 1;
  });
  const PassReport report = RunJournaledPass(TheLibrary(), {}, journal, "now");
  SetRenameObserver(nullptr);
  EXPECT_EQ(report.renamed, kSets);
  EXPECT_EQ(asked, kSets);
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(early, 0);
  EXPECT_EQ(journal.flushes(), 7);  // 1 + 2 + 4 + 8 + 16 + 32 + 7
  const std::vector<JournalPass> passes = ParseJournal(JournalText());
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_TRUE(passes[0].ended);
  for (const JournalRename& rename : passes[0].renames) {
    EXPECT_EQ(rename.outcome, JournalOutcome::kRenamed);
  }
}

// A share may make a rename and then lose the answer (a reconnect, a
// replayed request that answers "not found"): the folders are looked at
// before the mark is written, and the rename counts as made, for the box
// and for undo. Only a folder under the new name tells that: a set moved
// away meanwhile, with a file made under its new name, was not renamed.
TEST_F(JournalLibrary, ARenameThatHappenedDespiteAnErrorIsMarkedMade) {
  static const struct {
    const char* label;
    bool server_renames;  // else: moved away, a file made under the new name
    std::set<std::string> names_after;
    JournalOutcome mark;
  } kCases[] = {
      {"the server made the rename", true, {"A [1P-1 B]/"}, JournalOutcome::kRenamed},
      {"moved away, a file under the new name",
       false,
       {"A moved/", "A [1P-1 B]"},
       JournalOutcome::kKept},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(base_);
    fs::remove_all(journal_file_);
    fs::create_directories(base_);
    File("A/a.jpg", 1);
    const std::set<std::string> before = Names();
    // The request arrives, and the client then finds its source gone.
    bool made = false;
    SetRenameObserver([&](NativeStringView from, NativeStringView to) {
      if (made) return;
      made = true;
      const fs::path source = base_ / fs::path(NativeString(from));
      if (c.server_renames) {
        fs::rename(source, base_ / fs::path(NativeString(to)));
      } else {
        fs::rename(source, base_ / "A moved");
        std::ofstream(base_ / fs::path(NativeString(to)), std::ios::binary).put('x');
      }
    });
    const PassReport report = Pass();
    SetRenameObserver(nullptr);
    EXPECT_EQ(Names(), c.names_after);
    const std::vector<JournalPass> passes = ParseJournal(JournalText());
    ASSERT_EQ(passes.size(), 1u);
    ASSERT_EQ(passes[0].renames.size(), 1u);
    EXPECT_EQ(passes[0].renames[0].outcome, c.mark);
    if (c.server_renames) {
      EXPECT_EQ(report.renamed, 1);
      EXPECT_TRUE(report.failures.empty());
      EXPECT_EQ(Undo().restored, 1);
      EXPECT_EQ(Names(), before);
    } else {
      EXPECT_EQ(report.renamed, 0);
      ASSERT_EQ(report.failures.size(), 1u);
      EXPECT_EQ(report.failures[0].reason, SetVerdict::kSourceMissing);
      EXPECT_TRUE(fs::is_regular_file(base_ / "A [1P-1 B]"));
    }
  }
}

// The renames of a batch are side by side: a rename held on the disk (a
// share's round trips) does not hold the others back.
TEST_F(JournalLibrary, RenamesOfABatchRunSideBySide) {
  // Batches of 1, 2, 4 and 8: the fourth is the one held.
  constexpr int kSets = 15;
  constexpr int kBefore = 7;
  constexpr int kAtOnce = 4;
  MakeSets(base_, kSets);
  std::mutex mutex;
  int started = 0;
  int in_flight = 0;
  int most = 0;
  test::Gate all_in_flight;
  // Each rename of the fourth batch waits until kAtOnce of them are in
  // flight together: were they one after another, the first would wait
  // forever (the gate's patience, then fail).
  SetRenameObserver([&](NativeStringView, NativeStringView) {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      if (++started <= kBefore) return;
      most = std::max(most, ++in_flight);
      if (in_flight == kAtOnce) all_in_flight.Open();
    }
    EXPECT_TRUE(all_in_flight.Pass()) << "the renames did not run side by side";
    const std::lock_guard<std::mutex> lock(mutex);
    --in_flight;
  });
  PassHooks hooks;
  hooks.renames_at_once = kAtOnce;
  const PassReport report = Pass(hooks);
  SetRenameObserver(nullptr);
  EXPECT_EQ(report.renamed, kSets);
  EXPECT_EQ(most, kAtOnce);
  EXPECT_EQ(Undo().restored, kSets);
}

// Linux takes the renames in one folder one at a time, whoever asks them:
// there a batch renames on one thread, so that the folder is free for the
// readers' lookups between two renames instead of held by a queue of them.
TEST_F(JournalLibrary, OnLinuxABatchRenamesOnOneThread) {
  if (!kRenamesInAFolderGoOneAtATime) {
    GTEST_SKIP() << "Windows renames side by side (RenamesOfABatchRunSideBySide)";
  }
  constexpr int kSets = 15;  // batches of 1, 2, 4 and 8
  MakeSets(base_, kSets);
  std::mutex mutex;
  std::set<std::thread::id> threads;
  SetRenameObserver([&](NativeStringView, NativeStringView) {
    const std::lock_guard<std::mutex> lock(mutex);
    threads.insert(std::this_thread::get_id());
  });
  const PassReport report = Pass();
  SetRenameObserver(nullptr);
  EXPECT_EQ(report.renamed, kSets);
  EXPECT_EQ(threads.size(), 1u);
}

// On a share the renames wait on the network: the next batch is read while
// a batch renames. The sets beyond the first batch are held from being
// read until a rename has begun, and that rename is held until one of them
// was read: were reading and renaming one after another, the rename would
// wait forever (the gate's patience, then fail).
TEST_F(JournalLibrary, TheNextBatchIsReadWhileABatchRenames) {
  constexpr int kSets = 40;
  const std::set<std::string> before = MakeSets(base_, kSets);
  // The first batch in the pass's order (its first set): as file managers
  // list the names.
  std::vector<NativeString> listed;
  for (const DirEntry& entry : DirEntries(test::PathOf(base_))) listed.push_back(entry.native_name);
  std::sort(listed.begin(), listed.end(), [](const NativeString& a, const NativeString& b) {
    return NaturalLess(NameForDisplay(a), NameForDisplay(b));
  });
  const std::set<NativeString> first_batch(listed.begin(), listed.begin() + RenameBatchSize(0));
  test::Gate renaming;
  test::Gate next_read;
  ScanProbe probe;
  probe.listing_opened = [&](NativeStringView folder) {
    if (first_batch.contains(NativeString(folder))) return;
    if (!renaming.Pass()) return;  // reported by the rename that waits for it
    next_read.Open();
  };
  std::atomic<int> held{0};
  SetRenameObserver([&](NativeStringView from, NativeStringView) {
    if (!first_batch.contains(NativeString(from))) return;
    ++held;
    renaming.Open();
    EXPECT_TRUE(next_read.Pass()) << "the next batch was not read while this one renamed";
  });
  PassHooks hooks;
  hooks.probe = &probe;
  RenameJournal journal = Journal();
  const PassReport report = RunJournaledPass(TheLibrary(), hooks, journal, "now");
  SetRenameObserver(nullptr);
  renaming.Open();
  EXPECT_EQ(report.renamed, kSets);
  EXPECT_EQ(report.visited, kSets);
  EXPECT_EQ(held.load(), static_cast<int>(RenameBatchSize(0)));
  // 1 + 2 + 4 + 8 + 16 + 9: each intent on the disk before its rename
  EXPECT_EQ(journal.flushes(), 6);
  EXPECT_EQ(Undo().restored, kSets);
  EXPECT_EQ(Names(), before);
}

// A close in the middle of a batch: the renames in flight finish, none
// more starts, and the journal says exactly what was done, for undo.
TEST_F(JournalLibrary, AStopMidBatchStartsNoMoreRenamesAndUndoTakesBackExactly) {
  // Batches of 1, 2, 4 and 3: the close comes in the third.
  constexpr int kSets = 10;
  constexpr int kBefore = 3;
  constexpr int kAtOnce = 3;
  const std::set<std::string> before = MakeSets(base_, kSets);
  std::stop_source close;
  std::mutex mutex;
  int started = 0;
  test::Gate held;
  // The first kAtOnce renames of the third batch are held until the close
  // has come; any that starts after it is a fault.
  int started_after_close = 0;
  SetRenameObserver([&](NativeStringView, NativeStringView) {
    int mine;
    {
      const std::lock_guard<std::mutex> lock(mutex);
      mine = ++started;
      if (close.stop_requested()) ++started_after_close;
    }
    if (mine <= kBefore) return;
    if (mine == kBefore + kAtOnce) close.request_stop();
    EXPECT_TRUE(held.Pass());
  });
  PassHooks hooks;
  hooks.renames_at_once = kAtOnce;
  hooks.stop = close.get_token();
  hooks.keep_alive = [&] {
    if (close.stop_requested()) held.Open();
  };
  RenameJournal journal = Journal();
  const PassReport report = RunJournaledPass(TheLibrary(), hooks, journal, "now");
  SetRenameObserver(nullptr);
  EXPECT_EQ(report.ending, PassEnding::kStopped);
  EXPECT_EQ(started, kBefore + kAtOnce);
  EXPECT_EQ(started_after_close, 0);
  EXPECT_EQ(report.renamed, kBefore + kAtOnce);
  int tagged = 0;
  for (const std::string& name : Names()) tagged += name.find('[') != name.npos ? 1 : 0;
  EXPECT_EQ(tagged, kBefore + kAtOnce);
  // The journal holds every intent of the batch and a mark for each rename
  // made; undo takes back exactly those.
  const std::vector<JournalPass> passes = ParseJournal(JournalText());
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_FALSE(passes[0].ended);
  int marked = 0;
  for (const JournalRename& rename : passes[0].renames) {
    marked += rename.outcome == JournalOutcome::kRenamed ? 1 : 0;
    EXPECT_NE(rename.outcome, JournalOutcome::kKept);
  }
  EXPECT_EQ(marked, kBefore + kAtOnce);
  const UndoReport undo = Undo();
  EXPECT_EQ(undo.restored, kBefore + kAtOnce);
  EXPECT_TRUE(undo.failures.empty());
  EXPECT_EQ(Names(), before);
}

// The disk fills up at the N-th record: nothing from there on is renamed,
// the pass says why, and undo takes back what was renamed.
TEST_F(JournalLibrary, AJournalFailingAtTheNthRecordRenamesNothingAfterIt) {
  static const struct {
    const char* label;
    int failing_record;  // 1-based, counted over the intents
    bool part_written;   // the write gets half its bytes to the file
    int renamed;         // whole batches before the failing one (1, 2, 4, 8, 16, 32, ...)
  } kFaults[] = {
      {"the first record", 1, false, 0},
      {"the 40th record, cut half way", 40, true, 31},
      {"the 70th record", 70, false, 63},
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
    const PassReport report = RunJournaledPass(TheLibrary(), {}, journal, "now");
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
    here = RunJournaledPass(TheLibrary(), {}, journal, "now");
  });
  std::thread second([&] {
    RenameJournal journal = Journal();
    there = RunJournaledPass(Library::Open(test::PathOf(other)).value(), {}, journal, "now");
  });
  first.join();
  second.join();
  EXPECT_EQ(here.renamed, kSets);
  EXPECT_EQ(there.renamed, kSets);
  // Every line of the file is one whole record.
  const std::string text = JournalText();
  std::size_t records = 0;
  // A header, where the folder is, an intent and a mark per rename, an end.
  for (const JournalPass& pass : ParseJournal(text)) records += 2 + 2 * pass.renames.size() + 1;
  EXPECT_EQ(records, static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
  EXPECT_EQ(Undo().restored, kSets);
  RenameJournal journal = Journal();
  EXPECT_EQ(UndoLastPass(Library::Open(test::PathOf(other)).value(), {}, journal, "now").restored,
            kSets);
  EXPECT_EQ(Names(), before_here);
  EXPECT_EQ(test::Names(other), before_there);
}

}  // namespace
}  // namespace fenmarrow
