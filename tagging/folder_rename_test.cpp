// The rename of one set: never over what holds the new name, on a file
// system that refuses to replace by itself and on one where only the check
// made first stands in the way; a refusal that stays (no right, a volume
// that takes no change) told from a brief lock; and the 260-character limit
// a tag may push a path to.
#include "tagging/folder_rename.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fsquery/call_faults.h"
#include "tagging/folder_rename_seam.h"
#include "tagging/set_plan.h"
#include "tagging/tagging_pass.h"
#include "test_support/known_difference.h"
#include "test_support/native_path.h"
#include "test_support/platform_fixture.h"
#include "test_support/skipped_rows.h"
#include "test_support/temp_tree.h"

namespace fenmarrow {
namespace {

namespace fs = std::filesystem;
using test::Utf8Path;

// Folders of sets in a tree of the test's own; the rename's seam is off
// again after each test.
class FolderRename : public test::LibraryTest {
 protected:
  void TearDown() override {
    SimulateRenameWithoutNoReplace(false);
    for (const fs::path& at : mounts_) test::Unmount(at);
  }

  // Renames old_name to new_name in `folder` (under the base folder), either
  // way of renaming.
  RenameResult Rename(const std::string& folder, std::string_view old_name,
                      std::string_view new_name, bool without_no_replace) {
    SimulateRenameWithoutNoReplace(without_no_replace);
    const RenameResult result =
        RenameFolder(test::PathOf(base_ / folder), AsciiName(old_name), AsciiName(new_name));
    SimulateRenameWithoutNoReplace(false);
    return result;
  }

  // An ASCII name as it is on disk.
  static NativeString AsciiName(std::string_view name) {
    return NativeString(name.begin(), name.end());
  }

  std::vector<fs::path> mounts_;  // undone when the test ends
};

std::string WayOf(bool without_no_replace) {
  return without_no_replace ? "checked first" : "refused by the file system";
}

TEST_F(FolderRename, NeverReplacesWhatHoldsTheNewName) {
  static const struct {
    const char* label;
    const char* taken_by;  // "folder" (empty), "file", or nullptr: the name is free
    RenameResult result;
    std::set<std::string> names_after;
  } kCases[] = {
      {"empty folder", "folder", RenameResult::kTargetExists, {"S/", "S [1P-5 B]/"}},
      {"file", "file", RenameResult::kTargetExists, {"S/", "S [1P-5 B]"}},
      {"free", nullptr, RenameResult::kRenamed, {"S [1P-5 B]/"}},
  };
  int row = 0;
  for (const bool without_no_replace : {false, true}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(c.label) + ", " + WayOf(without_no_replace));
      const std::string folder = "row" + std::to_string(++row);
      const std::string taken_by = c.taken_by != nullptr ? c.taken_by : "";
      File(folder + "/S/a.jpg", 5);
      if (taken_by == "folder") Folder(folder + "/S [1P-5 B]");
      if (taken_by == "file") File(folder + "/S [1P-5 B]", 3);
      EXPECT_EQ(Rename(folder, "S", "S [1P-5 B]", without_no_replace), c.result);
      EXPECT_EQ(test::Names(base_ / folder), c.names_after);
      // The set's picture went wherever the set went; the empty folder or
      // the file that held the name is still what it was.
      const std::string set = c.result == RenameResult::kRenamed ? "S [1P-5 B]" : "S";
      EXPECT_EQ(fs::file_size(base_ / folder / Utf8Path(set) / "a.jpg"), 5u);
      if (taken_by == "folder") {
        EXPECT_TRUE(fs::is_empty(base_ / folder / "S [1P-5 B]"));
      }
      if (taken_by == "file") {
        EXPECT_EQ(fs::file_size(base_ / folder / "S [1P-5 B]"), 3u);
      }
    }
  }
}

