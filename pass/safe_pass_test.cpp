// The pass over libraries that hold the system's folders, or lie in them:
// the safety rules as the pass applies them.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "pass/journaled_pass.h"
#include "safety/system_folders.h"
#include "test_support/files.h"
#include "test_support/native_path.h"
#include "test_support/pass_report.h"
#include "test_support/platform_fixture.h"
#include "test_support/temp_tree.h"

namespace fenmarrow {
namespace {

using test::FailuresOf;

// Where the system says a folder is, as the pass judges it.
std::u16string FinalPath(const std::filesystem::path& folder) {
  return Library::Open(test::PathOf(folder)).value().final_path().ForDisplay();
}

using PassOverSystemFolders = test::PassTest;
using test::kDotNamesHide;

// The folders a Windows 10 keeps in Pictures, as ReadSystemFolders names
// them there (Wine 8 does not know them), and a camera card's DCIM where the
// platform can mount one: kept and listed; the sets beside them tagged.
TEST_F(PassOverSystemFolders, KeepsWindowsFoldersInPicturesAndACamerasDcim) {
  File("Screenshots/s.png", 10);
  File("Camera Roll/c.jpg", 10);
  File("Saved Pictures/p.jpg", 10);
  File("DCIM/100CANON/IMG_1.jpg", 10);  // not at a volume root: a set like any other
  File("Trip/t.jpg", 10);
  SystemFolders facts = ReadSystemFolders();
  for (const char* name : {"Screenshots", "Camera Roll", "Saved Pictures"}) {
    facts.kept.push_back(FinalPath(base_ / name));
  }
  PassHooks hooks;
  hooks.system_folders = &facts;
  const PassReport report = Pass(hooks);
  EXPECT_EQ(Names(), std::set<std::string>({"Screenshots/", "Camera Roll/", "Saved Pictures/",
                                            "DCIM [10 B]/", "Trip [1P-10 B]/"}));
  EXPECT_EQ(FailuresOf(report), (test::Failures{{"Screenshots", SetVerdict::kSystemFolder},
                                                {"Camera Roll", SetVerdict::kSystemFolder},
                                                {"Saved Pictures", SetVerdict::kSystemFolder}}));

  // Where the base is the root of a volume holding DCIM, it is a camera's
  // card, refused whole: its folders are the camera's.
  File("card/DCIM/100CANON/IMG_1.jpg", 10);
  File("card/Trip/t.jpg", 10);
  facts.volume_roots.push_back(FinalPath(base_ / "card"));
  const PassReport card =
      RunTaggingPass(Library::Open(test::PathOf(base_ / "card")).value(), hooks);
  EXPECT_EQ(card.ending, PassEnding::kBaseRefused);
  EXPECT_EQ(card.refusal, BaseRefusal::kCameraCard);
  EXPECT_EQ(test::Names(base_ / "card"), std::set<std::string>({"DCIM/", "Trip/"}));
}

TEST_F(PassOverSystemFolders, SkipsHiddenFoldersAndKeepsTheSystemsOwn) {
  File("Summer/a.jpg", 10);
  File("Pictures/b.jpg", 10);
  if (kDotNamesHide) {
    File(".git/objects/x.jpg", 10);
    File(".cache/y.png", 10);
  }
  SystemFolders facts = ReadSystemFolders();
  facts.kept.push_back(FinalPath(base_ / "Pictures"));
  PassHooks hooks;
  hooks.system_folders = &facts;
  const PassReport report = Pass(hooks);
  std::set<std::string> expected = {"Summer [1P-10 B]/", "Pictures/"};
  if (kDotNamesHide) expected.insert({".git/", ".cache/"});
  EXPECT_EQ(Names(), expected);
  EXPECT_EQ(report.subfolders, 1);
  EXPECT_EQ(report.renamed, 1);
  EXPECT_EQ(FailuresOf(report), (test::Failures{{"Pictures", SetVerdict::kSystemFolder}}));
}

TEST_F(PassOverSystemFolders, RefusedBaseFolderRenamesNothing) {
  File("Summer/a.jpg", 10);
  SystemFolders facts = ReadSystemFolders();
  facts.refused.push_back({FinalPath(base_), BaseRefusal::kUserHome});
  PassHooks hooks;
  hooks.system_folders = &facts;
  std::int32_t progress_calls = 0;
  hooks.on_progress = [&](std::int32_t, std::int32_t) { ++progress_calls; };
  const PassReport report = Pass(hooks);
  EXPECT_EQ(report.ending, PassEnding::kBaseRefused);
  EXPECT_EQ(report.refusal, BaseRefusal::kUserHome);
  EXPECT_EQ(report.visited, 0);
  EXPECT_EQ(progress_calls, 0);
  EXPECT_EQ(Names(), std::set<std::string>({"Summer/"}));
}

// A base below a refused tree is refused whatever its own name holds:
// bytes that are no UTF-8 give no comparable path, and must not let the base
// slip past the rules.
TEST_F(PassOverSystemFolders, BaseWhoseNameIsNoTextBelowARefusedTreeIsRefused) {
  if (test::IsWindowsBuild()) GTEST_SKIP() << "Windows names are UTF-16 units, always text";
  // Named through the path's own bytes: no UTF-8 helper takes such a name.
  const std::filesystem::path odd = base_ / std::filesystem::path(std::string("lib\xFF"));
  ASSERT_TRUE(test::MakeFolderExact(odd) && test::MakeFolderExact(odd / "Summer") &&
              test::MakeFileExact(odd / "Summer" / "a.jpg", "0123456789"));
  SystemFolders facts = ReadSystemFolders();
  facts.refused.push_back({FinalPath(base_), BaseRefusal::kSystemFolder, /*tree=*/true});
  PassHooks hooks;
  hooks.system_folders = &facts;
  const std::optional<Library> library =
      Library::Open(FilePath(NativeString(odd.native().begin(), odd.native().end())));
  ASSERT_TRUE(library.has_value());
  ASSERT_FALSE(library->key().has_value());
  const PassReport report = RunTaggingPass(*library, hooks);
  EXPECT_EQ(report.ending, PassEnding::kBaseRefused);
  EXPECT_EQ(report.refusal, BaseRefusal::kInsideSystemFolder);
  EXPECT_EQ(report.visited, 0);
  EXPECT_EQ(test::Names(odd), std::set<std::string>({"Summer/"}));
}

}  // namespace
}  // namespace fenmarrow
