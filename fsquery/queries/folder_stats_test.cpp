#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fsquery/queries/dir_search.h"
#include "fsquery/queries/folder_stats.h"
#include "fsquery/queries/folder_stats_query.h"
#include "fsquery/queries/pattern_count.h"
#include "test_support/gbk_tree.h"
#include "test_support/platform_fixture.h"
#include "test_support/skipped_rows.h"
#include "text/gbk_text.h"

namespace fenmarrow {
namespace {

namespace fs = std::filesystem;
using TempTree = test::GbkTree;
using test::LinkTo;

constexpr std::u16string_view kNoSuchObject = u"Fenmarrow.NoSuchObject";

// Every name that a directory-filter walk of `folder` returns.
std::vector<GbkText> WalkDirectories(const GbkText& folder) {
  std::vector<GbkText> names;
  DirSearchSlot slot;
  GbkText text = folder + kPathSeparator + "*";
  for (FoundEntry entry = FindDirEntry(text, EntryFilter::kDirectories, slot); !entry.name.empty();
       entry = FindDirEntry("", EntryFilter::kDirectories, slot)) {
    names.push_back(entry.name);
  }
  EXPECT_FALSE(slot.is_open());
  FindDirClose(slot);
  return names;
}

TEST(FolderStats, FindDirEntryWalksDirectoriesAndAgreesWithTheCount) {
  TempTree tree;
  ASSERT_TRUE(tree.Folder("A") && tree.Folder("\xE4\xB8\x93\xE8\xBE\x91") &&  // 专辑
              tree.Folder(".dot") && tree.Folder("A/inner") && tree.File("f.txt", 1) &&
              tree.File(".g", 1));
  // Where the platform can make them: a link to a folder and one to a file.
  for (const auto& [target, link, kind] :
       {std::tuple{"A", "link", LinkTo::kFolder}, {"f.txt", "file-link", LinkTo::kFile}}) {
    const auto made = test::MakeLink(tree.Path(target), tree.Path(link), kind);
    if (!made) test::SkipRow(std::string("the link ") + link, made.message());
  }

  std::vector<GbkText> walked = WalkDirectories(tree.Text(""));
  std::sort(walked.begin(), walked.end());
  std::vector<GbkText> expected = {".", "..", ".dot", "A", GbkFromUtf8("\xE4\xB8\x93\xE8\xBE\x91")};
  // A link to a folder is no folder, on either platform: on Windows it
  // carries the directory attribute too, but its reparse tag names another
  // entry, and the listing passes it over.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(walked, expected);
  EXPECT_EQ(GetSubfolderCount(tree.Text("")), static_cast<std::int32_t>(walked.size()) - 2);
  EXPECT_EQ(QuerySubfolderCount(tree.Text(""), kNoSuchObject).value,
            static_cast<std::int32_t>(walked.size()) - 2);
}

// A tree whose size and subfolder counts are known at every level.
class StatsFixture {
 public:
  StatsFixture() {
    ok_ = tree_.File("a.bin", 1000) && tree_.File(".hidden", 10) &&
          test::MarkHidden(tree_.Path(".hidden")) && tree_.Folder("sub/deeper") &&
          tree_.File("sub/b.bin", 200) && tree_.File("sub/deeper/c.bin", 30) &&
          tree_.Folder(".dotdir") && tree_.File(".dotdir/d.bin", 4) && tree_.Folder("empty") &&
          tree_.Folder("\xE4\xB8\x93\xE8\xBE\x91") &&  // 专辑
          tree_.File("\xE4\xB8\x93\xE8\xBE\x91/\xF0\x9F\x98\x80.bin", 5);
  }
  bool ok() const { return ok_; }
  const TempTree& tree() const { return tree_; }