TEST_F(FolderRename, ThatOnlyChangesLetterCase) {
  // The volume decides: on a case-insensitive one "summer" and "SUMMER" are
  // one folder, so a twin cannot exist beside it.
  Folder("probe");
  const bool ignores_case = fs::exists(base_ / "PROBE");
  fs::remove(base_ / "probe");
  static const struct {
    const char* label;
    std::vector<std::string> folders;
    RenameResult result;
    std::set<std::string> names_after;
    bool needs_case_sensitive_volume;
  } kCases[] = {
      {"alone", {"summer"}, RenameResult::kRenamed, {"SUMMER/"}, false},
      {"beside a twin that differs in case",
       {"summer", "SUMMER"},
       RenameResult::kTargetExists,
       {"summer/", "SUMMER/"},
       true},
  };
  int row = 0;
  for (const bool without_no_replace : {false, true}) {
    for (const auto& c : kCases) {
      const std::string label = std::string(c.label) + ", " + WayOf(without_no_replace);
      SCOPED_TRACE(label);
      if (c.needs_case_sensitive_volume && ignores_case) {
        test::SkipRow(label, "this volume ignores letter case: no twin can be made");
        continue;
      }
      const std::string folder = "row" + std::to_string(++row);
      for (const std::string& name : c.folders) File(folder + "/" + name + "/" + name + ".jpg", 7);
      const RenameResult result = Rename(folder, "summer", "SUMMER", without_no_replace);
      test::ExpectOnRealWindows(
          "a folder renamed to its own name in capitals shows the new name",
          "Wine answers success for a rename that changes only letter case, and keeps the old "
          "spelling; the rename looks and tells so",
          [&] {
            EXPECT_EQ(result, c.result);
            EXPECT_EQ(test::Names(base_ / folder), c.names_after);
          },
          [&] {
            EXPECT_EQ(result, RenameResult::kCaseUnchanged);
            EXPECT_EQ(test::Names(base_ / folder), std::set<std::string>{"summer/"});
          });
      // Each folder kept its own picture: nothing merged (where case is
      // ignored, either spelling finds it).
      for (const std::string& name : c.folders) {
        const fs::path kept = base_ / folder / (result == RenameResult::kRenamed ? "SUMMER" : name);
        EXPECT_TRUE(fs::exists(kept / (name + ".jpg"))) << kept;
      }
    }
  }
}

// A camera's exFAT card or a share on Linux says it ignores letter case;
// the rename then takes a name that differs from the folder's own only in
// case for the folder itself, but never a twin the volume lists as an entry
// of its own. Told by the limits, as the pass asks them, so that it runs on
// any volume that keeps case apart, not only where the machine can mount.
TEST_F(FolderRename, ACaseOnlyRenameWhereTheVolumeSaysItIgnoresCase) {
  if (test::IsWindowsBuild()) {
    GTEST_SKIP() << "every Windows volume compares names without case "
                    "(ThatOnlyChangesLetterCase)";
  }
  Folder("probe");
  const bool ignores_case = fs::exists(base_ / "PROBE");
  fs::remove(base_ / "probe");
  if (ignores_case) GTEST_SKIP() << "this volume ignores letter case: no twin can be made";
  NameLimits limits;
  limits.utf8_bytes = 255;
  limits.ignores_case = true;
  static const struct {
    const char* label;
    bool empty_twin;  // an empty "SUMMER" beside "summer"
    RenameResult result;
    std::set<std::string> names_after;
  } kCases[] = {
      {"alone", false, RenameResult::kRenamed, {"SUMMER/"}},
      {"beside an empty twin listed as its own",
       true,
       RenameResult::kTargetExists,
       {"summer/", "SUMMER/"}},
  };
  int row = 0;
  for (const bool without_no_replace : {false, true}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(c.label) + ", " + WayOf(without_no_replace));
      const std::string folder = "row" + std::to_string(++row);
      File(folder + "/summer/a.jpg", 7);
      if (c.empty_twin) Folder(folder + "/SUMMER");
      SimulateRenameWithoutNoReplace(without_no_replace);
      const RenameResult result = RenameFolder(test::PathOf(base_ / folder), AsciiName("summer"),
                                               AsciiName("SUMMER"), limits);
      SimulateRenameWithoutNoReplace(false);
      EXPECT_EQ(result, c.result);
      EXPECT_EQ(test::Names(base_ / folder), c.names_after);
      const std::string set = c.result == RenameResult::kRenamed ? "SUMMER" : "summer";
      EXPECT_TRUE(fs::exists(base_ / folder / set / "a.jpg"));
      if (c.empty_twin) {
        EXPECT_TRUE(fs::is_empty(base_ / folder / "SUMMER"));
      }
    }
  }
}

