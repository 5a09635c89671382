#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fsquery/queries/dir_search.h"
#include "fsquery/queries/pattern_count.h"
#include "fsquery/queries/wildcard.h"
#include "test_support/gbk_tree.h"
#include "test_support/platform_fixture.h"
#include "test_support/skipped_rows.h"
#include "text/gbk_text.h"

namespace fenmarrow {
namespace {

namespace fs = std::filesystem;
using TempTree = test::GbkTree;
using test::LinkTo;

std::vector<GbkText> NamesOf(const NameList& list) {
  std::vector<GbkText> names;
  for (const FoundEntry& entry : list) names.push_back(entry.name);
  return names;
}

TEST(DirSearch, SplitPatternList) {
  static const struct {
    const char* list;
    std::vector<std::string> pieces;
  } kCases[] = {
      {"*.a|*.b", {"*.a", "*.b"}},
      {"*.a|", {"*.a"}},
      {"*.a||*.b", {"*.a", "", "*.b"}},
      {"|x", {"", "x"}},
      {"|", {""}},
      {"", {}},
      {"*.jpg", {"*.jpg"}},
      // A trail byte 0x7C belongs to its character and does not split.
      {"\x81\x7C.a|b", {"\x81\x7C.a", "b"}},
      {"\xD5\xD5|\xC6\xAC", {"\xD5\xD5", "\xC6\xAC"}},
      // A lead byte at the very end ends the scan; what came before stays.
      {"a|b\x81", {"a", "b\x81"}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(SplitPatternList(c.list), c.pieces) << "list: " << c.list;
  }
  // The list ends at a zero byte.
  EXPECT_EQ(SplitPatternList(std::string("a|b\0|c", 6)), (std::vector<std::string>{"a", "b"}));
}

TEST(DirSearch, WildcardMatch) {
  static const struct {
    std::u16string_view pattern;
    std::u16string_view name;
    bool match;
  } kCases[] = {
      {u"*.jpg", u"a.JPG", true},
      {u"*.MP4", u"clip.mp4", true},
      {u"*.jpg", u"a.jpeg", false},
      {u"*.jpg", u"jpg", false},
      {u"*.ts", u"a.ts.bak", false},
      {u"*.ts", u"a.bak.ts", true},
      {u"?.png", u"c.png", true},
      {u"?.png", u"ab.png", false},
      {u"?.png", u"\U0001F600.png", true},  // a surrogate pair is one character
      {u"*", u"", true},
      {u"", u"a", false},
      {u"*a*b", u"xaxxbxb", true},
      {u"a*", u"A", true},
      {u"视频", u"视频", true},
      {u"*.Mp4", u"视频.mP4", true},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match);
  }
}

// A folder of pictures and videos with the awkward cases beside them.
class CountFixture {
 public:
  CountFixture() {
    ok_ = tree_.Folder("set");
    for (const char* name : {"a.jpg", "B.JPG", "c.png", "d.txt", ".hidden.jpg",
                             "\xE8\xA7\x86\xE9\xA2\x91.MP4"}) {  // 视频.MP4
      ok_ = ok_ && tree_.File(std::string("set/") + name, 3);
    }
    ok_ = ok_ && tree_.Folder("set/sub.jpg") && tree_.File("set/sub.jpg/deep.jpg", 1) &&
          tree_.File("set/sub.jpg/deep.png", 1) && test::MarkHidden(tree_.Path("set/.hidden.jpg"));
  }
  bool ok() const { return ok_; }
  GbkText folder() const { return tree_.Text("set"); }