 private:
  TempTree tree_;
  bool ok_ = false;
};

TEST(FolderStats, FolderStatisticsWithAndWithoutTheScriptingObject) {
  StatsFixture fixture;
  ASSERT_TRUE(fixture.ok());
  static const struct {
    const char* folder_utf8;
    std::int32_t subfolders;
    std::int64_t size;
  } kCases[] = {
      {"", 4, 1249},          // hidden files and dot-folders count
      {"sub", 1, 230},        // every depth
      {"sub/deeper", 0, 30},  // a folder with only files
      {"empty", 0, 0},       {"\xE4\xB8\x93\xE8\xBE\x91", 0, 5},  // a name 936 can't hold below
      {"missing", 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string("folder ") + c.folder_utf8);
    const GbkText folder = fixture.tree().Text(c.folder_utf8);
    EXPECT_EQ(GetSubfolderCount(folder), c.subfolders);
    EXPECT_EQ(GetFolderSize(folder), c.size);
    EXPECT_EQ(GetSubfolderCount(folder + kPathSeparator), c.subfolders);
    EXPECT_EQ(GetFolderSize(folder + kPathSeparator), c.size);
    // Without the object the walk gives the same answers.
    const bool missing = std::string(c.folder_utf8) == "missing";
    const auto count = QuerySubfolderCount(folder, kNoSuchObject);
    const auto size = QueryFolderSize(folder, kNoSuchObject);
    if (missing) {
      // The failure marker remains only for a folder nothing can open.
      const int marker = test::IsWindowsBuild() ? -1 : 0;
      EXPECT_EQ(count.value, marker);
      EXPECT_EQ(size.value, marker);
      EXPECT_EQ(count.source, StatSource::kNone);
      EXPECT_EQ(size.source, StatSource::kNone);
    } else {
      EXPECT_EQ(count.value, c.subfolders);
      EXPECT_EQ(size.value, c.size);
      EXPECT_EQ(count.source, StatSource::kNativeWalk);
      EXPECT_EQ(size.source, StatSource::kNativeWalk);
      // With the real object: whichever road answers, the answer is the
      // walk's. (Wine's object gives Count but not Size; Linux has none.)
      const auto object_count = QuerySubfolderCount(folder, kFileSystemObjectProgId);
      const auto object_size = QueryFolderSize(folder, kFileSystemObjectProgId);
      EXPECT_NE(object_count.source, StatSource::kNone);
      EXPECT_NE(object_size.source, StatSource::kNone);
      EXPECT_EQ(object_count.value, count.value)
          << "answered by the "
          << (object_count.source == StatSource::kScriptingObject ? "object" : "walk");
      EXPECT_EQ(object_size.value, size.value)
          << "answered by the "
          << (object_size.source == StatSource::kScriptingObject ? "object" : "walk");
      if (!test::IsWindowsBuild()) {
        EXPECT_EQ(object_count.source, StatSource::kNativeWalk);
        EXPECT_EQ(object_size.source, StatSource::kNativeWalk);
      }
    }
  }
}

TEST(FolderStats, FolderSizeOfAFiveGibibyteSparseFile) {
  TempTree tree;
  constexpr std::int64_t kFiveGib = 5368709120;
  ASSERT_TRUE(test::MakeSparseFile(tree.Path("big.bin"), kFiveGib));
  ASSERT_TRUE(tree.File("small.bin", 7));
  EXPECT_EQ(GetFolderSize(tree.Text("")), kFiveGib + 7);
  EXPECT_EQ(QueryFolderSize(tree.Text(""), kNoSuchObject).value, kFiveGib + 7);
  EXPECT_EQ(GetSubfolderCount(tree.Text("")), 0);
}

TEST(FolderStats, FolderSizeNeverFollowsLinks) {
  TempTree outside;
  ASSERT_TRUE(outside.File("elsewhere.bin", 5000));
  TempTree tree;
  ASSERT_TRUE(tree.Folder("sub") && tree.File("sub/a.bin", 11) && tree.File("b.bin", 22));
  // A loop back to the top, one to itself, a link out of the tree and a link
  // to a file: none adds anything, none is a subfolder.
  if (auto link = test::MakeLink(tree.root(), tree.Path("sub/back"), LinkTo::kFolder); !link) {
    GTEST_SKIP() << "no folder link could be made here (Wine makes no reparse point; Windows "
                    "needs developer mode or the right to make links): "
                 << link.message();
  }
  ASSERT_TRUE(test::MakeLink(tree.Path("sub"), tree.Path("sub/self"), LinkTo::kFolder));
  ASSERT_TRUE(test::MakeLink(outside.root(), tree.Path("out"), LinkTo::kFolder));
  ASSERT_TRUE(test::MakeLink(outside.Path("elsewhere.bin"), tree.Path("file-link"), LinkTo::kFile));
  EXPECT_EQ(GetFolderSize(tree.Text("")), 33);
  EXPECT_EQ(QueryFolderSize(tree.Text(""), kNoSuchObject).value, 33);
  EXPECT_EQ(QuerySubfolderCount(tree.Text(""), kNoSuchObject).value, 1);
  EXPECT_EQ(static_cast<std::int32_t>(WalkDirectories(tree.Text("")).size()) - 2, 1);
}

TEST(FolderStats, PathsLongerThanTheClassicLimit) {
  TempTree tree;
  // Well past 260 characters, as deep picture collections get.
  std::string relative = "deep";
  while (relative.size() < 320) relative += "/\xE4\xB8\x93\xE8\xBE\x91-folder-with-a-long-name";
  std::error_code error;
  fs::create_directories(tree.Path(relative), error);
  if (error || !tree.File(relative + "/x.jpg", 9)) {
    GTEST_SKIP() << "the fixture cannot make long paths here";
  }
  NameList names;
  EXPECT_EQ(CountMatchingFiles(tree.Text(relative), "*.jpg", names), 1);
  EXPECT_EQ(GetFolderSize(tree.Text("")), 9);
  EXPECT_EQ(QueryFolderSize(tree.Text(""), kNoSuchObject).value, 9);
  EXPECT_EQ(QueryFolderSize(tree.Text(relative), kNoSuchObject).value, 9);
}

TEST(FolderStats, UnreadableSubfolderIsPassedOver) {
  TempTree tree;
  ASSERT_TRUE(tree.File("ok.bin", 100) && tree.File("locked/secret.bin", 50) &&
              tree.File("locked/s.jpg", 1) && tree.File("open/r.bin", 7));
  if (auto locked = test::LockFolder(tree.Path("locked")); !locked) {
    GTEST_SKIP() << "cannot take a folder's rights away here: " << locked.message();
  }
  const GbkText root = tree.Text("");
  const GbkText locked = tree.Text("locked");
  // In a child without root's rights, which root's would ignore: the size
  // and count of the tree, the files and the size of the locked folder.
  std::string answers;
  const auto ran = test::RunUnprivileged(
      [&] {
        NameList names;
        return std::to_string(GetFolderSize(root)) + " " + std::to_string(GetSubfolderCount(root)) +
               " " + std::to_string(CountMatchingFiles(locked, "*", names)) + " " +
               std::to_string(GetFolderSize(locked));
      },
      &answers);
  test::UnlockFolder(tree.Path("locked"));
  if (!ran) GTEST_SKIP() << "cannot read without root's rights here: " << ran.message();
  // The size leaves the locked folder out; it is still a subfolder, though
  // it cannot be read, and nothing in it is found.
  EXPECT_EQ(answers, "107 2 0 0");
}

}  // namespace
}  // namespace fenmarrow