// What a real PC answers and Wine cannot, injected at the Win32 calls: a
// rename denied, then the opens that tell a refusal that stays from a brief
// lock (the folder's for DELETE, then its parent's for adding a folder).
// Error codes by value, as winerror.h has them.
TEST_F(FolderRename, TellsARefusalThatStaysFromABriefLock) {
  if (!test::IsWindowsBuild()) {
    GTEST_SKIP() << "the call seam answers Win32 calls (MoveFileExW, CreateFileW); Linux's "
                    "refusals are real ones (OnAReadOnlyMountIsWriteProtected)";
  }
  constexpr std::uint32_t kAccessDenied = 5;
  constexpr std::uint32_t kWriteProtect = 19;
  constexpr std::uint32_t kSharingViolation = 32;
  static const struct {
    const char* label;
    std::uint32_t rename_error;
    std::uint32_t open_error;  // 0: both opens are made
    int opens_made_first;      // opens made before the one that fails
    RenameResult result;
  } kCases[] = {
      {"the folder may not go", kAccessDenied, kAccessDenied, 0, RenameResult::kAccessDenied},
      {"the folder is on a write-protected card", kAccessDenied, kWriteProtect, 0,
       RenameResult::kWriteProtected},
      {"the folder may go, but its parent takes no new folder", kAccessDenied, kAccessDenied, 1,
       RenameResult::kAccessDenied},
      {"the parent is on a write-protected card", kAccessDenied, kWriteProtect, 1,
       RenameResult::kWriteProtected},
      {"another program has the folder open", kAccessDenied, kSharingViolation, 0,
       RenameResult::kInUse},
      {"another program has the parent open", kAccessDenied, kSharingViolation, 1,
       RenameResult::kInUse},
      {"both opens allowed: something inside holds it", kAccessDenied, 0, 0, RenameResult::kInUse},
      {"the rename itself meets a write-protected card", kWriteProtect, 0, 0,
       RenameResult::kWriteProtected},
  };
  int row = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    const std::string folder = "row" + std::to_string(++row);
    File(folder + "/S/a.jpg", 5);
    {
      const ScopedCallFailure rename(FaultyCall::kMoveFileEx, c.rename_error, 1);
      const ScopedCallFailure open(FaultyCall::kCreateFile, c.open_error, 1, c.opens_made_first);
      EXPECT_EQ(Rename(folder, "S", "S [1P-5 B]", false), c.result);
      EXPECT_EQ(PendingCallFailures(FaultyCall::kMoveFileEx), 0);
      EXPECT_EQ(PendingCallFailures(FaultyCall::kCreateFile), 0) << "an open was never made";
    }
    EXPECT_EQ(test::Names(base_ / folder), std::set<std::string>{"S/"});
  }
}

// A rename needs the right to add a folder to the set's parent as well as
// DELETE on the set: a parent that denies it refuses every rename for good,
// which must not be waited for as a brief lock.
TEST_F(FolderRename, ParentThatDeniesAddingAFolderIsRefusedAtOnce) {
  File("S/a.jpg", 5);
  std::unique_ptr<test::Scoped> rule;
  if (auto denied = test::DenyAddingSubfolders(base_, &rule); !denied) {
    GTEST_SKIP() << "cannot deny adding a subfolder here: " << denied.message();
  }
  using Clock = std::chrono::steady_clock;
  Clock::time_point now{};
  Clock::duration waited{};
  RenameWait wait;
  wait.now = [&now] { return now; };
  wait.sleep = [&](Clock::duration pause) {
    now += pause;
    waited += pause;
  };
  const RenameResult result =
      RenameFolderWaiting(test::PathOf(base_), AsciiName("S"), AsciiName("S [1P-5 B]"), wait);
  rule.reset();
  test::ExpectOnRealWindows(
      "a set whose parent denies adding a folder is refused at once",
      "Wine keeps a folder's access rules but does not enforce them",
      [&] {
        EXPECT_EQ(result, RenameResult::kAccessDenied);
        EXPECT_EQ(waited, Clock::duration::zero());
        EXPECT_EQ(Names(), std::set<std::string>{"S/"});
      },
      [&] {
        EXPECT_EQ(result, RenameResult::kRenamed);
        EXPECT_EQ(Names(), std::set<std::string>{"S [1P-5 B]/"});
      });
}

