// The places a library may be: folders the user cannot read, tmpfs and
// read-only mounts, a camera's card, hidden, system and linked folders, a
// base inside a hidden or system tree, and the user's own Pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "faults/fault_checks.h"
#include "safety/system_folders.h"
#include "test_support/native_path.h"
#include "test_support/platform_fixture.h"
#include "test_support/skipped_rows.h"

namespace fenmarrow::faults {
namespace {

namespace fs = std::filesystem;
using test::Utf8Path;

TEST_F(Faults, UnreadableSetKeepsItsName) {
  static const struct {
    const char* label;
    const char* locked;  // under the base folder
    const char* listed;  // the line of the box
  } kLocks[] = {
      {"the set itself", "locked", "\nlocked：无法读取这个文件夹"},
      // Its size would leave the locked folder out without a word.
      {"a folder inside the set", "locked/inner", "\nlocked：其中部分内容无法读取"},
  };
  int row = 0;
  for (const auto& c : kLocks) {
    SCOPED_TRACE(c.label);
    UseRowBase(++row, "base");
    File("locked/a.jpg", 100);
    File("locked/inner/b.jpg", 50);
    File("open/a.jpg", 100);
    if (auto given = test::GiveToUnprivilegedUser(root()); !given) {
      test::SkipRow(c.label, "cannot hand the folders to an unprivileged user: " +
                                 std::string(given.message()));
      continue;
    }
    const Snapshot before = Take(base_);
    const fs::path locked = base_ / c.locked;
    if (auto taken = test::LockFolder(locked); !taken) {
      test::SkipRow(c.label,
                    "cannot take the folder's rights away: " + std::string(taken.message()));
      continue;
    }
    locked_.push_back(locked);
    const fs::path base = base_;
    // In a child without root's rights: the box text, or a mark when the
    // folder can be read anyway.
    std::string box;
    const auto ran = test::RunUnprivileged(
        [&base, &locked]() -> std::string {
          std::error_code error;
          if (fs::directory_iterator(locked, error) != fs::directory_iterator() || !error) {
            return "\x01readable";
          }
          return RunPassIn(base).box;
        },
        &box);
    test::UnlockFolder(locked);
    if (!ran || box == "\x01readable") {
      test::SkipRow(c.label,
                    ran ? "this user reads every folder (root without a way to drop it)"
                        : "cannot run the pass without rights here: " + std::string(ran.message()));
      continue;
    }
    const Snapshot after = Take(base_);
    ExpectNothingLost(before, after);
    EXPECT_EQ(Names(), std::set<std::string>({"locked/", "open [1P-100 B]/"}));
    EXPECT_EQ(box.rfind("Done\n", 0), 0u) << box;
    EXPECT_NE(box.find(c.listed), std::string::npos) << box;
    EXPECT_NE(box.find("以下文件夹未能重命名（共 1 个）："), std::string::npos) << box;
  }
}

TEST_F(Faults, BaseFolderOnTmpfsOrReadOnlyMount) {
  static const struct {
    const char* label;
    bool read_only;
    std::size_t left_alone;
    const char* reason;
  } kMounts[] = {
      // On tmpfs the collision must still be refused by the file system.
      {"tmpfs", false, 1, kNameTaken},
      // Every rename refused by a volume that takes no change: one sentence,
      // no line per set.
      {"read-only bind mount", true, 3, nullptr},
  };
  // A's new name is taken by A [old]'s.
  const std::vector<FileSpec> kSets = {{"A/x.jpg", 10}, {"A [old]/y.jpg", 10}, {"B/z.png", 5}};
  for (const auto& c : kMounts) {
    SCOPED_TRACE(c.label);
    const fs::path mount_point = root() / (std::string("mount-") + (c.read_only ? "ro" : "tmpfs"));
    ASSERT_TRUE(test::MakeFolders(mount_point));
    // A read-only mount shows the sets made in its source; tmpfs starts empty.
    if (c.read_only) {
      UseBase(root() / "source");
      MakeAll(kSets);
    }
    const auto mounted =
        c.read_only ? test::BindReadOnly(base_, mount_point) : test::MountTmpfs(mount_point);
    if (!mounted) {
      test::SkipRow(c.label, "cannot mount it here: " + std::string(mounted.message()));
      continue;
    }
    mounts_.push_back(mount_point);
    UseBase(mount_point);
    if (!c.read_only) MakeAll(kSets);
    const Snapshot before = Take(base_);
    const PassOutcome outcome = RunPassIn(base_);
    const Snapshot after = Take(base_);
    ExpectNothingLost(before, after);
    if (c.read_only) {
      ExpectBoxSaysEveryRenameRefused(outcome, c.left_alone, SetVerdict::kWriteProtected);
    } else {
      ExpectBoxListsLeftAlone(outcome, c.left_alone, LeftAloneExactNames(before, after), c.reason);
      EXPECT_TRUE(Names().count("B [1P-5 B]/"));
    }
  }
}

// A camera's card: at its root cameras keep folders of their own (DCIM,
// MISC for print orders, PRIVATE and AVCHD for the video index), and a
// renamed one hides the pictures from the camera. The card, and every
// camera's folder on it, is refused whole; a folder of the user's there is
// a library like any other.
TEST_F(Faults, ACamerasCardIsRefusedWhole) {
  const fs::path card = root() / "CARD";
  ASSERT_TRUE(test::MakeFolders(card));
  if (auto mounted = test::MountTmpfs(card); !mounted) {
    GTEST_SKIP() << "cannot mount a card here: " << mounted.message();
  }
  mounts_.push_back(card);
  UseBase(card);
  File("DCIM/100CANON/IMG_0001.jpg", 10);
  File("MISC/AUTPRINT.MRK", 1);
  File("PRIVATE/AVCHD/BDMV/INDEX.BDM", 1);
  File("Trip/a.jpg", 20);
  File("Trip/DCIM/b.jpg", 30);  // not at the card's root: inside a set
  static const struct {
    const char* base;  // below the card, "" for its root
    bool refused;
  } kBases[] = {
      {"", true}, {"DCIM", true}, {"PRIVATE", true}, {"PRIVATE/AVCHD", true}, {"Trip", false}};
  for (const auto& c : kBases) {
    SCOPED_TRACE(c.base);
    UseBase(std::string(c.base).empty() ? card : card / c.base);
    const Snapshot before = Take(base_);
    const std::set<std::string> names = Names();
    const PassOutcome outcome = RunPassIn(base_);
    ExpectNothingLost(before, Take(base_));
    if (c.refused) {
      EXPECT_EQ(outcome.report.ending, PassEnding::kBaseRefused);
      EXPECT_EQ(outcome.report.refusal, BaseRefusal::kCameraCard);
      EXPECT_EQ(Names(), names);
      EXPECT_NE(outcome.box.find("DCIM"), std::string::npos) << outcome.box;
      EXPECT_NE(outcome.box.find("没有重命名任何文件夹"), std::string::npos) << outcome.box;
    } else {
      EXPECT_EQ(Names(), std::set<std::string>({"a.jpg", "DCIM [1P-30 B]/"}));
      ExpectBoxListsLeftAlone(outcome, 0, {}, nullptr);
    }
  }
}

TEST_F(Faults, HiddenSystemAndLinkedFoldersAreNoSets) {
  File("Normal/a.jpg", 10);
  File(".git/objects/b.jpg", 11);
  if (!test::IsWindowsBuild()) File(".cache/c.png", 12);  // Windows shows dot names
  File("Hidden/d.jpg", 13);
  File("System/e.jpg", 14);
  File("Target/f.jpg", 15);
  std::vector<std::pair<std::string, std::string>> skipped;  // what cannot be made here, and why
  std::set<std::string> expected = {"Normal [1P-10 B]/", ".git/", "Target [1P-15 B]/"};
  if (!test::IsWindowsBuild()) expected.insert(".cache/");
  // git hides its folder on Windows with the attribute.
  if (test::IsWindowsBuild()) {
    if (auto marked = test::MarkHidden(base_ / ".git"); !marked) {
      skipped.push_back({".git hidden", marked.message()});
      expected.erase(".git/");
      expected.insert(".git [11 B]/");
    }
  }
  if (auto marked = test::MarkHidden(base_ / "Hidden"); marked) {
    expected.insert("Hidden/");
  } else {
    skipped.push_back({"the hidden attribute", marked.message()});
    expected.insert("Hidden [1P-13 B]/");
  }
  if (auto marked = test::MarkHidden(base_ / "System", test::Mark::kSystem); marked) {
    expected.insert("System/");
  } else {
    skipped.push_back({"the system attribute", marked.message()});
    expected.insert("System [1P-14 B]/");
  }
  if (auto junction = test::MakeJunction(base_ / "Target", base_ / "Junction"); junction) {
    expected.insert("Junction/");
  } else {
    skipped.push_back({"a junction", junction.message()});
  }

  const Snapshot before = Take(base_);
  const PassOutcome outcome = RunPassIn(base_);
  ExpectNothingLost(before, Take(base_));
  EXPECT_EQ(Names(), expected);
  // Not counted, not listed: only the sets that are sets were visited.
  EXPECT_EQ(outcome.report.subfolders,
            static_cast<std::int32_t>(expected.size()) -
                static_cast<std::int32_t>(std::count_if(
                    expected.begin(), expected.end(),
                    [](const std::string& name) { return name.find(" [") == std::string::npos; })));
  ExpectBoxListsLeftAlone(outcome, 0, {}, nullptr);
  // Linux has dot names and links only, and both were checked.
  if (test::IsWindowsBuild()) {
    for (const auto& [what, why] : skipped) test::SkipRow(what, why);
  }
}

TEST_F(Faults, ABaseInAHiddenFolderIsRefusedWhole) {
  // A dot name hides on Linux; on Windows the attributes do.
  static const struct {
    const char* label;
    const char* base;    // under the test root
    const char* marked;  // the folder marked hidden or system on Windows
    bool hidden_attribute;
    bool refused;
  } kBases[] = {
      {"below a hidden folder", "Hidden/.config/lib", "Hidden/.config", true, true},
      {"hidden itself", "Own/.lib", "Own/.lib", true, true},
      {"below a system folder", "Sys/.sys/lib", "Sys/.sys", false, true},
      {"in plain folders", "Plain/Fotos/lib", nullptr, false, false},
  };
  const std::string refusal =
      "这个文件夹是隐藏的，或位于隐藏的文件夹之内。为了安全，没有重命名任何文件夹。";
  for (const auto& c : kBases) {
    SCOPED_TRACE(c.label);
    UseBase(root() / Utf8Path(c.base));
    File("Summer/a.jpg", 10);
    if (test::IsWindowsBuild() && c.marked != nullptr) {
      const auto marked =
          test::MarkHidden(root() / Utf8Path(c.marked),
                           c.hidden_attribute ? test::Mark::kHidden : test::Mark::kSystem);
      if (!marked) {
        test::SkipRow(c.label, "cannot mark " + std::string(c.marked) +
                                   " here: " + std::string(marked.message()));
        continue;
      }
    }
    const Snapshot before = Take(base_);
    const PassOutcome outcome = RunPassIn(base_);
    ExpectNothingLost(before, Take(base_));
    if (c.refused) {
      EXPECT_EQ(outcome.report.ending, PassEnding::kBaseRefused);
      EXPECT_EQ(outcome.report.refusal, BaseRefusal::kHiddenFolder);
      EXPECT_EQ(outcome.box, refusal);
      EXPECT_EQ(Names(), std::set<std::string>({"Summer/"}));
    } else {
      EXPECT_EQ(outcome.report.refusal, BaseRefusal::kNone);
      EXPECT_EQ(Names(), std::set<std::string>({"Summer [1P-10 B]/"}));
    }
  }
}

// The system's trees, as a PC whose Program Files is in the test root would
// have them (the real ones are no place for a test to write).
TEST_F(Faults, ABaseBelowASystemTreeIsRefusedWhole) {
  SystemFolders facts = ReadSystemFolders();
  facts.refused.push_back(
      {MakeAbsolute(test::PathOf(root() / "Program Files")).value().ForDisplay(),
       BaseRefusal::kSystemFolder, true});
  PassHooks hooks;
  hooks.system_folders = &facts;
  UseBase(root() / "Program Files" / "SomeApp");
  File("Data/a.jpg", 10);
  const Snapshot before = Take(base_);
  const PassOutcome outcome = RunPassIn(base_, hooks);
  ExpectNothingLost(before, Take(base_));
  EXPECT_EQ(Names(), std::set<std::string>({"Data/"}));
  EXPECT_EQ(outcome.box, "这个文件夹位于系统使用的文件夹之内。为了安全，没有重命名任何文件夹。");
}

TEST_F(Faults, TheUsersPicturesFolderKeepsItsName) {
  File("Pictures/a.jpg", 10);
  File("Album/b.jpg", 20);
  std::unique_ptr<test::Scoped> pointed;
  if (auto made = test::PointPicturesAt(base_ / "Pictures", root() / "config", &pointed); !made) {
    GTEST_SKIP() << "cannot point the Pictures folder at a test folder: " << made.message();
  }
  const Snapshot before = Take(base_);
  const PassOutcome outcome = RunPassIn(base_);
  ExpectNothingLost(before, Take(base_));
  EXPECT_EQ(Names(), std::set<std::string>({"Pictures/", "Album [1P-20 B]/"}));
  ExpectBoxListsLeftAlone(outcome, 1, {"Pictures"}, "Pictures：系统使用的文件夹");
}

}  // namespace
}  // namespace fenmarrow::faults
