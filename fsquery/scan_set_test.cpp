#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "fsquery/file_path.h"
#include "fsquery/queries/folder_stats.h"
#include "fsquery/scan_set.h"
#include "test_support/files.h"
#include "test_support/gbk_tree.h"
#include "test_support/native_path.h"
#include "test_support/platform_fixture.h"
#include "test_support/wait.h"
#include "text/utf8.h"

namespace fenmarrow {
namespace {

namespace fs = std::filesystem;

std::u16string Utf16OfUtf8(std::string_view utf8) { return Utf8ToUtf16(utf8).value(); }

using test::LinkTo;
using test::Utf8Path;

// The native path of a fixture path, as ScanSet takes it.
FilePath Native(const fs::path& path) { return test::PathOf(path); }
using TempTree = test::GbkTree;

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
  if (auto link = test::MakeLink(tree.Path("a.jpg"), tree.Path("b.jpg"), LinkTo::kFile); !link) {
    GTEST_SKIP() << "links cannot be made here: " << link.message();
  }
  ASSERT_TRUE(
      test::MakeLink(tree.Path("gone.png"), tree.Path("c.png"), LinkTo::kFile));  // dangling
  ASSERT_TRUE(test::MakeLink(tree.Path("photos"), tree.Path("photos.jpg"), LinkTo::kFolder));
  ASSERT_TRUE(test::MakeLink(tree.root(), tree.Path("photos/loop"), LinkTo::kFolder));
  const bool fifo = static_cast<bool>(test::MakeFifo(tree.Path("d.gif")));
  EXPECT_EQ(fifo, !test::IsWindowsBuild());
  const SetScan scan = ScanSet(Native(tree.root()));
  EXPECT_TRUE(scan.complete());
  EXPECT_EQ(scan.pictures, 1);
  EXPECT_EQ(scan.videos, 0);
  EXPECT_EQ(scan.bytes, 10);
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
  TempTree tree;
  ASSERT_TRUE(tree.File("a.jpg", 100) && tree.File("locked/s.jpg", 1));
  if (auto locked = test::LockFolder(tree.Path("locked")); !locked) {
    GTEST_SKIP() << "cannot take a folder's rights away here: " << locked.message();
  }
  const FilePath set = Native(tree.root());
  const FilePath locked = Native(tree.Path("locked"));
  // Both scans in a child without root's rights, which root's would ignore.
  std::string why;
  const auto ran = test::RunUnprivileged(
      [&] {
        return std::to_string(static_cast<int>(ScanSet(set).why)) + " " +
               std::to_string(static_cast<int>(ScanSet(locked).why));
      },
      &why);
  test::UnlockFolder(tree.Path("locked"));
  if (!ran) GTEST_SKIP() << "cannot scan without root's rights here: " << ran.message();
  EXPECT_EQ(why, std::to_string(static_cast<int>(ScanProblem::kContentUnreadable)) + " " +
                     std::to_string(static_cast<int>(ScanProblem::kSetUnreadable)));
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
    const FilePath failing = Native(Utf8Path(c.folder).make_preferred());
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

TEST(ScanSet, KeepGoingRunsWhileTheScanIsWaitedForAndCanStopIt) {
  TempTree tree;
  ASSERT_TRUE(tree.File("a.jpg", 1) && tree.Folder("sub") && tree.File("sub/b.jpg", 1));
  // The set's own listing waits, as on a slow disk, until keep_going has run.
  test::Gate listed;
  ScanProbe probe;
  probe.listing_opened = [&](NativeStringView folder) {
    if (folder.empty()) listed.Pass();
  };
  ScanOptions options;
  options.probe = &probe;
  options.keep_going_interval = std::chrono::milliseconds(1);
  int calls = 0;
  options.keep_going = [&] {
    listed.Open();
    return ++calls > 0;
  };
  SetScan scan = ScanSet(Native(tree.root()), options);
  EXPECT_TRUE(scan.complete());
  EXPECT_EQ(scan.pictures, 1);
  EXPECT_GE(calls, 1);

  // Said no while the listing waits: the scan ends there, stopped, and
  // nothing it read counts.
  test::Gate held;
  probe.listing_opened = [&](NativeStringView folder) {
    if (folder.empty()) held.Pass();
  };
  options.keep_going = [&] {
    held.Open();
    return false;
  };
  scan = ScanSet(Native(tree.root()), options);
  EXPECT_EQ(scan.why, ScanProblem::kStopped);
  EXPECT_FALSE(scan.complete());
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