// A volume that takes no change at all (a card's lock switch, a CD, a
// read-only mount or share) is told from a lack of rights.
TEST_F(FolderRename, OnAReadOnlyMountIsWriteProtected) {
  const fs::path source = root() / "source";
  const fs::path mount_point = root() / "read-only";
  ASSERT_TRUE(test::MakeFolders(source / "S"));
  ASSERT_TRUE(test::MakeFolders(mount_point));
  if (auto mounted = test::BindReadOnly(source, mount_point); !mounted) {
    GTEST_SKIP() << "cannot mount a folder read-only here: " << mounted.message();
  }
  mounts_.push_back(mount_point);
  EXPECT_EQ(RenameFolder(test::PathOf(mount_point), AsciiName("S"), AsciiName("S [0 B]")),
            RenameResult::kWriteProtected);
  EXPECT_EQ(test::Names(source), std::set<std::string>{"S/"});
}

// After a refusal, the pass looks whether the rename happened all the same
// (a share that lost its answer) only where it may have: a new name the
// volume cannot hold is never looked up again, since smbnetfs drops its
// connection to the share on one.
// A volume that answers every id with zero (a WinFsp mount) must not make
// two folders one: no rename is taken as made, and a name in use still
// stops one; one folder under two spellings of case is still one.
TEST_F(FolderRename, OnAVolumeWithZeroIdsTwoFoldersStayTwo) {
  if (!test::IsWindowsBuild()) {
    GTEST_SKIP() << "the call seam answers Win32 calls (GetFileInformationByHandle); Linux "
                    "compares st_dev and st_ino";
  }
  File("A/a.jpg", 5);
  File("B/b.jpg", 5);
  File("Case/c.jpg", 5);
  const FilePath base = test::PathOf(base_);
  const NameLimits limits = NameLimitsOf(base);
  const ScopedCallFailure zero_ids(FaultyCall::kFileId, 1, kEveryCall);
  EXPECT_FALSE(RenameHappened(base, AsciiName("A"), AsciiName("B")))
      << "A is still there, and B is another folder";
  EXPECT_EQ(RefusedBeforeTrying(base, AsciiName("A"), AsciiName("B"), limits),
            std::optional<RenameResult>(RenameResult::kTargetExists));
  EXPECT_EQ(RefusedBeforeTrying(base, AsciiName("Case"), AsciiName("CASE"), limits), std::nullopt)
      << "the folder itself holds the name in other letters";
  EXPECT_EQ(Rename("", "A", "B", false), RenameResult::kTargetExists);
  EXPECT_EQ(test::Names(base_), (std::set<std::string>{"A/", "B/", "Case/"}));
}

TEST(NameLimitsOfTwoVolumes, TheStricterOfEachHolds) {
  static const struct {
    NameLimits a, b, stricter;
  } kCases[] = {
      {{255, 0, true}, {255, 255, true}, {255, 255, true}},  // NTFS, a share
      {{0, 255, false}, {0, 143, true}, {0, 143, true}},
      {{0, 0, false}, {0, 0, false}, {0, 0, false}},
      {{200, 0, false}, {255, 0, false}, {200, 0, false}},
  };
  for (const auto& c : kCases) {
    for (const bool swapped : {false, true}) {
      const NameLimits got = swapped ? StricterLimits(c.b, c.a) : StricterLimits(c.a, c.b);
      EXPECT_EQ(got.units, c.stricter.units);
      EXPECT_EQ(got.utf8_bytes, c.stricter.utf8_bytes);
      EXPECT_EQ(got.ignores_case, c.stricter.ignores_case);
    }
  }
}

