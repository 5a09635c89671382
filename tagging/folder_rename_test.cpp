// The rename of one set: never over what holds the new name, on a file
// system that refuses to replace by itself and on one where only the check
// made first stands in the way; and the 260-character limit a tag may push a
// path to.
#include "tagging/folder_rename.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tagging/folder_rename_seam.h"
#include "test_support/known_difference.h"
#include "test_support/native_path.h"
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
  void TearDown() override { SimulateRenameWithoutNoReplace(false); }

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
      EXPECT_EQ(Rename(folder, "summer", "SUMMER", without_no_replace), c.result);
      test::ExpectOnRealWindows(
          "a folder renamed to its own name in capitals shows the new name",
          "Wine answers success for a rename that changes only letter case, and keeps the old "
          "spelling",
          [&] { EXPECT_EQ(test::Names(base_ / folder), c.names_after); },
          [&] { EXPECT_EQ(test::Names(base_ / folder), std::set<std::string>{"summer/"}); });
      // Each folder kept its own picture: nothing merged (where case is
      // ignored, either spelling finds it).
      for (const std::string& name : c.folders) {
        const fs::path kept =
            base_ / folder / (c.result == RenameResult::kRenamed ? "SUMMER" : name);
        EXPECT_TRUE(fs::exists(kept / (name + ".jpg"))) << kept;
      }
    }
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
