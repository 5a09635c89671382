// Whether an entry that is a link leads to a folder, told without looking
// through anything else.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "fsquery/folder_link.h"
#include "test_support/gbk_tree.h"
#include "test_support/native_path.h"
#include "test_support/platform_fixture.h"
#include "test_support/skipped_rows.h"

namespace fenmarrow {
namespace {

namespace fs = std::filesystem;
using test::LinkTo;

TEST(Fsquery, TellsALinkToAFolderFromEverythingElse) {
  test::GbkTree tree;
  ASSERT_TRUE(tree.Folder("folder") && tree.File("file.jpg", 3));
  static const struct {
    const char* name;
    // Makes the entry `name` in the tree; a failure skips the row.
    std::function<testing::AssertionResult(const test::GbkTree&)> make;
    bool links_to_folder;
  } kCases[] = {
      {"folder", [](const test::GbkTree&) { return testing::AssertionSuccess(); }, false},
      {"file.jpg", [](const test::GbkTree&) { return testing::AssertionSuccess(); }, false},
      {"missing", [](const test::GbkTree&) { return testing::AssertionSuccess(); }, false},
      {"to folder",
       [](const test::GbkTree& t) {
         return test::MakeLink(t.Path("folder"), t.Path("to folder"), LinkTo::kFolder);
       },
       true},
      {"to file",
       [](const test::GbkTree& t) {
         return test::MakeLink(t.Path("file.jpg"), t.Path("to file"), LinkTo::kFile);
       },
       false},
      // A folder link whose folder is gone leads nowhere (Linux); Windows
      // tells it by the link's own marks and never reaches the target.
      {"dangling",
       [](const test::GbkTree& t) {
         return test::MakeLink(t.Path("gone"), t.Path("dangling"), LinkTo::kFolder);
       },
       test::IsWindowsBuild()},
      {"junction",
       [](const test::GbkTree& t) {
         return test::MakeJunction(t.Path("folder"), t.Path("junction"));
       },
       true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    if (auto made = c.make(tree); !made) {
      test::SkipRow(c.name, made.message());
      continue;
    }
    EXPECT_EQ(IsLinkToFolder(test::PathOf(tree.Path(c.name))), c.links_to_folder);
  }
}

}  // namespace
}  // namespace fenmarrow