// A library reached through a link lies on the volume of its final path:
// there its names end up, so that volume's rules count, whatever the
// path as given shows (on Windows, a folder link on a local disk to a
// share or a card). Made here as a library whose path is a local folder
// and whose final path is a camera's exFAT card, which ignores case.
TEST_F(FolderRename, ALibraryIsJudgedByTheVolumeOfItsFinalPathToo) {
  const fs::path card = root() / "card";
  ASSERT_TRUE(test::MakeFolders(card));
  std::unique_ptr<test::Scoped> mounted;
  if (auto made = test::MountExfat(card, &mounted); !made) {
    GTEST_SKIP() << "cannot mount an exFAT volume here: " << made.message();
  }
  File("Trip/a.jpg", 1);
  ASSERT_TRUE(test::MakeFile(card / "Trip" / "a.jpg", 1));
  const std::vector<NativeString> listed = {AsciiName("Trip")};
  ASSERT_FALSE(NameLimitsOf(test::PathOf(base_), listed).ignores_case);
  ASSERT_TRUE(NameLimitsOf(test::PathOf(card), listed).ignores_case);
  const Library library(test::PathOf(base_), test::PathOf(card), FolderIdentity{});
  EXPECT_TRUE(LibraryNameLimits(library, listed).ignores_case);
  const Library plain(test::PathOf(base_), test::PathOf(base_), FolderIdentity{});
  EXPECT_FALSE(LibraryNameLimits(plain, listed).ignores_case);
}

TEST(LostAnswer, IsLookedForOnlyWhereTheRenameMayHaveHappened) {
  static const struct {
    RenameResult result;
    bool may_have;
  } kCases[] = {
      {RenameResult::kRenamed, false},       {RenameResult::kNameTooLong, false},
      {RenameResult::kNameInvalid, false},   {RenameResult::kNewNameRefused, true},
      {RenameResult::kSourceMissing, true},  {RenameResult::kInUse, true},
      {RenameResult::kFailed, true},         {RenameResult::kTargetExists, true},
      {RenameResult::kAccessDenied, true},   {RenameResult::kWriteProtected, true},
      {RenameResult::kCaseUnchanged, false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(MayHaveRenamed(c.result), c.may_have) << static_cast<int>(c.result);
  }
}

// A name the pass makes must be one the volume takes as it is; a name the
// folder held before (undo gives it back) was taken already, so only what
// no entry of a folder can be named is refused. Names made on a Linux host
// or a NAS that end with a dot or a space go back as they were.
TEST(NameCheck, ANameTheFolderHeldIsRefusedOnlyWhereNoEntryCanHaveIt) {
  using R = std::optional<RenameResult>;
  constexpr R kOk = std::nullopt;
  const R kInvalid = RenameResult::kNameInvalid;
  const R kTooLong = RenameResult::kNameTooLong;
  std::string chinese;
  for (int i = 0; i < 100; ++i) chinese += "照";  // 100 units, 300 bytes
  const struct {
    std::string name;  // UTF-8
    NameLimits limits;
    R made_windows, made_linux;
    R held_windows, held_linux;
  } kCases[] = {
      {"Summer [1P-1 KB]", {255, 255, true}, kOk, kOk, kOk, kOk},
      {"dot.", {255, 255, true}, kInvalid, kOk, kOk, kOk},
      {"sp ", {255, 255, true}, kInvalid, kOk, kOk, kOk},
      {"x. .", {255, 0, true}, kInvalid, kOk, kOk, kOk},
      {chinese, {255, 255, true}, kTooLong, kTooLong, kOk, kOk},
      {std::string(256, 'n'), {255, 0, true}, kTooLong, kTooLong, kOk, kOk},
      {std::string(256, 'n'), {0, 255, false}, kTooLong, kTooLong, kOk, kOk},
      // Win32 refuses these even in an extended-length path, or takes ":"
      // for a stream: a pass must not take a folder where undo cannot follow.
      {"Trip [a?b]", {255, 255, true}, kInvalid, kOk, kInvalid, kOk},
      {"a:b", {255, 255, true}, kInvalid, kOk, kInvalid, kOk},
      {"a\x01"
       "b",
       {255, 255, true},
       kInvalid,
       kOk,
       kInvalid,
       kOk},
      {"a\\b", {255, 255, true}, kInvalid, kOk, kInvalid, kOk},
      {"a/b", {255, 255, true}, kInvalid, kInvalid, kInvalid, kInvalid},
      {"..", {255, 255, true}, kInvalid, kInvalid, kInvalid, kInvalid},
      {".", {255, 255, true}, kInvalid, kInvalid, kInvalid, kInvalid},
      {"", {255, 255, true}, kInvalid, kInvalid, kInvalid, kInvalid},
  };
  const bool windows = test::IsWindowsBuild();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name.size() > 40 ? c.name.substr(0, 20) + "…" : c.name);
    const NativeString name = NameFromUtf8(c.name).value();
    const R made = NameRefused(name, c.limits);
    const R held = NameRefused(name, c.limits, NameOrigin::kHeldBefore);
    EXPECT_EQ(made, windows ? c.made_windows : c.made_linux);
    EXPECT_EQ(held, windows ? c.held_windows : c.held_linux);
    EXPECT_EQ(CouldBeGivenBack(name), !held.has_value());
  }
}

