// Sets another program holds: an image viewer or an indexer with a file or
// the folder open, for a moment or for good, and renames refused for
// permission (Controlled Folder Access, a read-only share), told apart from
// a brief lock, by the pass and by undo alike.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "faults/fault_checks.h"
#include "fsquery/call_faults.h"
#include "journal/rename_journal.h"
#include "pass/journaled_pass.h"
#include "pass/undo.h"
#include "tagging/folder_rename.h"
#include "test_support/known_difference.h"
#include "test_support/native_path.h"
#include "test_support/platform_fixture.h"
#include "test_support/skipped_rows.h"

namespace fenmarrow::faults {
namespace {

namespace fs = std::filesystem;
using test::Utf8Path;

using Clock = std::chrono::steady_clock;

// Another program's hold on a set, let go once the pass has paused for
// `released_after` (never, when that is max) on a clock that moves only when
// the pass pauses, so that the test does not wait for real. The pump is
// counted.
struct BriefLock {
  explicit BriefLock(Clock::duration release = Clock::duration::max()) : released_after(release) {}

  // The pass's clock, pause and pump. One rename at a time: the clock is
  // the calling thread's.
  void Hook(PassHooks& hooks) {
    hooks.renames_at_once = 1;
    hooks.now = [this] { return now; };
    hooks.sleep = [this](Clock::duration pause) {
      EXPECT_LE(pause, std::chrono::milliseconds(50));
      now += pause;
      if (released_after != Clock::duration::max() && waited() >= released_after) holder.reset();
    };
    hooks.keep_alive = [this] { ++pumps; };
  }
  Clock::duration waited() const { return now - Clock::time_point{}; }

  // Holds `path` against a rename until `holder` goes; false, with the row
  // `label` reported as skipped and why, where this platform cannot.
  bool Hold(const std::filesystem::path& path, const char* label) {
    if (auto held = test::HoldAgainstRename(path, &holder); !held) {
      test::SkipRow(label, "cannot hold it against a rename here: " + std::string(held.message()));
      return false;
    }
    return true;
  }