 private:
  TempTree tree_;
  bool ok_ = true;
};

TEST(DirSearch, CountMatchingFilesCountsPieceByPiece) {
  CountFixture fixture;
  ASSERT_TRUE(fixture.ok());
  // Each group holds the names one piece finds, in any order; the groups
  // come in the order of the pieces.
  static const struct {
    const char* list;
    std::vector<std::vector<const char*>> groups;
  } kCases[] = {
      // Letter case is ignored, hidden files count, a folder named like a
      // match does not, and nothing below the folder is counted.
      {"*.jpg", {{"a.jpg", "B.JPG", ".hidden.jpg"}}},
      {"*.png|*.JPG", {{"c.png"}, {"a.jpg", "B.JPG", ".hidden.jpg"}}},
      {"*.png|*.png", {{"c.png"}, {"c.png"}}},       // a piece listed twice counts twice
      {"*.png|*.p?g", {{"c.png"}, {"c.png"}}},       // a file matching two pieces too
      {"*.png|", {{"c.png"}}},                       // no extra piece
      {"*.png||*.txt", {{"c.png"}, {}, {"d.txt"}}},  // the empty piece adds nothing
      {"|*.txt", {{}, {"d.txt"}}},
      {"|", {{}}},
      {"", {}},
      {"*.mp4|*.avi", {{"\xE8\xA7\x86\xE9\xA2\x91.MP4"}, {}}},
      {"*.gif", {{}}},
      {"*", {{"a.jpg", "B.JPG", "c.png", "d.txt", ".hidden.jpg", "\xE8\xA7\x86\xE9\xA2\x91.MP4"}}},
  };
  for (const auto& c : kCases) {
    for (const GbkText& folder : {fixture.folder(), fixture.folder() + kPathSeparator}) {
      SCOPED_TRACE(std::string("list ") + c.list + ", folder " + folder);
      NameList names = {FoundEntry{"left over", true, {}, EntryKind::kFile}};
      const std::int32_t count = CountMatchingFiles(folder, GbkFromUtf8(c.list), names);
      ASSERT_EQ(static_cast<std::size_t>(count), names.size());
      std::vector<GbkText> found = NamesOf(names);
      std::size_t next = 0;
      for (const auto& group : c.groups) {
        std::vector<GbkText> expected;
        for (const char* name : group) expected.push_back(GbkFromUtf8(name));
        ASSERT_LE(next + expected.size(), found.size());
        std::vector<GbkText> got(found.begin() + static_cast<std::ptrdiff_t>(next),
                                 found.begin() + static_cast<std::ptrdiff_t>(next + group.size()));
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected);
        next += group.size();
      }
      EXPECT_EQ(next, found.size());
      for (const FoundEntry& entry : names) EXPECT_TRUE(entry.representable) << entry.name;
    }
  }
}

TEST(DirSearch, FolderWhoseLastCharacterEndsInByte5CIsSearchedItself) {
  // 淺 is 0x9C 0x5C in code page 936: its second byte is a backslash's.
  TempTree tree;
  ASSERT_TRUE(tree.Folder("\xE6\xB7\xB1\xE6\xB7\xBA"));  // 深淺
  ASSERT_TRUE(tree.File("\xE6\xB7\xB1\xE6\xB7\xBA/a.jpg", 1));
  ASSERT_TRUE(tree.File("\xE6\xB7\xB1\xE6\xB7\xBA-decoy.jpg", 1));
  const GbkText folder = tree.Text("\xE6\xB7\xB1\xE6\xB7\xBA");
  ASSERT_EQ(folder.substr(folder.size() - 2), "\x9C\x5C");
  NameList names;
  EXPECT_EQ(CountMatchingFiles(folder, "*.jpg", names), 1);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].name, "a.jpg");
}

TEST(DirSearch, CountMatchingFilesOfAFolderThatCannotBeSearched) {
  TempTree tree;
  ASSERT_TRUE(tree.File("only.jpg", 1));
  static const struct {
    const char* folder_utf8;  // below the fixture root
    const char* list;
  } kCases[] = {
      {"missing", "*.jpg|*.png"},
      {"only.jpg", "*"},  // a file, not a folder
      {"missing/deeper", "*"},
  };
  for (const auto& c : kCases) {
    NameList names = {FoundEntry{"left over", true, {}, EntryKind::kFile}};
    EXPECT_EQ(CountMatchingFiles(tree.Text(c.folder_utf8), c.list, names), 0) << c.folder_utf8;
    EXPECT_TRUE(names.empty());
  }
  // A folder text that code page 936 does not hold is not searched at all.
  NameList names;
  EXPECT_EQ(CountMatchingFiles(tree.Text("") + kPathSeparator + "\x81", "*", names), 0);
}

TEST(DirSearch, NamesThatCodePage936CannotHoldAreFlagged) {
  TempTree tree;
  ASSERT_TRUE(tree.File("\xE5\xA5\xBD.jpg", 1));      // 好.jpg: 936 holds it
  ASSERT_TRUE(tree.File("\xF0\x9F\x98\x80.jpg", 1));  // an emoji
  ASSERT_TRUE(tree.File("\xED\x95\x9C.jpg", 1));      // Hangul
  fs::path broken_name;
  const auto broken =
      test::MakeBrokenName(tree.root(), ".jpg", test::EntryKind::kFile, &broken_name);
  if (!broken) test::SkipRow("a name that is no text", broken.message());
  NameList names;
  const std::int32_t count = CountMatchingFiles(tree.Text(""), "*.jpg", names);
  // Such names still count as files: the pass must see them to leave them be.
  EXPECT_EQ(count, broken ? 4 : 3);
  int flagged = 0;
  for (const FoundEntry& entry : names) {
    if (entry.name == GbkFromUtf8("\xE5\xA5\xBD.jpg")) {
      EXPECT_TRUE(entry.representable);
      continue;
    }
    EXPECT_FALSE(entry.representable) << entry.name;
    EXPECT_NE(entry.name.find('?'), GbkText::npos) << entry.name;
    ++flagged;
  }
  EXPECT_EQ(flagged, count - 1);
}

