#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "fsquery/call_faults.h"
#include "fsquery/dir_entries.h"
#include "fsquery/file_path.h"
#include "fsquery/folder_reader.h"
#include "fsquery/library.h"
#include "fsquery/path_key.h"
#include "fsquery/scan_set.h"
#include "test_support/files.h"
#include "test_support/gbk_tree.h"
#include "test_support/native_path.h"
#include "test_support/platform_fixture.h"
#include "test_support/skipped_rows.h"

namespace fenmarrow {
namespace {

namespace fs = std::filesystem;

using test::LinkTo;
using test::Utf8Path;

// The native path of a fixture path, as DirEntries and ScanSet take it.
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
  // On a volume that ignores case, as Windows compares them, everywhere;
  // full-width and Cyrillic letters too, and a name that is no text alone.
  EXPECT_EQ(CaseBlindNameKey(upper), CaseBlindNameKey(lower));
  EXPECT_EQ(CaseBlindNameKey(test::NameOf("ｐｈｏｔｏ жук")),
            CaseBlindNameKey(test::NameOf("ＰＨＯＴＯ ЖУК")));
  EXPECT_NE(CaseBlindNameKey(test::NameOf("Summer")), CaseBlindNameKey(test::NameOf("Summer 2")));
#if !defined(_WIN32)
  const NativeString not_text("a\xFF", 2);
  EXPECT_EQ(CaseBlindNameKey(not_text), not_text);
#endif
}

// A library's identity is its volume and its file id together: a folder on
// another volume (a second card, a fresh tmpfs) may have the same file id,
// and is another library, for its pass, its lock and its undo.
TEST(Fsquery, ALibrarysIdentityHoldsItsVolume) {
  const auto identity = [](std::uint64_t volume, std::uint8_t file) {
    FolderIdentity id;
    id.known = true;
    id.volume = volume;
    id.file[15] = file;
    return id;
  };
  const Library library(Native("/cards/one"), Native("/cards/one"), identity(0x803, 7));
  static const struct {
    std::uint64_t volume;
    std::uint8_t file;
    bool same;
  } kCases[] = {{0x803, 7, true}, {0x804, 7, false}, {0x803, 8, false}, {0x80300, 7, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.volume) + ":" + std::to_string(c.file));
    const FolderIdentity other = identity(c.volume, c.file);
    EXPECT_EQ(library.IsSameFolder(Native("/cards/two"), other), c.same);
  }

  // What the system says of a real folder: two folders of one volume share
  // it, and each has a file id of its own.
  TempTree tree;
  const fs::path a = tree.root() / "a";
  const fs::path b = tree.root() / "b";
  ASSERT_TRUE(test::MakeFolders(a));
  ASSERT_TRUE(test::MakeFolders(b));
  const FolderIdentity of_a = Library::Open(Native(a)).value().identity();
  const FolderIdentity of_b = Library::Open(Native(b)).value().identity();
  ASSERT_TRUE(of_a.known);
  EXPECT_EQ(of_a.volume, of_b.volume);
  EXPECT_NE(of_a.file, of_b.file);
#if !defined(_WIN32)
  struct stat st;
  ASSERT_EQ(stat(a.c_str(), &st), 0);
  EXPECT_EQ(of_a.volume, static_cast<std::uint64_t>(st.st_dev));
#endif
}

