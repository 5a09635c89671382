#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "fsquery/call_faults.h"
#include "fsquery/dir_entries.h"
#include "fsquery/file_path.h"
#include "fsquery/folder_reader.h"
#include "fsquery/queries/folder_stats.h"
#include "fsquery/scan_set.h"
#include "test_support/files.h"
#include "test_support/gbk_tree.h"
#include "test_support/native_path.h"
#include "test_support/platform_fixture.h"
#include "test_support/skipped_rows.h"
#include "text/codepage.h"
#include "text/gbk_text.h"
#include "text/utf8.h"

namespace fenmarrow {
namespace {

namespace fs = std::filesystem;

std::u16string Utf16OfUtf8(std::string_view utf8) { return Utf8ToUtf16(utf8).value(); }

using test::LinkTo;
using test::Utf8Path;

// The native path of a fixture path, as ScanSet and DirEntries take it.
FilePath Native(const fs::path& path) { return test::PathOf(path); }
using TempTree = test::GbkTree;

TEST(Fsquery, DirEntriesListsOnceWithKinds) {
  TempTree tree;
  ASSERT_TRUE(tree.Folder("sub") && tree.File("a.jpg", 3) &&
              tree.File("\xE4\xB8\x93\xE8\xBE\x91.png", 1));  // 专辑.png
  const auto linked = test::MakeLink(tree.Path("sub"), tree.Path("link"), LinkTo::kFolder);
  if (!linked) test::SkipRow("a link to a folder", linked.message());
  std::vector<std::pair<NativeString, EntryKind>> found;
  DirEntries entries(Native(tree.root()));
  for (const DirEntry& entry : entries) found.emplace_back(entry.native_name, entry.kind);
  EXPECT_EQ(entries.status(), ReadStatus::kOk);
  std::sort(found.begin(), found.end());
  std::vector<std::pair<NativeString, EntryKind>> expected = {
      {test::NameOf("a.jpg"), EntryKind::kFile},
      {test::NameOf("sub"), EntryKind::kDirectory},
      {test::NameOf("\xE4\xB8\x93\xE8\xBE\x91.png"), EntryKind::kFile},
  };
  if (linked) expected.emplace_back(test::NameOf("link"), EntryKind::kOther);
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

// A name on disk as the tag rule and the query functions see it: in code
// page 936 where that holds it exactly, else with '?' and marked inexact; as
// UTF-8 whenever it is text at all.
TEST(Fsquery, NamesConvertToTheTextTheyAreNeededIn) {
  NativeString not_text;  // bytes that are no UTF-8, a lone surrogate
  if constexpr (kNativePathStyle == PathStyle::kPosix) {
    not_text = NativeString(reinterpret_cast<const NativeChar*>("bad\xFF"), 4);
  } else {
    not_text = NativeString(reinterpret_cast<const NativeChar*>(u"bad\xD800"), 4);
  }
  static const struct {
    const char* utf8;  // nullptr: not_text
    const char* cp936;
    bool exact;
  } kCases[] = {
      {"a.jpg", "a.jpg", true},
      {"\xE4\xB8\x93\xE8\xBE\x91", "\xD7\xA8\xBC\xAD", true},  // 专辑
      {"\xED\x95\x9C.jpg", "?.jpg", false},                    // 한.jpg
      {"Trip \xF0\x9F\x98\x80", nullptr, false},               // an emoji: one '?' or two
      {nullptr, "bad?", false},
  };
  for (const auto& c : kCases) {
    const NativeString name = c.utf8 ? test::NameOf(c.utf8) : not_text;
    SCOPED_TRACE(c.utf8 ? c.utf8 : "not text");
    EXPECT_EQ(NameIsText(name), c.utf8 != nullptr);
    EXPECT_EQ(NameIsText(name), NameToUtf16(name).has_value());
    const Cp936Name cp936 = NameToCp936(name);
    EXPECT_EQ(cp936.exact, c.exact);
    if (c.cp936) {
      EXPECT_EQ(cp936.text, c.cp936);
    } else {
      EXPECT_TRUE(cp936.text.starts_with("Trip ?")) << cp936.text;
    }
    EXPECT_EQ(NameFromCp936(cp936.text) == name, c.exact);
    const std::optional<std::string> utf8 = NameToUtf8(name);
    EXPECT_EQ(utf8.has_value(), c.utf8 != nullptr);
    if (utf8) {
      EXPECT_EQ(*utf8, c.utf8);
      EXPECT_EQ(NameFromUtf8(*utf8), name);
    }
  }
  EXPECT_FALSE(NameFromUtf8("bad\xFF").has_value());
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

TEST(Fsquery, TellsAFolderWithSubfoldersFromOneWithout) {
  TempTree tree;
  ASSERT_TRUE(tree.Folder("files only") && tree.File("files only/a.jpg", 10) &&
              tree.Folder("empty") && tree.Folder("library/\xE7\x9B\xB8\xE5\x86\x8C") &&  // 相册
              tree.File("library/readme.txt", 10) && tree.Folder("nested/deep/sub") &&
              tree.Folder("bin") && tree.File("bin/fenmarrow", 10));
  // Links to folders, as /usr/bin/X11 → . is one, make no library (made
  // where the platform can; bin holds no folder either way).
  for (const auto& [target, link] : {std::pair{"bin", "bin/X11"}, {"library", "bin/photos"}}) {
    const auto made = test::MakeLink(tree.Path(target), tree.Path(link), LinkTo::kFolder);
    if (!made) test::SkipRow(std::string("a link ") + link, made.message());
  }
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
    const std::optional<FilePath> made = MakeAbsolute(Native(Utf8Path(given)));
    ASSERT_TRUE(made.has_value()) << c.label;
    EXPECT_TRUE(fs::path(made->ForDisplay()).is_absolute()) << c.label;
    EXPECT_EQ(fs::path(made->ForDisplay()).lexically_normal(),
              (sets.native() + Utf8Path(c.under_sets).make_preferred().native()))
        << c.label;
  }
  // An absolute path stays what it names; an empty one is no path.
  EXPECT_TRUE(fs::equivalent(fs::path(MakeAbsolute(Native(sets))->ForDisplay()), sets));
  EXPECT_FALSE(MakeAbsolute(FilePath()).has_value());
  fs::current_path(previous);
}

// Two spellings of one folder share a key, by the rules of the platform
// that writes them; folders that differ do not.
TEST(Fsquery, PathKeyGivesTwoSpellingsOfAFolderOneKey) {
  static const struct {
    std::u16string_view a, b;
    PathStyle style;
    bool same;
  } kCases[] = {
      {u"D:\\图库", u"d:/图库/", PathStyle::kWindows, true},
      {u"\\\\?\\C:\\Users\\Ann", u"c:\\users\\ANN\\", PathStyle::kWindows, true},
      {u"\\\\?\\UNC\\nas\\Photos", u"//NAS/photos", PathStyle::kWindows, true},
      {u"C:\\Élan Ωmega", u"c:\\élan ωMEGA", PathStyle::kWindows, true},
      {u"C:\\", u"c:/", PathStyle::kWindows, true},
      {u"C:\\a", u"C:\\b", PathStyle::kWindows, false},
      {u"C:\\sets\\A", u"C:\\sets A", PathStyle::kWindows, false},
      {u"//home//ann/", u"/home/ann", PathStyle::kPosix, true},
      {u"/home/Ann", u"/home/ann", PathStyle::kPosix, false},
      {u"/home/a\\b", u"/home/a/b", PathStyle::kPosix, false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(PathKey(c.a, c.style) == PathKey(c.b, c.style), c.same)
        << test::Utf8Of(fs::path(std::u16string(c.a))) << " | "
        << test::Utf8Of(fs::path(std::u16string(c.b)));
  }
  // Names clash as the disk compares them: regardless of letter case on
  // Windows, byte for byte on Linux.
  const NativeString upper = test::NameOf("SUMMER [1P-0 B]");
  const NativeString lower = test::NameOf("Summer [1p-0 b]");
  EXPECT_EQ(NameKey(upper) == NameKey(lower), kNativePathStyle == PathStyle::kWindows);
  EXPECT_NE(NameKey(test::NameOf("Summer")), NameKey(test::NameOf("Summer 2")));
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