TEST(DirSearch, FindDirEntrySlotLifecycle) {
  TempTree tree;
  ASSERT_TRUE(tree.Folder("A") && tree.Folder("B") && tree.File("c.txt", 1));
  const GbkText root = tree.Text("");
  DirSearchSlot slot;
  // Nothing to continue: no platform search, no entry.
  EXPECT_TRUE(FindDirEntry("", EntryFilter::kFiles, slot).name.empty());
  // A search text ending with the separator, or that 936 cannot carry, or
  // naming a missing folder, starts nothing.
  for (const GbkText& text : {root + kPathSeparator, root + kPathSeparator + "\x81",
                              root + kPathSeparator + "missing" + kPathSeparator + "*"}) {
    EXPECT_TRUE(FindDirEntry(text, EntryFilter::kDirectories, slot).name.empty()) << text;
    EXPECT_FALSE(slot.is_open());
  }
  // A doubled separator (a drive root followed by one more) still searches.
  EXPECT_EQ(
      FindDirEntry(root + kPathSeparator + kPathSeparator + "*.txt", EntryFilter::kFiles, slot)
          .name,
      "c.txt");
  // A new search text replaces an open search.
  EXPECT_EQ(FindDirEntry(root + kPathSeparator + "*.txt", EntryFilter::kFiles, slot).name, "c.txt");
  EXPECT_EQ(FindDirEntry(root + kPathSeparator + "b", EntryFilter::kDirectories, slot).name, "B");
  EXPECT_TRUE(FindDirEntry("", EntryFilter::kDirectories, slot).name.empty());
  EXPECT_FALSE(slot.is_open());
  EXPECT_TRUE(FindDirEntry("", EntryFilter::kDirectories, slot).name.empty());
  // Closing an open search empties the slot.
  EXPECT_FALSE(FindDirEntry(root + kPathSeparator + "*", EntryFilter::kFiles, slot).name.empty());
  FindDirClose(slot);
  EXPECT_FALSE(slot.is_open());
  FindDirClose(slot);
}

TEST(DirSearch, PumpRunsAfterEveryFileFound) {
  CountFixture fixture;
  ASSERT_TRUE(fixture.ok());
  int pumped = 0;
  std::int32_t nested = -1;
  std::function<void()> pump;
  pump = [&] {
    // A count started from inside the pump has a search of its own and does
    // not disturb the one that is waiting.
    if (++pumped == 1) {
      NameList inner;
      nested = CountMatchingFiles(fixture.folder(), "*.png|*.txt", inner, pump);
    }
  };
  NameList names;
  EXPECT_EQ(CountMatchingFiles(fixture.folder(), "*.jpg|*.jpg", names, pump), 6);
  EXPECT_EQ(nested, 2);
  EXPECT_EQ(pumped, 6 + 2);  // the nested count pumped for its own two files
  pumped = 0;
  EXPECT_EQ(CountMatchingFiles(fixture.folder(), "*.gif", names, pump), 0);
  EXPECT_EQ(pumped, 0);
  // Without a pump the count is the same.
  EXPECT_EQ(CountMatchingFiles(fixture.folder(), "*.jpg", names), 3);
}

TEST(DirSearch, FindDirEntryMatchesTheLongNameOnly) {
  // The platform's own matching also goes through short names and treats
  // "*.tif" as "*.tif*": "a.tiff" and "x.avif" (short name X~1.AVI) would
  // count. The search matches the long name exactly on every platform.
  TempTree tree;
  for (const char* name : {"a.tif", "b.tiff", "c.TIF", "x.avif", "y.AVI", "p.jpg_original"}) {
    ASSERT_TRUE(tree.File(name, 1));
  }
  static const struct {
    const char* list;
    std::vector<std::string> names;
  } kCases[] = {
      {"*.tif", {"a.tif", "c.TIF"}},
      {"*.avi", {"y.AVI"}},
      {"*.jpg", {}},
      {"*.tif*", {"a.tif", "b.tiff", "c.TIF"}},
  };
  for (const auto& c : kCases) {
    NameList names;
    CountMatchingFiles(tree.Text(""), c.list, names);
    std::vector<std::string> found = NamesOf(names);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.names) << c.list;
  }
}

}  // namespace
}  // namespace fenmarrow
