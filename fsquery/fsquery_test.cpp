#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "fsquery/call_faults.h"
#include "fsquery/dir_entries.h"
#include "fsquery/dir_search.h"
#include "fsquery/folder_reader.h"
#include "fsquery/folder_stats.h"
#include "fsquery/folder_stats_query.h"
#include "fsquery/pattern_count.h"
#include "fsquery/scan_set.h"
#include "fsquery/test_fixture.h"
#include "fsquery/wildcard.h"
#include "text/codepage.h"
#include "text/gbk_text.h"
#include "text/utf8.h"

namespace fenmarrow {
namespace {

namespace fs = std::filesystem;

constexpr std::u16string_view kNoSuchObject = u"Fenmarrow.NoSuchObject";

// A path written in UTF-8 (as the sources are), for making fixtures.
fs::path U8(std::string_view utf8) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::u16string Utf16OfUtf8(std::string_view utf8) { return Utf8ToUtf16(utf8).value(); }

// The code page 936 text of a fixture path, as the queries take it.
GbkText Gbk(const fs::path& path) {
  return Utf16ToCp936(path.u16string(), Conversion::kExact).value_or("<not 936>");
}

bool WriteFile(const fs::path& path, std::size_t size) {
  std::ofstream out(path, std::ios::binary);
  out << std::string(size, 'x');
  out.close();
  return !out.fail();
}

// A real folder under the temporary directory, removed with all its content.
class TempTree {
 public:
  TempTree() {
    static int serial = 0;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::error_code error;
    root_ = fs::temp_directory_path(error) /
            U8("fenmarrow-fsq-" + std::to_string(stamp) + "-" + std::to_string(++serial) +
               "-\xE4\xB8\x93\xE8\xBE\x91");  // 专辑
    fs::create_directories(root_, error);
  }
  ~TempTree() {
    std::error_code error;
    fs::remove_all(root_, error);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const fs::path& root() const { return root_; }
  fs::path Path(std::string_view relative_utf8) const { return root_ / U8(relative_utf8); }
  GbkText Text(std::string_view relative_utf8) const {
    return relative_utf8.empty() ? Gbk(root_) : Gbk(Path(relative_utf8));
  }
  bool File(std::string_view relative_utf8, std::size_t size) const {
    return WriteFile(Path(relative_utf8), size);
  }
  bool Folder(std::string_view relative_utf8) const {
    std::error_code error;
    return fs::create_directories(Path(relative_utf8), error);
  }

 private:
  fs::path root_;
};

std::vector<GbkText> NamesOf(const NameList& list) {
  std::vector<GbkText> names;
  for (const DirEntry& entry : list) names.push_back(entry.name);
  return names;
}

// Every name that a directory-filter walk of `folder` returns.
std::vector<GbkText> WalkDirectories(const GbkText& folder) {
  std::vector<GbkText> names;
  DirSearchSlot slot;
  GbkText text = folder + kPathSeparator + "*";
  for (DirEntry entry = FindDirEntry(text, EntryFilter::kDirectories, slot); !entry.name.empty();
       entry = FindDirEntry("", EntryFilter::kDirectories, slot)) {
    names.push_back(entry.name);
  }
  EXPECT_FALSE(slot.is_open());
  FindDirClose(slot);
  return names;
}

TEST(Fsquery, SplitPatternList) {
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

TEST(Fsquery, WildcardMatch) {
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

TEST(Fsquery, CountMatchingFilesCountsPieceByPiece) {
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
      NameList names = {DirEntry{"left over", true, {}, EntryKind::kFile}};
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
      for (const DirEntry& entry : names) EXPECT_TRUE(entry.representable) << entry.name;
    }
  }
}

TEST(Fsquery, FolderWhoseLastCharacterEndsInByte5CIsSearchedItself) {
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

TEST(Fsquery, CountMatchingFilesOfAFolderThatCannotBeSearched) {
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
    NameList names = {DirEntry{"left over", true, {}, EntryKind::kFile}};
    EXPECT_EQ(CountMatchingFiles(tree.Text(c.folder_utf8), c.list, names), 0) << c.folder_utf8;
    EXPECT_TRUE(names.empty());
  }
  // A folder text that code page 936 does not hold is not searched at all.
  NameList names;
  EXPECT_EQ(CountMatchingFiles(tree.Text("") + kPathSeparator + "\x81", "*", names), 0);
}

TEST(Fsquery, NamesThatCodePage936CannotHoldAreFlagged) {
  TempTree tree;
  ASSERT_TRUE(tree.File("\xE5\xA5\xBD.jpg", 1));      // 好.jpg: 936 holds it
  ASSERT_TRUE(tree.File("\xF0\x9F\x98\x80.jpg", 1));  // an emoji
  ASSERT_TRUE(tree.File("\xED\x95\x9C.jpg", 1));      // Hangul
  const bool broken = test::MakeFileWithBrokenName(tree.root());
  NameList names;
  const std::int32_t count = CountMatchingFiles(tree.Text(""), "*.jpg", names);
  // Such names still count as files: the pass must see them to leave them be.
  EXPECT_EQ(count, broken ? 4 : 3);
  int flagged = 0;
  for (const DirEntry& entry : names) {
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

TEST(Fsquery, FindDirEntryWalksDirectoriesAndAgreesWithTheCount) {
  TempTree tree;
  ASSERT_TRUE(tree.Folder("A") && tree.Folder("\xE4\xB8\x93\xE8\xBE\x91") &&  // 专辑
              tree.Folder(".dot") && tree.Folder("A/inner") && tree.File("f.txt", 1) &&
              tree.File(".g", 1));
  // Where the platform can make them: a link to a folder and one to a file.
  test::MakeFolderLink(tree.Path("A"), tree.Path("link"));
  test::MakeFileLink(tree.Path("f.txt"), tree.Path("file-link"));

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

TEST(Fsquery, FindDirEntrySlotLifecycle) {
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

TEST(Fsquery, PumpRunsAfterEveryFileFound) {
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

TEST(Fsquery, FolderStatisticsWithAndWithoutTheScriptingObject) {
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

TEST(Fsquery, FolderSizeOfAFiveGibibyteSparseFile) {
  TempTree tree;
  constexpr std::int64_t kFiveGib = 5368709120;
  ASSERT_TRUE(test::MakeSparseFile(tree.Path("big.bin"), kFiveGib));
  ASSERT_TRUE(tree.File("small.bin", 7));
  EXPECT_EQ(GetFolderSize(tree.Text("")), kFiveGib + 7);
  EXPECT_EQ(QueryFolderSize(tree.Text(""), kNoSuchObject).value, kFiveGib + 7);
  EXPECT_EQ(GetSubfolderCount(tree.Text("")), 0);
}

TEST(Fsquery, FolderSizeNeverFollowsLinks) {
  TempTree outside;
  ASSERT_TRUE(outside.File("elsewhere.bin", 5000));
  TempTree tree;
  ASSERT_TRUE(tree.Folder("sub") && tree.File("sub/a.bin", 11) && tree.File("b.bin", 22));
  // A loop back to the top, one to itself, a link out of the tree and a link
  // to a file: none adds anything, none is a subfolder.
  if (!test::MakeFolderLink(tree.root(), tree.Path("sub/back"))) {
    GTEST_SKIP() << "no folder link could be made here (Wine makes no reparse point; Windows "
                    "needs developer mode or the right to make links)";
  }
  ASSERT_TRUE(test::MakeFolderLink(tree.Path("sub"), tree.Path("sub/self")) &&
              test::MakeFolderLink(outside.root(), tree.Path("out")) &&
              test::MakeFileLink(outside.Path("elsewhere.bin"), tree.Path("file-link")));
  EXPECT_EQ(GetFolderSize(tree.Text("")), 33);
  EXPECT_EQ(QueryFolderSize(tree.Text(""), kNoSuchObject).value, 33);
  EXPECT_EQ(QuerySubfolderCount(tree.Text(""), kNoSuchObject).value, 1);
  EXPECT_EQ(static_cast<std::int32_t>(WalkDirectories(tree.Text("")).size()) - 2, 1);
}

TEST(Fsquery, PathsLongerThanTheClassicLimit) {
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

TEST(Fsquery, UnreadableSubfolderIsPassedOver) {
  if (test::IsWindowsBuild())
    GTEST_SKIP() << "the fixture takes rights away the Linux way only (Wine enforces no "
                    "folder rights)";
  TempTree tree;
  ASSERT_TRUE(tree.File("ok.bin", 100) && tree.Folder("locked") &&
              tree.File("locked/secret.bin", 50) && tree.File("locked/s.jpg", 1) &&
              tree.Folder("open") && tree.File("open/r.bin", 7));
  std::error_code error;
  fs::permissions(tree.Path("locked"), fs::perms::none, error);
  ASSERT_FALSE(error);
  const GbkText root = tree.Text("");
  const GbkText locked = tree.Text("locked");
  const auto size = test::RunUnprivileged([&] { return GetFolderSize(root); });
  const auto count = test::RunUnprivileged([&] { return std::int64_t{GetSubfolderCount(root)}; });
  const auto files = test::RunUnprivileged([&] {
    NameList names;
    return std::int64_t{CountMatchingFiles(locked, "*", names)};
  });
  const auto locked_size = test::RunUnprivileged([&] { return GetFolderSize(locked); });
  fs::permissions(tree.Path("locked"), fs::perms::owner_all, error);
  if (!size || !count || !files || !locked_size) GTEST_SKIP() << "cannot drop root's rights";
  EXPECT_EQ(*size, 107);
  EXPECT_EQ(*count, 2);  // still a subfolder, though it cannot be read
  EXPECT_EQ(*files, 0);
  EXPECT_EQ(*locked_size, 0);
}

// The native path of a fixture path, as ScanSet and DirEntries take it.
FilePath Native(const fs::path& path) { return FilePath::FromUtf16(path.u16string()).value(); }

TEST(Fsquery, FindDirEntryMatchesTheLongNameOnly) {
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

TEST(Fsquery, DirEntriesListsOnceWithKinds) {
  TempTree tree;
  ASSERT_TRUE(tree.Folder("sub") && tree.File("a.jpg", 3) &&
              tree.File("\xE4\xB8\x93\xE8\xBE\x91.png", 1));  // 专辑.png
  const bool linked = test::MakeFolderLink(tree.Path("sub"), tree.Path("link"));
  std::vector<std::pair<GbkText, EntryKind>> found;
  DirEntries entries(Native(tree.root()));
  for (const DirEntry& entry : entries) {
    EXPECT_TRUE(entry.representable);
    EXPECT_EQ(NameToUtf16(entry.native_name), Cp936ToUtf16(entry.name, Conversion::kExact));
    found.emplace_back(entry.name, entry.kind);
  }
  EXPECT_EQ(entries.status(), ReadStatus::kOk);
  std::sort(found.begin(), found.end());
  std::vector<std::pair<GbkText, EntryKind>> expected = {
      {"a.jpg", EntryKind::kFile},
      {"sub", EntryKind::kDirectory},
      {GbkFromUtf8("专辑.png"), EntryKind::kFile},
  };
  if (linked) expected.emplace_back("link", EntryKind::kOther);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);

  static const struct {
    const char* relative;
    ReadStatus status;
  } kUnlistable[] = {{"missing", ReadStatus::kMissing}, {"a.jpg", ReadStatus::kMissing}};
  for (const auto& c : kUnlistable) {
    DirEntries none(Native(tree.Path(c.relative)));
    EXPECT_EQ(none.status(), c.status) << c.relative;
    EXPECT_TRUE(none.begin() == none.end());
  }
}

TEST(ScanSet, HasExtension) {
  static const struct {
    const char* name;
    bool picture;
    bool video;
  } kCases[] = {
      {"a.jpg", true, false},       {"B.JPG", true, false},   {"c.Tif", true, false},
      {"d.tiff", false, false},     {"e.avif", false, false}, {"f.jpg_original", false, false},
      {"g.webm", false, true},      {"h.MP4", false, true},   {"i.ts", false, true},
      {"j.jpeg.txt", false, false}, {"jpg", false, false},    {".jpg", true, false},
      {"k.", false, false},         {"l.mp4.", false, false},
  };
  for (const auto& c : kCases) {
    const NativeString name = NameFromUtf16(Utf16OfUtf8(c.name)).value();
    EXPECT_EQ(HasExtension(name, kPictureExtensions), c.picture) << c.name;
    EXPECT_EQ(HasExtension(name, kVideoExtensions), c.video) << c.name;
  }
  // A unit beyond ASCII never stands in for a letter of the extension.
  EXPECT_FALSE(HasExtension(NameFromUtf16(u"x.j\u0170g").value(), kPictureExtensions));
}

struct ScanFile {
  const char* path;  // relative to the set, UTF-8; ending with "/": a folder
  std::size_t size;
};

TEST(ScanSet, CountsAndMeasuresASetInOneWalk) {
  static const struct {
    const char* label;
    std::vector<ScanFile> files;
    std::int32_t pictures;
    std::int32_t videos;
    std::int64_t bytes;
    std::int32_t longest;  // UTF-16 units
  } kCases[] = {
      {"exact extensions",
       {{"a.tiff", 1},
        {"b.TIFF", 1},
        {"c.tif", 1},
        {"d.JPG", 1},
        {"e.avif", 1},
        {"f.jpg_original", 1},
        {"g.webm", 1},
        {"h.MP4", 1}},
       2,
       2,
       8,
       14},
      {"videos here and in 视频, pictures only here",
       {{"a.mp4", 10},
        {"视频/b.MKV", 20},
        {"视频/c.jpg", 30},
        {"视频/deeper/d.mp4", 40},
        {"other/e.mp4", 50},
        {"f.jpeg", 60},
        {"other/g.png", 70}},
       1,
       2,
       280,
       15},
      {"folders named like pictures, hidden files",
       {{"x.jpg/y.png", 5}, {".hidden.jpg", 6}, {".jpg", 7}, {"noext", 8}},
       2,
       0,
       26,
       11},
      {"an empty set", {}, 0, 0, 0, 0},
      {"empty folders only", {{"a/", 0}, {"a/b/", 0}}, 0, 0, 0, 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    TempTree tree;
    for (const ScanFile& file : c.files) {
      const std::string path = file.path;
      if (path.ends_with('/')) {
        ASSERT_TRUE(tree.Folder(path.substr(0, path.size() - 1)));
        continue;
      }
      const std::size_t slash = path.rfind('/');
      if (slash != std::string::npos) {
        tree.Folder(path.substr(0, slash));  // false when it is there already
      }
      ASSERT_TRUE(tree.File(path, file.size)) << path;
    }
    const SetScan scan = ScanSet(Native(tree.root()));
    EXPECT_EQ(scan.why, ScanProblem::kNone);
    EXPECT_TRUE(scan.complete());
    EXPECT_EQ(scan.pictures, c.pictures);
    EXPECT_EQ(scan.videos, c.videos);
    EXPECT_EQ(scan.bytes, c.bytes);
    EXPECT_EQ(scan.longest_relative_path, c.longest);
    // The size is the one the folder statistics give.
    EXPECT_EQ(GetFolderSize(tree.Text("")), c.bytes);
  }
}

TEST(ScanSet, LinksFifosAndLoopsNeitherCountNorAdd) {
  TempTree tree;
  ASSERT_TRUE(tree.File("a.jpg", 10) && tree.Folder("photos"));
  if (!test::MakeFileLink(tree.Path("a.jpg"), tree.Path("b.jpg"))) {
    GTEST_SKIP() << "links cannot be made here";
  }
  ASSERT_TRUE(test::MakeFileLink(tree.Path("gone.png"), tree.Path("c.png")));  // dangling
  ASSERT_TRUE(test::MakeFolderLink(tree.Path("photos"), tree.Path("photos.jpg")));
  ASSERT_TRUE(test::MakeFolderLink(tree.root(), tree.Path("photos/loop")));
  const bool fifo = test::MakeFifo(tree.Path("d.gif"));
  EXPECT_EQ(fifo, !test::IsWindowsBuild());
  const SetScan scan = ScanSet(Native(tree.root()));
  EXPECT_TRUE(scan.complete());
  EXPECT_EQ(scan.pictures, 1);
  EXPECT_EQ(scan.videos, 0);
  EXPECT_EQ(scan.bytes, 10);
}

TEST(Fsquery, TellsAFolderWithSubfoldersFromOneWithout) {
  TempTree tree;
  ASSERT_TRUE(tree.Folder("files only") && tree.File("files only/a.jpg", 10) &&
              tree.Folder("empty") && tree.Folder("library/\xE7\x9B\xB8\xE5\x86\x8C") &&  // 相册
              tree.File("library/readme.txt", 10) && tree.Folder("nested/deep/sub") &&
              tree.Folder("bin") && tree.File("bin/fenmarrow", 10));
  // Links to folders, as /usr/bin/X11 → . is one, make no library (made
  // where the platform can; bin holds no folder either way).
  test::MakeFolderLink(tree.Path("bin"), tree.Path("bin/X11"));
  test::MakeFolderLink(tree.Path("library"), tree.Path("bin/photos"));
  static const struct {
    const char* folder;
    bool has_subfolders;
  } kCases[] = {
      {"files only", false}, {"empty", false},     {"library", true},
      {"nested", true},      {"not there", false}, {"files only/a.jpg", false},
      {"bin", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(HasSubfolders(Native(tree.Path(c.folder))), c.has_subfolders) << c.folder;
  }
  EXPECT_FALSE(HasSubfolders(FilePath()));
}

TEST(Fsquery, MakesAPathAbsoluteAgainstTheCurrentDirectory) {
  TempTree tree;
  ASSERT_TRUE(tree.Folder("sets/Trip") && tree.Folder("other"));
  const fs::path previous = fs::current_path();
  fs::current_path(tree.Path("other"));
  const fs::path sets = fs::canonical(tree.Path("sets"));
  const NativeString sep(1, FilePath::kSeparator);
  static const struct {
    const char* label;
    const char* given;       // with "/" for the separator
    const char* under_sets;  // what is expected after the canonical "sets"
  } kCases[] = {
      {"relative", "../sets", ""},
      {"relative with a dot", "./../sets/./Trip", "/Trip"},
      {"a name that is not there yet", "../sets/Later", "/Later"},
  };
  for (const auto& c : kCases) {
    std::string given = c.given;
    if (FilePath::kSeparator != '/') std::replace(given.begin(), given.end(), '/', '\\');
    const std::optional<FilePath> made = MakeAbsolute(Native(fs::path(U8(given))));
    ASSERT_TRUE(made.has_value()) << c.label;
    EXPECT_TRUE(fs::path(made->ForDisplay()).is_absolute()) << c.label;
    EXPECT_EQ(fs::path(made->ForDisplay()).lexically_normal(),
              (sets.native() + fs::path(U8(c.under_sets)).make_preferred().native()))
        << c.label;
  }
  // An absolute path stays what it names; an empty one is no path.
  EXPECT_TRUE(fs::equivalent(fs::path(MakeAbsolute(Native(sets))->ForDisplay()), sets));
  EXPECT_FALSE(MakeAbsolute(FilePath()).has_value());
  fs::current_path(previous);
}

// Entries Wine cannot make (it makes no reparse points), by the attributes
// and tag a Windows listing gives them. Values from winnt.h.
TEST(Fsquery, WindowsEntriesAreTakenForWhatTheirTagsSay) {
  constexpr std::uint32_t kDirectory = 0x10, kDevice = 0x40, kReparse = 0x400, kHidden = 0x2;
  static const struct {
    const char* label;
    std::uint32_t attributes;
    std::uint32_t tag;
    bool dot;
    EntryKind kind;
  } kCases[] = {
      {"a file", 0x20, 0, false, EntryKind::kFile},
      {"a folder", kDirectory, 0, false, EntryKind::kDirectory},
      {"a hidden folder", kDirectory | kHidden, 0, false, EntryKind::kDirectory},
      {"a device", kDevice, 0, false, EntryKind::kOther},
      {"a junction", kDirectory | kReparse, 0xA0000003, false, EntryKind::kOther},
      {"a folder link", kDirectory | kReparse, 0xA000000C, false, EntryKind::kOther},
      {"a file link", kReparse, 0xA000000C, false, EntryKind::kOther},
      {"a WSL link", kReparse, 0xA000001D, false, EntryKind::kOther},
      {"an AF_UNIX socket", kReparse, 0x80000023, false, EntryKind::kOther},
      {"a WSL FIFO", kReparse, 0x80000024, false, EntryKind::kOther},
      {"a WSL character device", kReparse, 0x80000025, false, EntryKind::kOther},
      {"a WSL block device", kReparse, 0x80000026, false, EntryKind::kOther},
      // The file itself, stored another way: read and counted as files.
      {"a OneDrive placeholder", kReparse, 0x9000601A, false, EntryKind::kFile},
      {"a OneDrive folder", kDirectory | kReparse, 0x9000601A, false, EntryKind::kDirectory},
      {"a deduplicated file", kReparse, 0x80000013, false, EntryKind::kFile},
      {"a compressed (WOF) file", kReparse, 0x80000017, false, EntryKind::kFile},
      {"the .. of a junction's target", kDirectory | kReparse, 0xA0000003, true,
       EntryKind::kDirectory},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(WindowsEntryKind(c.attributes, c.tag, c.dot), c.kind) << c.label;
  }
}

// What a real PC gives and Wine cannot: a listing that ends on an error part
// way, injected at FindNextFileW. Error codes by value, as winerror.h has
// them: this file is built for Linux too.
TEST(Fsquery, ListingThatEndsOnAWin32ErrorIsShort) {
  if (!test::IsWindowsBuild()) {
    GTEST_SKIP() << "the call seam answers Win32 calls (FindNextFileW); Linux lists with readdir";
  }
  TempTree tree;
  ASSERT_TRUE(tree.File("a.jpg", 1) && tree.File("b.jpg", 2) && tree.File("c.jpg", 4) &&
              tree.Folder("sub") && tree.File("sub/d.jpg", 8));
  static const struct {
    const char* label;
    std::uint32_t error;
    ReadStatus status;
    ScanProblem scan;
  } kCases[] = {
      {"a share that dropped off (ERROR_NETNAME_DELETED)", 64, ReadStatus::kFailed,
       ScanProblem::kListingFailed},
      {"a network error (ERROR_UNEXP_NET_ERR)", 59, ReadStatus::kFailed,
       ScanProblem::kListingFailed},
      {"a disk pulled out (ERROR_DEVICE_NOT_CONNECTED)", 1167, ReadStatus::kFailed,
       ScanProblem::kListingFailed},
      // The platform's own word for the end: the listing is taken as whole.
      {"the end (ERROR_NO_MORE_FILES)", 18, ReadStatus::kOk, ScanProblem::kNone},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    {
      // Only the entry FindFirstFileExW brought along is read.
      const ScopedCallFailure failing(FaultyCall::kFindNextFile, c.error, 1);
      DirEntries entries(Native(tree.root()), DirEntries::Dots::kInclude);
      int read = 0;
      for (const DirEntry& entry : entries) {
        static_cast<void>(entry);
        ++read;
      }
      EXPECT_EQ(read, 1);
      EXPECT_EQ(entries.status(), c.status);
      EXPECT_EQ(PendingCallFailures(FaultyCall::kFindNextFile), 0);
    }
    {
      // Fails every listing of the walk: the set's own and sub's.
      const ScopedCallFailure failing(FaultyCall::kFindNextFile, c.error, kEveryCall);
      EXPECT_EQ(ScanSet(Native(tree.root())).why, c.scan);
    }
    // Once cleared, the calls are made again.
    const SetScan whole = ScanSet(Native(tree.root()));
    EXPECT_TRUE(whole.complete());
    EXPECT_EQ(whole.bytes, 15);
  }
}

TEST(ScanSet, SetThatCannotBeListed) {
  TempTree tree;
  ASSERT_TRUE(tree.File("file.jpg", 1));
  static const struct {
    const char* relative;
    ScanProblem why;
  } kCases[] = {{"missing", ScanProblem::kSetMissing}, {"file.jpg", ScanProblem::kSetMissing}};
  for (const auto& c : kCases) {
    const SetScan scan = ScanSet(Native(tree.Path(c.relative)));
    EXPECT_EQ(scan.why, c.why) << c.relative;
    EXPECT_FALSE(scan.complete());
  }
}

TEST(ScanSet, UnreadableFolderInsideLeavesTheScanIncomplete) {
  if (test::IsWindowsBuild()) GTEST_SKIP() << "folder rights are not modelled under Wine";
  TempTree tree;
  ASSERT_TRUE(tree.File("a.jpg", 100) && tree.Folder("locked") && tree.File("locked/s.jpg", 1));
  std::error_code error;
  fs::permissions(tree.Path("locked"), fs::perms::none, error);
  ASSERT_FALSE(error);
  const FilePath set = Native(tree.root());
  const FilePath locked = Native(tree.Path("locked"));
  const auto inside = test::RunUnprivileged([&] { return std::int64_t(ScanSet(set).why); });
  const auto itself = test::RunUnprivileged([&] { return std::int64_t(ScanSet(locked).why); });
  fs::permissions(tree.Path("locked"), fs::perms::owner_all, error);
  if (!inside || !itself) GTEST_SKIP() << "cannot drop root's rights";
  EXPECT_EQ(*inside, std::int64_t(ScanProblem::kContentUnreadable));
  EXPECT_EQ(*itself, std::int64_t(ScanProblem::kSetUnreadable));
}

TEST(ScanSet, ListingThatEndsOnAnErrorLeavesTheScanIncomplete) {
  TempTree tree;
  ASSERT_TRUE(tree.Folder("sub/deeper") && tree.File("a.jpg", 1) && tree.File("b.jpg", 1) &&
              tree.File("sub/c.mp4", 1) && tree.File("sub/deeper/d.bin", 1) &&
              tree.Folder("\xE8\xA7\x86\xE9\xA2\x91") &&  // 视频
              tree.File("\xE8\xA7\x86\xE9\xA2\x91/e.mp4", 1));
  const NativeString sub = NameFromUtf16(u"sub").value();
  const NativeString deeper = Native(fs::path("sub") / "deeper").value();
  static const struct {
    const char* label;
    const char* folder;  // relative, UTF-8, '/' between names
    std::int64_t after;  // entries read before the failure
  } kCases[] = {
      {"the set's own listing, at once", "", 1},
      {"the set's own listing, part way", "", 3},
      {"a folder inside", "sub", 2},
      {"a folder two levels down", "sub/deeper", 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    const FilePath failing = Native(U8(c.folder).make_preferred());
    std::map<NativeString, int> opened;
    ScanProbe probe;
    probe.listing_opened = [&](NativeStringView folder) { ++opened[NativeString(folder)]; };
    probe.fail_listing = [&](NativeStringView folder, std::int64_t read) {
      return folder == failing.value() && read == c.after;
    };
    ScanOptions options;
    options.probe = &probe;
    const SetScan scan = ScanSet(Native(tree.root()), options);
    EXPECT_EQ(scan.why, ScanProblem::kListingFailed);
    EXPECT_FALSE(scan.complete());
    for (const auto& [folder, times] : opened) EXPECT_EQ(times, 1);
  }
  // Without a failure every folder is listed exactly once.
  std::map<NativeString, int> opened;
  ScanProbe probe;
  probe.listing_opened = [&](NativeStringView folder) { ++opened[NativeString(folder)]; };
  ScanOptions options;
  options.probe = &probe;
  const SetScan scan = ScanSet(Native(tree.root()), options);
  EXPECT_TRUE(scan.complete());
  EXPECT_EQ(scan.pictures, 2);
  EXPECT_EQ(scan.videos, 1);
  EXPECT_EQ(scan.bytes, 5);
  const std::map<NativeString, int> once = {
      {NativeString(), 1}, {sub, 1}, {deeper, 1}, {NameFromUtf16(kVideoFolderName).value(), 1}};
  EXPECT_EQ(opened, once);
}

TEST(ScanSet, KeepGoingRunsDuringTheWalkAndCanStopIt) {
  TempTree tree;
  constexpr int kFiles = 40;
  for (int i = 0; i < kFiles; ++i) {
    std::string name = std::to_string(i);
    name += ".txt";
    ASSERT_TRUE(tree.File(name, 1));
  }
  ScanOptions options;
  options.keep_going_interval = std::chrono::steady_clock::duration::zero();  // at every chance
  int calls = 0;
  options.keep_going = [&] { return ++calls > 0; };
  SetScan scan = ScanSet(Native(tree.root()), options);
  EXPECT_TRUE(scan.complete());
  // Once per entry read at least, though not one file matched a list.
  EXPECT_GE(calls, kFiles);

  calls = 0;
  options.keep_going = [&] { return ++calls < 5; };
  scan = ScanSet(Native(tree.root()), options);
  EXPECT_EQ(scan.why, ScanProblem::kStopped);
  EXPECT_EQ(calls, 5);
}

TEST(ScanSet, ScansOnSeveralThreadsAtOnceAgree) {
  // Sets are to be read ahead on worker threads: a scan keeps nothing
  // outside its call. Big enough for the stats to be split between threads.
  TempTree tree;
  ASSERT_TRUE(tree.Folder("sub") && tree.Folder("\xE8\xA7\x86\xE9\xA2\x91"));  // 视频
  std::int64_t bytes = 0;
  for (int i = 0; i < 600; ++i) {
    std::string name = std::to_string(i);
    name += i % 3 == 0 ? ".jpg" : i % 3 == 1 ? ".mp4" : ".bin";
    const std::string folder = i < 300 ? "" : i < 450 ? "sub/" : "\xE8\xA7\x86\xE9\xA2\x91/";
    ASSERT_TRUE(tree.File(folder + name, static_cast<std::size_t>(i % 7)));
    bytes += i % 7;
  }
  const FilePath set = Native(tree.root());
  std::vector<SetScan> scans(4);
  std::vector<std::thread> threads;
  for (SetScan& scan : scans) {
    threads.emplace_back([&set, &scan] { scan = ScanSet(set); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const SetScan& scan : scans) {
    EXPECT_TRUE(scan.complete());
    EXPECT_EQ(scan.pictures, 100);     // 0, 3, ... 297 in the set itself
    EXPECT_EQ(scan.videos, 100 + 50);  // 1, 4, ... in the set and in 视频
    EXPECT_EQ(scan.bytes, bytes);
  }
}

TEST(ScanSet, TreeDeeperThanTheWalkGoesIsReported) {
  TempTree tree;
  ASSERT_TRUE(tree.Folder("a/b/c") && tree.File("a/b/c/x.bin", 3) && tree.File("top.jpg", 1));
  static const struct {
    int max_depth;
    ScanProblem why;
  } kCases[] = {{3, ScanProblem::kNone}, {2, ScanProblem::kTooDeep}, {0, ScanProblem::kTooDeep}};
  for (const auto& c : kCases) {
    ScanOptions options;
    options.max_depth = c.max_depth;
    const SetScan scan = ScanSet(Native(tree.root()), options);
    EXPECT_EQ(scan.why, c.why) << "max depth " << c.max_depth;
    EXPECT_EQ(scan.pictures, 1);
  }
}

}  // namespace
}  // namespace fenmarrow