// The pass leaves alone, unread, a set whose name undo could not give back.
TEST(NameCheck, APassNeverTakesANameUndoCouldNotGiveBack) {
  static const struct {
    const char* name;
    std::optional<SetVerdict> windows, linux;
  } kCases[] = {
      {"dot.", std::nullopt, std::nullopt},
      {"Trip [a?b]", SetVerdict::kNameNotRepresentable, std::nullopt},
      {"Trip [a\x01"
       "b]",
       SetVerdict::kNameNotRepresentable, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::optional<SetPlan> plan =
        PlanWithoutScan({NameFromUtf8(c.name).value(), EntryKind::kDirectory});
    const std::optional<SetVerdict> expected = test::IsWindowsBuild() ? c.windows : c.linux;
    EXPECT_EQ(plan.has_value(), expected.has_value());
    if (plan && expected) {
      EXPECT_EQ(plan->kept_because, expected);
    }
  }
}

// Two names are one on a volume that ignores letter case, whatever the
// platform: the dry run's picture of a camera's exFAT card on Linux.
TEST(NameCheck, NamesMeetAsTheVolumeComparesThem) {
  static const struct {
    const char* a;
    const char* b;
    bool ignores_case;
    bool one_windows, one_linux;
  } kCases[] = {
      {"Trip [1P-1 B]", "TRIP [1p-1 b]", true, true, true},
      {"Trip [1P-1 B]", "TRIP [1p-1 b]", false, true, false},
      {"Straße", "STRASSE", true, false, false},  // simple folding only
      {"Ä", "ä", true, true, true},
      {"Trip", "Trip ", true, false, false},
      {"Trip", "Trip", false, true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    NameLimits limits;
    limits.ignores_case = c.ignores_case;
    const bool one = VolumeNameKey(NameFromUtf8(c.a).value(), limits) ==
                     VolumeNameKey(NameFromUtf8(c.b).value(), limits);
    EXPECT_EQ(one, test::IsWindowsBuild() ? c.one_windows : c.one_linux);
  }
}

TEST(PathLimit, FindsWhenATagPushesAPathTo260Units) {
  static const struct {
    std::u16string_view base;
    std::size_t old_units, new_units;
    std::int32_t longest;
    std::size_t limit;
    bool crosses;
  } kCases[] = {
      {u"C:\\sets", 5, 25, 226, 260, true},   // C:\sets\<25>\<226>: 260
      {u"C:\\sets", 5, 25, 225, 260, false},  // 259
      {u"C:\\sets\\", 5, 25, 226, 260, true},
      {u"\\\\?\\C:\\sets", 5, 25, 226, 260, true},
      {u"C:\\", 5, 25, 231, 260, true},  // C:\<25>\<231>: 3 + 25 + 1 + 231
      {u"C:\\sets", 5, 25, 0, 260, false},
      {u"C:\\sets", 230, 252, 0, 260, true},   // the set folder itself
      {u"C:\\sets", 20, 40, 240, 260, false},  // already 269 before: no worse off
      {u"C:\\sets", 5, 25, 226, 0, false},     // no limit
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(CrossesPathLimit(c.base, c.old_units, c.new_units, c.longest, c.limit), c.crosses)
        << c.old_units << " → " << c.new_units << ", " << c.longest;
  }
}

}  // namespace
}  // namespace fenmarrow