  const Clock::duration released_after;
  std::unique_ptr<test::Scoped> holder;
  Clock::time_point now{};
  int pumps = 0;
};

TEST_F(Faults, SetHeldByAnotherProgramKeepsItsName) {
  static const struct {
    const char* label;
    const char* held;  // under the base folder
    // Why Wine lets the rename through where Windows refuses it (nullptr: it
    // refuses too).
    const char* wine_differs;
  } kHeld[] = {
      // The set folder itself held for good: BriefLockIsWaitedOut.
      {"a picture in the set", "held/a.jpg",
       "Wine renames a folder while a file in it is open without FILE_SHARE_DELETE"},
  };
  int row = 0;
  for (const auto& c : kHeld) {
    SCOPED_TRACE(c.label);
    UseRowBase(++row);
    File("held/a.jpg", 10);
    File("free/b.jpg", 10);
    BriefLock lock;  // held for good
    if (!lock.Hold(base_ / Utf8Path(c.held), c.label)) continue;
    const Snapshot before = Take(base_);
    PassHooks hooks;
    lock.Hook(hooks);
    const PassOutcome outcome = RunPassIn(base_, hooks);
    lock.holder.reset();
    ExpectNothingLost(before, Take(base_));
    EXPECT_TRUE(Names().count("free [1P-10 B]/"));
    const auto expect_held_kept = [&] {
      EXPECT_TRUE(Names().count("held/")) << "renamed while held";
      ExpectBoxListsLeftAlone(outcome, 1, {"held"}, nullptr);
      ASSERT_EQ(outcome.report.failures.size(), 1u);
      const SetVerdict reason = outcome.report.failures[0].reason;
      EXPECT_TRUE(reason == SetVerdict::kInUse || reason == SetVerdict::kAccessDenied)
          << static_cast<int>(reason);
    };
    if (c.wine_differs != nullptr) {
      test::ExpectOnRealWindows(std::string(c.label) + " held open keeps the set's name",
                                c.wine_differs, expect_held_kept, [&] {
                                  EXPECT_TRUE(Names().count("held [1P-10 B]/"));
                                  ExpectBoxListsLeftAlone(outcome, 0, {}, nullptr);
                                });
    } else {
      expect_held_kept();
    }
  }
}

TEST_F(Faults, BriefLockIsWaitedOut) {
  static const struct {
    const char* label;
    const char* held;                // under the base folder
    Clock::duration released_after;  // Clock::duration::max(): never
    bool renamed;
    // Why Wine answers otherwise than Windows on NTFS (nullptr: it does not).
    const char* wine_differs;
  } kLocks[] = {
      {"the set folder, for 300 ms", "held", std::chrono::milliseconds(300), true, nullptr},
      {"the set folder, for good", "held", Clock::duration::max(), false, nullptr},
      {"a picture in the set, for 300 ms", "held/a.jpg", std::chrono::milliseconds(300), true,
       "Wine renames a folder at once while a file in it is open without FILE_SHARE_DELETE"},
  };
  int row = 0;
  for (const auto& c : kLocks) {
    SCOPED_TRACE(c.label);
    UseRowBase(++row);
    File("held/a.jpg", 10);
    File("free/b.jpg", 10);
    // A handle without delete sharing on Windows; a mount on the set folder
    // on Linux, whose rename then fails with EBUSY.
    BriefLock lock(c.released_after);
    if (!lock.Hold(base_ / Utf8Path(c.held), c.label)) continue;
    PassHooks hooks;
    lock.Hook(hooks);
    const Snapshot before = Take(base_);
    const PassOutcome outcome = RunPassIn(base_, hooks);
    lock.holder.reset();
    ExpectNothingLost(before, Take(base_));
    EXPECT_TRUE(Names().count("free [1P-10 B]/"));
    EXPECT_GT(lock.pumps, 0);
    const auto expect_waited = [&] {
      EXPECT_EQ(Names().count("held [1P-10 B]/") == 1, c.renamed) << outcome.box;
      if (c.renamed) {
        EXPECT_GE(lock.waited(), c.released_after);
        EXPECT_LT(lock.waited(), std::chrono::milliseconds(600));
        ExpectBoxListsLeftAlone(outcome, 0, {}, nullptr);
      } else {
        EXPECT_GE(lock.waited(), std::chrono::seconds(2));
        EXPECT_LT(lock.waited(), std::chrono::seconds(3));
        ExpectBoxListsLeftAlone(outcome, 1, {"held"},
                                "held：其中的文件正被其他程序使用，请关闭那个程序后再试");
      }
    };
    if (c.wine_differs != nullptr) {
      // Wine renames at once: no wait at all.
      test::ExpectOnRealWindows(c.label, c.wine_differs, expect_waited, [&] {
        EXPECT_TRUE(Names().count("held [1P-10 B]/")) << outcome.box;
        EXPECT_EQ(lock.waited(), Clock::duration::zero());
        ExpectBoxListsLeftAlone(outcome, 0, {}, nullptr);
      });
    } else {
      expect_waited();
    }
  }
}

// A volume that answers "in use" to every rename (a read-only share seen
// through Wine does) must not cost the whole wait for each set: after a few
// sets in a row were in use for all of it, the rest are tried once each.
// Every set here is held for good, so each one's wait ends in full or at
// once, and the clock counts the waits.
TEST_F(Faults, EverySetInUseCostsOnlyAFewFullWaits) {
  constexpr int kSets = 8;
  std::vector<std::unique_ptr<test::Scoped>> holders(kSets);
  std::set<std::string> names;
  for (int i = 0; i < kSets; ++i) {
    const std::string set = "set" + std::to_string(i);
    File(set + "/a.jpg", 10);
    names.insert(set + "/");
  }
  for (int i = 0; i < kSets; ++i) {
    const auto held = test::HoldAgainstRename(base_ / ("set" + std::to_string(i)), &holders[i]);
    if (!held) GTEST_SKIP() << "cannot hold a set against a rename here: " << held.message();
  }
  BriefLock clock;  // the holds above never go: only its clock
  PassHooks hooks;
  clock.Hook(hooks);
  const Snapshot before = Take(base_);
  const PassOutcome outcome = RunPassIn(base_, hooks);
  holders.clear();
  ExpectNothingLost(before, Take(base_));
  EXPECT_EQ(Names(), names);
  ASSERT_EQ(outcome.report.failures.size(), static_cast<std::size_t>(kSets)) << outcome.box;
  for (const FolderFailure& failure : outcome.report.failures) {
    EXPECT_EQ(failure.reason, SetVerdict::kInUse);
  }
  // Each full wait is 2 s and one pause at most past it; the tries without
  // a wait move the clock not at all.
  EXPECT_GE(clock.waited(), kFullWaitsBeforeGivingUp * std::chrono::seconds(2));
  EXPECT_LT(clock.waited(), (kFullWaitsBeforeGivingUp + 1) * std::chrono::seconds(2));
}

// What a real PC answers and Wine cannot: renames refused by Controlled
// Folder Access, a deny rule or a read-only share, told from a brief lock,
// injected at the Win32 calls. Error codes by value, as winerror.h has them.
TEST_F(Faults, PermissionRefusalIsToldFromABriefLock) {
  if (!test::IsWindowsBuild()) {
    GTEST_SKIP() << "the call seam answers Win32 calls (MoveFileExW, CreateFileW); the Linux "
                    "refusals are real ones (BaseFolderOnTmpfsOrReadOnlyMount)";
  }
  constexpr std::uint32_t kAccessDenied = 5;
  constexpr std::uint32_t kSharingViolation = 32;
  constexpr std::uint32_t kWriteProtect = 19;
  constexpr std::uint32_t kPathNotFound = 3;
  static const struct {
    const char* label;
    std::uint32_t rename_error;
    int rename_failures;
    std::uint32_t open_error;  // 0: the opens are made
    int open_failures;
    int opens_made_first;  // opens made before the failures begin
    bool renamed;          // both sets end up with their tags
    bool waited;           // the test's clock moved on
    SetVerdict refusal;    // when not renamed: why, said once for the pass
    const char* box_says;
  } kRefusals[] = {
      {"Controlled Folder Access: the rename and the open denied", kAccessDenied, kEveryCall,
       kAccessDenied, kEveryCall, 0, false, false, SetVerdict::kAccessDenied, "受控制文件夹的访问"},
      // The folder may go, but its parent takes no new folder: a share whose
      // root lets no one add one. The first set's folder opens; every open
      // after that is denied.
      {"the folder that holds the sets lets no one add a folder", kAccessDenied, kEveryCall,
       kAccessDenied, kEveryCall, 1, false, false, SetVerdict::kAccessDenied, "受控制文件夹的访问"},
      {"a write-protected card, or a read-only share", kWriteProtect, kEveryCall, 0, 0, 0, false,
       false, SetVerdict::kWriteProtected, "写保护开关"},
      {"a write-protected card whose opens are refused too", kAccessDenied, kEveryCall,
       kWriteProtect, kEveryCall, 1, false, false, SetVerdict::kWriteProtected, "写保护开关"},
      {"a file inside held open for a moment: the opens are allowed", kAccessDenied, 3, 0, 0, 0,
       true, true, SetVerdict::kDone, nullptr},
      {"the folder itself held open for a moment", kAccessDenied, 2, kSharingViolation, 2, 0, true,
       true, SetVerdict::kDone, nullptr},
      {"another program holds the folder that holds the sets for a moment", kAccessDenied, 2,
       kSharingViolation, 2, 1, true, true, SetVerdict::kDone, nullptr},
      {"a share that will not take the new name", kPathNotFound, kEveryCall, 0, 0, 0, false, false,
       SetVerdict::kNewNameRefused, "磁盘不接受新名称"},
  };
  int row = 0;
  for (const auto& c : kRefusals) {
    SCOPED_TRACE(c.label);
    UseRowBase(++row);
    File("A/a.jpg", 10);
    File("B/b.jpg", 20);
    File("Tagged [1P-30 B]/c.jpg", 30);  // already tagged: no rename to refuse
    const Snapshot before = Take(base_);
    BriefLock clock;  // nothing held: only its clock
    PassHooks hooks;
    clock.Hook(hooks);
    PassOutcome outcome;
    {
      const ScopedCallFailure rename(FaultyCall::kMoveFileEx, c.rename_error, c.rename_failures);
      const ScopedCallFailure open(FaultyCall::kCreateFile, c.open_error, c.open_failures,
                                   c.opens_made_first);
      outcome = RunPassIn(base_, hooks);
    }
    ExpectNothingLost(before, Take(base_));
    EXPECT_EQ(clock.waited() != Clock::duration::zero(), c.waited)
        << "waited " << clock.waited().count();
    EXPECT_LT(clock.waited(), std::chrono::seconds(2));
    if (c.renamed) {
      EXPECT_EQ(Names(),
                std::set<std::string>({"A [1P-10 B]/", "B [1P-20 B]/", "Tagged [1P-30 B]/"}));
      ExpectBoxListsLeftAlone(outcome, 0, {}, nullptr);
      continue;
    }
    EXPECT_EQ(Names(), std::set<std::string>({"A/", "B/", "Tagged [1P-30 B]/"}));
    if (c.refusal == SetVerdict::kNewNameRefused) {
      ExpectBoxListsLeftAlone(outcome, 2, {"A", "B"}, c.box_says);
      EXPECT_EQ(outcome.box.find(kFolderGone), std::string::npos) << outcome.box;
    } else {
      ExpectBoxSaysEveryRenameRefused(outcome, 2, c.refusal);
      EXPECT_NE(outcome.box.find(c.box_says), std::string::npos) << outcome.box;
    }
  }
}

// On Linux a user without the right to rename gets EACCES (no write right on
// the folder that holds the sets) or EPERM (a sticky folder, as /tmp or a
// shared drop folder, whose sets are another user's): refusals that stay,
// said at once, never waited out as a brief lock. Root is refused neither,
// so the pass runs as an unprivileged user, as a user's own pass does.
TEST_F(Faults, LinuxPermissionRefusalIsToldAtOnce) {
  if (test::IsWindowsBuild()) {
    GTEST_SKIP() << "Windows' refusals are injected at its calls "
                    "(PermissionRefusalIsToldFromABriefLock)";
  }
  static const struct {
    const char* label;
    bool sticky;  // else: no write right on the folder that holds the sets
  } kRefusals[] = {
      {"no write right on the folder that holds the sets (EACCES)", false},
      {"another user's sets in a sticky folder (EPERM)", true},
  };
  int row = 0;
  for (const auto& c : kRefusals) {
    SCOPED_TRACE(c.label);
    UseRowBase(++row, "base");
    if (auto given = test::GiveToUnprivilegedUser(root()); !given) {
      test::SkipRow(c.label, "cannot hand the folders to an unprivileged user: " +
                                 std::string(given.message()));
      continue;
    }
    // Made after the hand-over: this process's own, not the pass's user's.
    const fs::path probe = base_.parent_path() / "probe";
    ASSERT_TRUE(test::MakeFolders(probe / "p"));
    if (c.sticky) UseBase(base_.parent_path() / "sticky");
    File("A/a.jpg", 10);
    File("B/b.jpg", 20);
    const Snapshot before = Take(base_);
    const fs::perms locked = c.sticky ? fs::perms::all | fs::perms::sticky_bit
                                      : fs::perms::owner_read | fs::perms::owner_exec |
                                            fs::perms::group_read | fs::perms::group_exec |
                                            fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(probe, locked);
    fs::permissions(base_, locked);
    locked_.push_back(base_);
    locked_.push_back(probe);
    const fs::path base = base_;
    // In a child without root's rights: a mark when the probe shows that
    // this user is refused nothing, else what the pass did and its box.
    std::string said;
    const auto ran = test::RunUnprivileged(
        [&]() -> std::string {
          std::error_code error;
          fs::rename(probe / "p", probe / "q", error);
          if (!error) return "\x01allowed";
          BriefLock clock;  // nothing held: only its clock
          PassHooks hooks;
          clock.Hook(hooks);
          const PassOutcome outcome = RunPassIn(base, hooks);
          std::string text = std::to_string(outcome.report.renamed) + " " +
                             std::to_string(clock.waited().count()) + " " +
                             std::to_string(clock.pumps) + " ";
          for (const FolderFailure& failure : outcome.report.failures) {
            text += std::to_string(static_cast<int>(failure.reason)) + ",";
          }
          return text + "\n" + outcome.box;
        },
        &said);
    test::UnlockFolder(base_);
    test::UnlockFolder(probe);
    if (!ran || said == "\x01allowed") {
      test::SkipRow(c.label,
                    ran ? "this user is refused nothing here (it owns the folders, or is "
                          "root without a way to drop it)"
                        : "cannot run the pass without rights here: " + std::string(ran.message()));
      continue;
    }
    ExpectNothingLost(before, Take(base_));
    EXPECT_EQ(Names(), std::set<std::string>({"A/", "B/"}));
    const std::size_t newline = said.find('\n');
    ASSERT_NE(newline, std::string::npos) << said;
    const std::string access_denied = std::to_string(static_cast<int>(SetVerdict::kAccessDenied));
    // Nothing renamed, no time waited, both refused for permission.
    EXPECT_EQ(said.substr(0, newline).substr(0, 4), "0 0 ") << said;
    EXPECT_TRUE(said.substr(0, newline).ends_with(" " + access_denied + "," + access_denied + ","))
        << said;
    PassOutcome outcome;
    outcome.boxes_shown = 1;
    outcome.box = said.substr(newline + 1);
    outcome.report.failures.resize(2, {u"", u"", SetVerdict::kAccessDenied});
    ExpectBoxSaysPermissionRefused(outcome, 2);
  }
}

// Right after a pass, a thumbnailer reads the sets it renamed: the undo
// waits out a brief lock by the same rule as the pass, on the same clock,
// pumping the window meanwhile.
TEST_F(Faults, BriefLockIsWaitedOutByUndo) {
  static const struct {
    const char* label;
    Clock::duration released_after;  // Clock::duration::max(): never
    bool restored;
  } kLocks[] = {
      {"the set folder, for 300 ms", std::chrono::milliseconds(300), true},
      {"the set folder, for good", Clock::duration::max(), false},
  };
  int row = 0;
  for (const auto& c : kLocks) {
    SCOPED_TRACE(c.label);
    UseRowBase(++row);
    File("held/a.jpg", 10);
    File("free/b.jpg", 10);
    const Snapshot before = Take(base_);
    RenameJournal journal(test::PathOf(root() / ("state" + std::to_string(row)) / "journal.txt"));
    const Library base = Library::Open(test::PathOf(base_)).value();
    ASSERT_EQ(RunJournaledPass(base, {}, journal, "now").renamed, 2);
    BriefLock lock(c.released_after);
    if (!lock.Hold(base_ / "held [1P-10 B]", c.label)) continue;
    PassHooks hooks;
    lock.Hook(hooks);
    const UndoReport undo = UndoLastPass(base, hooks, journal, "now");
    lock.holder.reset();
    ExpectNothingLost(before, Take(base_));
    EXPECT_GT(lock.pumps, 0);
    EXPECT_TRUE(Names().count("free/"));
    if (c.restored) {
      EXPECT_EQ(undo.restored, 2);
      EXPECT_TRUE(undo.failures.empty());
      EXPECT_GE(lock.waited(), c.released_after);
      EXPECT_LT(lock.waited(), std::chrono::milliseconds(600));
      EXPECT_EQ(Names(), (std::set<std::string>{"held/", "free/"}));
    } else {
      EXPECT_EQ(undo.restored, 1);
      ASSERT_EQ(undo.failures.size(), 1u);
      EXPECT_EQ(undo.failures[0].reason, SetVerdict::kInUse);
      EXPECT_GE(lock.waited(), std::chrono::seconds(2));
      EXPECT_LT(lock.waited(), std::chrono::seconds(3));
    }
  }
}

}  // namespace
}  // namespace fenmarrow::faults