// A volume with no drive letter is reached by its GUID path alone, which
// GetFinalPathNameByHandleW gives then: it keeps its prefix and its root, so
// that the safety rules still see a volume and the folders at its root.
TEST(Fsquery, AVolumesGuidPathKeepsItsRoot) {
  const std::u16string_view volume = u"\\\\?\\Volume{5b2e9c1a-7f3d-11ee-9a01-806e6f6e6963}\\";
  const std::u16string card = std::u16string(volume) + u"DCIM";
  static const struct {
    const char* label;
    std::u16string path;
    std::size_t root;
  } kCases[] = {
      {"the volume's root", std::u16string(volume), volume.size()},
      {"a folder at its root", card, volume.size()},
      {"lower-case, as no one writes it", u"\\\\?\\volume{5b2e}\\x", 17},
      {"the volume without its separator", u"\\\\?\\Volume{5b2e}", 16},
      {"a drive, as before", u"\\\\?\\C:\\DCIM", 7},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(RootLength(c.path, PathStyle::kWindows), c.root);
  }
  EXPECT_EQ(WithoutLongPathPrefix(card, PathStyle::kWindows), card);
  EXPECT_EQ(DirNameOf(card, PathStyle::kWindows), volume);
  EXPECT_EQ(BaseNameOf(card, PathStyle::kWindows), u"DCIM");
  // Its key is a volume's root too, as the safety rules ask it.
  const std::u16string root_key = PathKey(volume, PathStyle::kWindows);
  EXPECT_EQ(RootLength(root_key, PathStyle::kWindows), root_key.size());
  EXPECT_NE(PathKey(card, PathStyle::kWindows), PathKey(u"DCIM", PathStyle::kWindows))
      << "no relative path";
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

// An identity is trusted only where the volume vouches for it: ids of zero
// tell no folder from another, and FAT's change and are reused.
TEST(Fsquery, IdentityTheVolumeCannotVouchForIsUnknown) {
  std::array<std::uint8_t, 16> some{};
  some[15] = 0x2B;
  some[14] = 0x1A;
  std::array<std::uint8_t, 16> high_only{};
  high_only[0] = 1;
  const std::array<std::uint8_t, 16> zero{};
  static const struct {
    const char* label;
    std::uint64_t volume;
    const std::array<std::uint8_t, 16>* file;
    const char16_t* file_system;
    bool known;
  } kCases[] = {
      {"NTFS", 0x803, &some, u"NTFS", true},
      {"ReFS with a 128-bit id", 0x803, &high_only, u"ReFS", true},
      {"a file system that could not be asked", 0x803, &some, u"", true},
      {"a WinFsp mount: all zero", 0, &zero, u"NTFS", false},
      {"a file id of zero", 0x803, &zero, u"NTFS", false},
      {"a volume serial of zero", 0, &some, u"FUSE-sshfs", false},
      {"a camera card (exFAT)", 0x803, &some, u"exFAT", false},
      {"a USB stick (FAT32)", 0x803, &some, u"FAT32", false},
      {"an old card (FAT)", 0x803, &some, u"FAT", false},
      {"FAT in other letters", 0x803, &some, u"fat32", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    const FolderIdentity identity = IdentityFromIds(c.volume, *c.file, c.file_system);
    EXPECT_EQ(identity.known, c.known);
    if (c.known) {
      EXPECT_EQ(identity.volume, c.volume);
      EXPECT_EQ(identity.file, *c.file);
    } else {
      EXPECT_EQ(identity, FolderIdentity{}) << "an unknown identity equals every other unknown";
    }
  }
}

// A drive mounted through WinFsp (sshfs-win, rclone) answers every id with
// zero: two libraries there are two, told apart by their paths.
TEST(Fsquery, FoldersOnAVolumeWithZeroIdsAreToldApartByPath) {
  if (!test::IsWindowsBuild()) {
    GTEST_SKIP() << "the call seam answers Win32 calls (GetFileInformationByHandle); Linux's "
                    "identity is st_dev and st_ino";
  }
  TempTree tree;
  ASSERT_TRUE(tree.Folder("one") && tree.Folder("two"));
  {
    // As the volume here answers: each folder its own identity.
    const std::optional<Library> one = Library::Open(Native(tree.Path("one")));
    const std::optional<Library> two = Library::Open(Native(tree.Path("two")));
    ASSERT_TRUE(one && two);
    EXPECT_TRUE(one->identity().known);
    EXPECT_NE(one->identity(), two->identity());
  }
  const ScopedCallFailure zero_ids(FaultyCall::kFileId, 1, kEveryCall);
  const std::optional<Library> one = Library::Open(Native(tree.Path("one")));
  const std::optional<Library> two = Library::Open(Native(tree.Path("two")));
  ASSERT_TRUE(one && two);
  EXPECT_FALSE(one->identity().known);
  EXPECT_FALSE(IdentityOf(Native(tree.Path("one"))).known);
  EXPECT_FALSE(one->IsSameFolder(two->final_path(), two->identity()));
  EXPECT_FALSE(two->IsSameFolder(one->final_path(), one->identity()));
  // A journal written before, which took the zeros for an identity.
  FolderIdentity zeros;
  zeros.known = true;
  EXPECT_FALSE(one->IsSameFolder(two->final_path(), zeros));
  // The path still finds the library.
  EXPECT_TRUE(one->IsSameFolder(Native(tree.Path("one")), FolderIdentity{}));
  EXPECT_TRUE(one->Holds(Native(tree.Path("one") / "state" / "journal.txt")));
  EXPECT_FALSE(one->Holds(Native(tree.Path("two") / "journal.txt")));
}

}  // namespace
}  // namespace fenmarrow
