// The real pass over real folders while things go wrong around it. Whatever
// happens, every case ends with the same check: no file was lost, changed or
// moved between sets, no folder vanished or merged into another, and the
// completion box names each folder that kept its name.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/window_texts.h"
#include "faults/fault_fixture.h"
#include "fsquery/call_faults.h"
#include "fsquery/file_path.h"
#include "fsquery/scan_set.h"
#include "tagging/journaled_pass.h"
#include "tagging/tagging_pass.h"
#include "test_support/files.h"
#include "test_support/known_difference.h"
#include "text/codepage.h"
#include "text/gbk_text.h"
#include "text/utf8.h"

namespace fenmarrow {
namespace {

namespace fs = std::filesystem;
using faults::IsWindowsBuild;
using faults::Literal;
using Native = fs::path::string_type;

using test::Utf8Path;

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The units of a name on disk: UTF-8 bytes on Linux, UTF-16 on Windows.
[[maybe_unused]] std::optional<std::u16string> UnitsOf(const std::string& utf8) {
  return Utf8ToUtf16(utf8);
}
[[maybe_unused]] std::optional<std::u16string> UnitsOf(const std::wstring& wide) {
  return std::u16string(wide.begin(), wide.end());
}

// The name as UTF-8 when it is valid text, so that the box shows it as it
// is; nullopt for names that are no text (the box shows them with U+FFFD).
std::optional<std::string> ExactUtf8(const Native& name) {
  const std::optional<std::u16string> units = UnitsOf(name);
  if (!units) return std::nullopt;
  return Utf16ToUtf8(*units);
}

std::uint64_t Fnv1a(const void* data, std::size_t size,
                    std::uint64_t hash = 14695981039346656037ull) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211u;
  return hash;
}

// One entry below a set: its path relative to the set, its size (-1 for a
// folder, -2 for a link, -3 for a folder that could not be listed) and a hash
// of its content (or of the link's target).
struct Entry {
  Native relative;
  std::int64_t size = 0;
  std::uint64_t hash = 0;
  auto operator<=>(const Entry&) const = default;
};
using Fingerprint = std::vector<Entry>;

std::uint64_t HashText(const Native& text) {
  return Fnv1a(text.data(), text.size() * sizeof(text[0]));
}

// Records what is below `folder`, by paths relative to the set.
void Walk(const fs::path& folder, const Native& prefix, Fingerprint& out) {
  const auto entries = faults::ListFolder(folder);
  if (!entries) {
    out.push_back({prefix, -3, 0});
    return;
  }
  for (const faults::FolderEntry& entry : *entries) {
    const fs::path path = folder / fs::path(entry.name);
    const Native relative = prefix + entry.name;
    switch (entry.kind) {
      case faults::EntryKind::kLink:
        out.push_back({relative, -2, HashText(faults::LinkTarget(path))});
        break;
      case faults::EntryKind::kOther:
        out.push_back({relative, -5, 0});
        break;
      case faults::EntryKind::kFolder:
        out.push_back({relative, -1, 0});
        Walk(path, relative + Native(1, fs::path::preferred_separator), out);
        break;
      case faults::EntryKind::kFile: {
        const auto content = faults::ReadFileExact(path);
        if (!content) {
          out.push_back({relative, -4, 0});  // could not be read
        } else {
          out.push_back({relative, static_cast<std::int64_t>(content->size()),
                         Fnv1a(content->data(), content->size())});
        }
        break;
      }
    }
  }
}

// Everything in a base folder: each subfolder's content by name, and the
// files and links beside them.
struct Snapshot {
  std::map<Native, Fingerprint> sets;
  std::multiset<Entry> loose;

  std::multiset<Fingerprint> Contents() const {
    std::multiset<Fingerprint> contents;
    for (const auto& [name, fingerprint] : sets) contents.insert(fingerprint);
    return contents;
  }
};

Snapshot Take(const fs::path& base) {
  Snapshot snapshot;
  const auto entries = faults::ListFolder(base);
  EXPECT_TRUE(entries.has_value()) << "cannot list " << base;
  if (!entries) return snapshot;
  for (const faults::FolderEntry& entry : *entries) {
    if (entry.kind == faults::EntryKind::kFolder) {
      Fingerprint& fingerprint = snapshot.sets[entry.name];
      Walk(base / fs::path(entry.name), Native(), fingerprint);
      std::sort(fingerprint.begin(), fingerprint.end());
    } else if (entry.kind == faults::EntryKind::kLink) {
      snapshot.loose.insert({entry.name, -2, HashText(faults::LinkTarget(base / entry.name))});
    } else {
      const auto content = faults::ReadFileExact(base / fs::path(entry.name));
      snapshot.loose.insert({entry.name, content ? static_cast<std::int64_t>(content->size()) : -4,
                             content ? Fnv1a(content->data(), content->size()) : 0});
    }
  }
  return snapshot;
}

// The same files with the same bytes, in the same groups: a set may have a
// new name, but none is gone, none took another in, and no file moved.
void ExpectNothingLost(const Snapshot& before, const Snapshot& after) {
  EXPECT_EQ(before.sets.size(), after.sets.size()) << "a folder vanished or appeared";
  std::string changed;
  const std::multiset<Fingerprint> contents_after = after.Contents();
  for (const auto& [name, fingerprint] : before.sets) {
    if (contents_after.count(fingerprint) == 0) {
      changed += "\n  " + ExactUtf8(name).value_or("<not 936>") + " (" +
                 std::to_string(fingerprint.size()) + " entries)";
    }
  }
  EXPECT_TRUE(before.Contents() == contents_after)
      << "the content of the sets changed (a file lost, changed or moved, or two sets merged):"
      << changed;
  EXPECT_TRUE(before.loose == after.loose) << "a file beside the sets changed";
}

// Names of the sets that kept their names and that the box can show as they
// are.
std::vector<std::string> LeftAloneExactNames(const Snapshot& before, const Snapshot& after) {
  std::vector<std::string> names;
  for (const auto& [name, fingerprint] : before.sets) {
    const auto found = after.sets.find(name);
    if (found == after.sets.end() || found->second != fingerprint) continue;
    if (const auto utf8 = ExactUtf8(name)) names.push_back(*utf8);
  }
  return names;
}

struct PassOutcome {
  PassReport report;
  std::string box;  // UTF-8
  int boxes_shown = 0;
};

// Runs the pass over `base` and makes the box the front-end would show (none
// when the pass was stopped by the window closing).
PassOutcome RunPassIn(const fs::path& base, const PassHooks& hooks = {}) {
  PassOutcome outcome;
  outcome.report = RunTaggingPass(FilePath::FromUtf16(base.u16string()).value(), hooks);
  if (!outcome.report.stopped) {
    ++outcome.boxes_shown;
    outcome.box = Utf16ToUtf8(CompletionText(outcome.report)).value_or("<not UTF-16>");
  }
  return outcome;
}

// The box starts with "Done", counts the folders left alone and names each
// one (the first ten; the rest are counted).
void ExpectBoxListsLeftAlone(const PassOutcome& outcome, std::size_t left_alone,
                             const std::vector<std::string>& names, const char* reason) {
  EXPECT_EQ(outcome.boxes_shown, 1);
  EXPECT_EQ(outcome.report.failures.size(), left_alone);
  if (left_alone == 0) {
    EXPECT_EQ(outcome.box, "Done");
    return;
  }
  EXPECT_EQ(outcome.box.rfind("Done\n", 0), 0u) << outcome.box;
  EXPECT_NE(outcome.box.find("以下 " + std::to_string(left_alone) + " 个文件夹保留了原来的名称"),
            std::string::npos)
      << outcome.box;
  if (left_alone <= 10) {
    for (const std::string& name : names) {
      EXPECT_NE(outcome.box.find("\n" + name + "："), std::string::npos)
          << name << " is not listed in:\n"
          << outcome.box;
    }
  }
  if (reason != nullptr) {
    EXPECT_NE(outcome.box.find(reason), std::string::npos) << outcome.box;
  }
}

// Every rename of the pass was refused for permission: the box says so once,
// with the likely causes, and lists no set for it.
void ExpectBoxSaysPermissionRefused(const PassOutcome& outcome, std::size_t refused) {
  EXPECT_EQ(outcome.boxes_shown, 1);
  EXPECT_EQ(outcome.report.renamed, 0);
  EXPECT_EQ(outcome.report.failures.size(), refused);
  for (const FolderFailure& failure : outcome.report.failures) {
    EXPECT_EQ(failure.reason, RenameResult::kAccessDenied);
  }
  const std::string cause = IsWindowsBuild() ? "受控文件夹访问" : "只读的磁盘";
  EXPECT_EQ(outcome.box.rfind("Done\n\n没有权限为这里的文件夹改名，" + std::to_string(refused) +
                                  " 个文件夹保留了原来的名称。",
                              0),
            0u)
      << outcome.box;
  EXPECT_NE(outcome.box.find(cause), std::string::npos) << outcome.box;
  EXPECT_EQ(outcome.box.find("以下"), std::string::npos) << outcome.box;
}

// A test root in the temporary folder with a base folder in it; unmounted,
// unlocked and removed afterwards.
class Faults : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("fenmarrow-faults-") + info->name();
    for (char& c : name) {
      if (c == '/') c = '-';
    }
    // Its own folder per run: two runs of this binary at once (two checkouts
    // on one machine) must not clear each other's sets.
    root_ = fs::temp_directory_path() / (name + "-" + std::to_string(std::random_device()()));
    faults::RemoveTree(root_);
    fs::create_directories(root_);
    UseBase(root_ / "base");
  }
  void TearDown() override {
    for (const fs::path& at : mounts_) faults::Unmount(at);
    for (const fs::path& path : locked_) faults::UnlockFolder(path);
    faults::RemoveTree(root_);
  }

  void UseBase(const fs::path& base) {
    base_ = base;
    MakeFolders(base_);
  }

  // Makes every missing folder down to `path` (through the literal form, so
  // long paths and trailing dots work on Windows too).
  void MakeFolders(const fs::path& path) {
    fs::path partial;
    for (const fs::path& piece : path) {
      partial /= piece;
      if (partial.has_relative_path()) faults::MakeFolderExact(partial);
    }
  }

  // Makes base/relative (UTF-8) holding `size` bytes that differ from every
  // other file's, or an empty folder when `relative` ends with "/".
  void Make(const std::string& relative, int size) {
    if (relative.ends_with('/')) {
      MakeFolders(base_ / Utf8Path(relative.substr(0, relative.size() - 1)));
      return;
    }
    const fs::path path = base_ / Utf8Path(relative);
    MakeFolders(path.parent_path());
    std::string content;
    while (static_cast<int>(content.size()) < size) content += relative + "#";
    content.resize(size);
    ASSERT_TRUE(faults::MakeFileExact(path, content)) << relative;
  }

  // The names in the base folder, UTF-8; folders end with "/".
  std::set<std::string> Names() const {
    std::set<std::string> names;
    const auto entries = faults::ListFolder(base_);
    EXPECT_TRUE(entries.has_value()) << "cannot list " << base_;
    for (const faults::FolderEntry& entry : entries.value_or(std::vector<faults::FolderEntry>{})) {
      names.insert(ExactUtf8(entry.name).value_or("<not 936>") +
                   (entry.kind == faults::EntryKind::kFolder ? "/" : ""));
    }
    return names;
  }

  fs::path root_, base_;
  std::vector<fs::path> mounts_, locked_;
};

struct FileSpec {
  std::string path;  // under the base folder, UTF-8; ending with "/": an empty folder
  int size = 0;
};

// Cases that need nothing but the names and files they start with.
static const struct {
  const char* label;
  const char* base;  // the base folder under the test root, UTF-8
  std::vector<FileSpec> files;
  std::set<std::string> names_after;  // empty: not checked
  int left_alone_linux;
  int left_alone_windows;
  const char* reason;  // shown in the box when a folder was left alone (nullptr: not checked)
  // Why Wine answers otherwise than Windows on NTFS (nullptr: it does not),
  // and the reason its box gives instead for the one folder it leaves alone.
  const char* wine_differs = nullptr;
  const char* wine_reason = nullptr;
} kCases[] = {
    {"two sets whose new names collide",
     "base",
     {{"A/x.jpg", 10}, {"A [old]/y.jpg", 10}, {"B/v.mp4", 5}},
     {},
     1,
     1,
     "已有同名的文件或文件夹"},
    {"a file already has the new name",
     "base",
     {{"A/x.jpg", 10}, {"A [1P-10 B]", 3}},
     {"A/", "A [1P-10 B]"},
     1,
     1,
     "已有同名的文件或文件夹"},
    {"a new name over 255 bytes, and one just under",
     "base",
     {{std::string(250, 'n') + "/a.jpg", 10}, {std::string(240, 'm') + "/a.jpg", 10}},
     {std::string(250, 'n') + "/", std::string(240, 'm') + " [1P-10 B]/"},
     1,
     1,
     "新名称太长"},
    // 255 bytes of UTF-8 but 85 UTF-16 units: the tagged name (95 units) is
    // too long for Linux and fine for NTFS. Wine keeps names as UTF-8 on a
    // Linux file system, so the byte limit holds there too; it answers with
    // a missing path, which the folder being there tells from a missing
    // folder.
    {"a Chinese name at the byte limit",
     "base",
     {{Repeat("照", 85) + "/a.jpg", 10}},
     {},
     1,
     0,
     "新名称太长",
     "Wine stores names as UTF-8 on a Linux file system, where the tagged name is over 255 "
     "bytes, and answers the rename with a missing path",
     "磁盘不接受新的名称"},
    // Code page 936 holds neither; they are tagged through their UTF-8 text.
    {"names with emoji and Hangul",
     "base",
     {{"\xF0\x9F\x98\x80 Trip/a.jpg", 10},
      {"\xED\x95\x9C\xEA\xB5\xAD/a.jpg", 10},
      {"\xED\x95\x9C\xEA\xB5\xAD [old] [2P-1 KB]/b.png", 20},
      {"ok/a.jpg", 10}},
     {"\xF0\x9F\x98\x80 Trip [1P-10 B]/", "\xED\x95\x9C\xEA\xB5\xAD [1P-10 B]/",
      "\xED\x95\x9C\xEA\xB5\xAD [old] [1P-20 B]/", "ok [1P-10 B]/"},
     0,
     0,
     nullptr},
    // Only regular files with the exact extension count, on both platforms;
    // the platform's own matching would take b.TIFF for *.tif and e.avif for
    // *.avi (through its short name).
    {"extensions are matched exactly on the long name",
     "base",
     {{"S/a.tiff", 1},
      {"S/b.TIFF", 1},
      {"S/c.tif", 1},
      {"S/d.JPG", 1},
      {"S/e.avif", 1},
      {"S/f.jpg_original", 1},
      {"S/g.webm", 1},
      {"S/h.MP4", 1}},
     {"S [2P-2V 8 B]/"},
     0,
     0,
     nullptr},
    // ö is not in code page 936: once the whole pass was refused.
    {"a base folder beyond code page 936",
     "J\xC3\xB6rg \xE5\x9B\xBE\xE5\xBA\x93",
     {{"Summer/a.jpg", 10}, {"\xF0\x9F\x98\x80/b.jpg", 20}},
     {"Summer [1P-10 B]/", "\xF0\x9F\x98\x80 [1P-20 B]/"},
     0,
     0,
     nullptr},
    {"a set named 视频",
     "base",
     {{"视频/a.mp4", 100}, {"视频/视频/b.mp4", 50}, {"视频/c.jpg", 10}},
     {"视频 [1P-2V 160 B]/"},
     0,
     0,
     nullptr},
    // Beside "dot", "dot." must be measured itself, not its neighbour.
    {"names ending with a dot or a space",
     "base",
     {{"dot./a.jpg", 10}, {"dot/b.png", 20}, {"sp /c.gif", 30}, {"x. ./d.bmp", 40}},
     {"dot. [1P-10 B]/", "dot [1P-20 B]/", "sp [1P-30 B]/", "x. . [1P-40 B]/"},
     0,
     0,
     nullptr},
    {"a base folder with spaces and Chinese in its path",
     "我的 照片 库/base folder",
     {{"Summer/a.jpg", 10}, {"专辑 [旧]/b.jpg", 20}},
     {"Summer [1P-10 B]/", "专辑 [1P-20 B]/"},
     0,
     0,
     nullptr},
};

TEST_F(Faults, KeepsEveryFileAndListsFoldersLeftAlone) {
  int row = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    // A fresh folder per row: each row sees only its own sets.
    UseBase(root_ / ("row" + std::to_string(++row)) / Utf8Path(c.base));
    for (const FileSpec& file : c.files) Make(file.path, file.size);
    const Snapshot before = Take(base_);
    const PassOutcome outcome = RunPassIn(base_);
    const Snapshot after = Take(base_);
    ExpectNothingLost(before, after);
    if (!c.names_after.empty()) {
      EXPECT_EQ(Names(), c.names_after);
    }
    const int left_alone = IsWindowsBuild() ? c.left_alone_windows : c.left_alone_linux;
    const auto expect_box = [&] {
      ExpectBoxListsLeftAlone(outcome, left_alone, LeftAloneExactNames(before, after), c.reason);
    };
    if (c.wine_differs != nullptr) {
      test::ExpectOnRealWindows(c.label, c.wine_differs, expect_box, [&] {
        ExpectBoxListsLeftAlone(outcome, 1, LeftAloneExactNames(before, after), c.wine_reason);
      });
    } else {
      expect_box();
    }
  }
}

enum class Injection {
  kRenameAway,        // another program renames every untagged set
  kDelete,            // another program deletes every untagged set
  kMakeTargetFile,    // another program makes a file with each set's new name
  kMakeTargetFolder,  // the same with an empty folder
};
enum class When {
  kWhileReading,     // while the first set is being read
  kAfterFirstVisit,  // between the first and the second visit
};

// Sets "s1", "s2", "s3" with three pictures of 10 bytes each: "sN [3P-30 B]".
TEST_F(Faults, AnotherProgramChangesSetsDuringThePass) {
  // Windows refuses to rename or delete a folder while a search of it is
  // open (a sharing violation), so the set being read escapes the other
  // program there and the pass tags it; on Linux all three are changed.
  static const struct {
    const char* label;
    Injection injection;
    When when;
    std::size_t left_alone_linux;
    std::size_t left_alone_windows;
    const char* reason;
  } kInjections[] = {
      {"renamed while reading", Injection::kRenameAway, When::kWhileReading, 3, 2,
       "文件夹已不存在"},
      {"renamed between visits", Injection::kRenameAway, When::kAfterFirstVisit, 2, 2,
       "文件夹已不存在"},
      {"deleted while reading", Injection::kDelete, When::kWhileReading, 3, 2, "文件夹已不存在"},
      {"deleted between visits", Injection::kDelete, When::kAfterFirstVisit, 2, 2,
       "文件夹已不存在"},
      {"a file takes the new names", Injection::kMakeTargetFile, When::kWhileReading, 3, 3,
       "已有同名的文件或文件夹"},
      {"an empty folder takes the new names", Injection::kMakeTargetFolder, When::kWhileReading, 3,
       3, "已有同名的文件或文件夹"},
  };
  int row = 0;
  for (const auto& c : kInjections) {
    SCOPED_TRACE(c.label);
    UseBase(root_ / ("row" + std::to_string(++row)));
    for (const char* set : {"s1", "s2", "s3"}) {
      for (const char* picture : {"/a.jpg", "/b.png", "/c.gif"})
        Make(std::string(set) + picture, 10);
    }
    std::optional<Snapshot> before;
    std::vector<std::string> touched;
    // Sets are read on worker threads: what they share with the window's
    // thread is atomic, and only the first to come injects.
    std::atomic<std::int32_t> visits_done{-1};
    std::atomic<bool> injected{false};
    const auto inject = [&] {
      if (injected.exchange(true)) return;
      for (const char* set : {"s1", "s2", "s3"}) {
        const fs::path path = base_ / set;
        std::error_code error;
        if (!fs::is_directory(path, error)) continue;  // renamed by the pass already
        const fs::path target = base_ / (std::string(set) + " [3P-30 B]");
        switch (c.injection) {
          case Injection::kRenameAway:
            fs::rename(path, base_ / (std::string(set) + "-moved"), error);
            break;
          case Injection::kDelete:
            fs::remove_all(path, error);
            break;
          case Injection::kMakeTargetFile:
            EXPECT_TRUE(faults::MakeFileExact(target, "taken"));
            break;
          case Injection::kMakeTargetFolder:
            EXPECT_TRUE(faults::MakeFolderExact(target));
            break;
        }
        // Only what took effect counts; the table says how much must.
        if (!error && (c.injection == Injection::kMakeTargetFile ||
                       c.injection == Injection::kMakeTargetFolder || !fs::exists(path))) {
          touched.push_back(set);
        }
      }
      // What another program leaves is what the pass must keep.
      before = Take(base_);
    };
    PassHooks hooks;
    hooks.on_progress = [&](std::int32_t done, std::int32_t) { visits_done = done; };
    // Between visits: the pump that follows the progress of the first one.
    hooks.keep_alive = [&] {
      if (!injected && c.when == When::kAfterFirstVisit && visits_done == 1) inject();
    };
    // While the first set is read: as soon as its listing is open. Until its
    // read ends nothing can be renamed; the sets after it may be read
    // meanwhile.
    const auto listed = faults::ListFolder(base_);
    ASSERT_TRUE(listed.has_value());
    ASSERT_FALSE(listed->empty());
    const Native& first = listed->front().name;
    ScanProbe probe;
    probe.listing_opened = [&](NativeStringView folder) {
      if (!injected && c.when == When::kWhileReading &&
          Native(folder.begin(), folder.end()) == first)
        inject();
    };
    hooks.probe = &probe;
    const PassOutcome outcome = RunPassIn(base_, hooks);
    ASSERT_TRUE(injected);
    ASSERT_TRUE(before.has_value());
    ExpectNothingLost(*before, Take(base_));
    const std::size_t left_alone = IsWindowsBuild() ? c.left_alone_windows : c.left_alone_linux;
    EXPECT_EQ(touched.size(), left_alone) << "the other program's changes that took effect";
    ExpectBoxListsLeftAlone(outcome, left_alone, touched, c.reason);
  }
}

TEST_F(Faults, ClosingTheWindowStopsAfterTheSetInProgress) {
  for (const char* set : {"s1", "s2", "s3", "s4"}) Make(std::string(set) + "/a.jpg", 10);
  const Snapshot before = Take(base_);
  PassHooks hooks;
  std::int32_t last_done = 0;
  hooks.on_progress = [&](std::int32_t done, std::int32_t) { last_done = done; };
  // The user closes the window while the second set is being counted.
  hooks.stop_requested = [&] { return last_done >= 2; };
  const PassOutcome outcome = RunPassIn(base_, hooks);
  ExpectNothingLost(before, Take(base_));
  EXPECT_TRUE(outcome.report.stopped);
  EXPECT_EQ(outcome.report.visited, 2);
  EXPECT_EQ(outcome.boxes_shown, 0) << "the program is closing: no box";
  int tagged = 0;
  for (const std::string& name : Names()) tagged += name.ends_with(" [1P-10 B]/") ? 1 : 0;
  EXPECT_EQ(tagged, 2);
}

// Many sets, read several at a time ahead of the renames; the window closes
// while readers are at work, at the start, part way and near the end.
TEST_F(Faults, ClosingWhileSetsAreReadAheadLeavesEachSetOldOrRightlyTagged) {
  constexpr int kSets = 120;
  static const struct {
    const char* label;
    std::int32_t visits;  // visits done when the window closes
    bool while_waiting;   // closed while the window waits for a read, else right
                          // after the progress of that many visits
  } kCloses[] = {
      {"while the first set is awaited", 0, true},
      {"after the first rename", 1, false},
      {"while a set a third of the way is awaited", 40, true},
      {"after most renames", 117, false},
  };
  int row = 0;
  for (const auto& c : kCloses) {
    SCOPED_TRACE(c.label);
    UseBase(root_ / ("row" + std::to_string(++row)));
    // Set i: (i % 7) + 1 pictures of (i % 40) + 1 bytes, a video in 视频 for
    // every third, and for every twentieth a folder of 300 one-byte files.
    std::map<std::string, std::string> tagged;  // old name → its right new name
    for (int i = 0; i < kSets; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "set%03d", i);
      const int pictures = i % 7 + 1;
      const int videos = i % 3 == 0 ? 1 : 0;
      int bytes = 0;
      for (int p = 0; p < pictures; ++p) {
        Make(std::string(name) + "/p" + std::to_string(p) + ".jpg", i % 40 + 1);
        bytes += i % 40 + 1;
      }
      if (videos > 0) {
        Make(std::string(name) + "/\xE8\xA7\x86\xE9\xA2\x91/v.mp4", 3);
        bytes += 3;
      }
      if (i % 20 == 0) {
        for (int f = 0; f < 300; ++f) Make(std::string(name) + "/raw/" + std::to_string(f), 1);
        bytes += 300;
      }
      tagged[name] = std::string(name) + " [" + std::to_string(pictures) + "P-" +
                     (videos > 0 ? std::to_string(videos) + "V " : "") + std::to_string(bytes) +
                     " B]";
    }
    const Snapshot before = Take(base_);
    std::vector<std::string> order;  // the sets as listed, which the renames follow
    const auto listed = faults::ListFolder(base_);
    ASSERT_TRUE(listed.has_value());
    for (const faults::FolderEntry& entry : *listed) order.push_back(ExactUtf8(entry.name).value());

    // The window's thread sets these; readers only look.
    std::atomic<bool> closed{false};
    std::atomic<std::int32_t> visiting{-1};
    bool right_after_progress = false;
    // Read by the window's thread once it closed: the furthest set in list
    // order a reader had started by then.
    std::atomic<int> furthest_started{-1};
    int furthest_at_close = -1;
    std::map<std::string, int> position;
    for (std::size_t i = 0; i < order.size(); ++i) position[order[i]] = static_cast<int>(i);

    PassHooks hooks;
    hooks.on_progress = [&](std::int32_t done, std::int32_t) {
      visiting = done;
      right_after_progress = true;
      if (!c.while_waiting && done == c.visits && !closed) {
        furthest_at_close = furthest_started;
        closed = true;
      }
    };
    hooks.keep_alive = [&] {
      if (c.while_waiting && !right_after_progress && visiting >= c.visits && !closed) {
        furthest_at_close = furthest_started;
        closed = true;
      }
      right_after_progress = false;
    };
    hooks.stop_requested = [&] { return closed.load(); };
    ScanProbe probe;
    probe.listing_opened = [&](NativeStringView folder) {
      const std::size_t separator = folder.find(FilePath::kSeparator);
      if (separator != NativeStringView::npos) return;
      const int at = position[ExactUtf8(Native(folder.begin(), folder.end())).value_or("?")];
      int seen = furthest_started;
      while (at > seen && !furthest_started.compare_exchange_weak(seen, at)) {
      }
      // A slow disk, and for the set the window is to wait on, a very slow
      // one: the window waits for it, and pumps meanwhile.
      const bool awaited = c.while_waiting && at == c.visits;
      std::this_thread::sleep_for(std::chrono::milliseconds(awaited ? 150 : 2));
    };
    hooks.probe = &probe;
    const PassOutcome outcome = RunPassIn(base_, hooks);

    ASSERT_TRUE(closed);
    EXPECT_TRUE(outcome.report.stopped);
    EXPECT_EQ(outcome.boxes_shown, 0);
    ExpectNothingLost(before, Take(base_));
    if (c.while_waiting) {
      EXPECT_GE(outcome.report.visited, c.visits);
      EXPECT_GE(furthest_at_close, outcome.report.visited) << "the set awaited was being read";
    } else {
      EXPECT_EQ(outcome.report.visited, c.visits);
    }
    EXPECT_LT(outcome.report.visited, kSets);
    // The first sets in list order have their right new names, the others
    // their old ones: nothing was renamed out of order, half way or twice.
    std::set<std::string> expected;
    for (std::size_t i = 0; i < order.size(); ++i) {
      const bool renamed = static_cast<std::int32_t>(i) < outcome.report.visited;
      expected.insert((renamed ? tagged[order[i]] : order[i]) + "/");
    }
    EXPECT_EQ(Names(), expected);
    EXPECT_EQ(outcome.report.renamed, outcome.report.visited);
    EXPECT_TRUE(outcome.report.failures.empty());
  }
}

TEST_F(Faults, UnreadableSetKeepsItsName) {
  static const struct {
    const char* label;
    const char* locked;  // under the base folder
    const char* listed;  // the line of the box
  } kLocks[] = {
      {"the set itself", "locked", "\nlocked：无法读取该文件夹"},
      // Its size would leave the locked folder out without a word.
      {"a folder inside the set", "locked/inner", "\nlocked：部分内容无法读取"},
  };
  int row = 0;
  for (const auto& c : kLocks) {
    SCOPED_TRACE(c.label);
    UseBase(root_ / ("row" + std::to_string(++row)) / "base");
    Make("locked/a.jpg", 100);
    Make("locked/inner/b.jpg", 50);
    Make("open/a.jpg", 100);
    if (const std::string why = faults::GiveToUnprivilegedUser(root_); !why.empty()) {
      GTEST_SKIP() << "cannot hand the folders to an unprivileged user: " << why;
    }
    const Snapshot before = Take(base_);
    const fs::path locked = base_ / c.locked;
    faults::LockFolder(locked);
    locked_.push_back(locked);
    std::string why_not;
    const fs::path base = base_;
    // In a child without root's rights: the box text, or a mark when the
    // folder can be read anyway.
    const auto box = faults::RunUnprivileged(
        [&base, &locked]() -> std::string {
          std::error_code error;
          if (fs::directory_iterator(locked, error) != fs::directory_iterator() || !error) {
            return "\x01readable";
          }
          return RunPassIn(base).box;
        },
        why_not);
    faults::UnlockFolder(locked);
    if (!box) GTEST_SKIP() << "cannot run the pass without rights here: " << why_not;
    if (*box == "\x01readable") {
      GTEST_SKIP() << "this user reads every folder (root without a way to drop it, or a "
                      "platform without folder rights)";
    }
    const Snapshot after = Take(base_);
    ExpectNothingLost(before, after);
    EXPECT_EQ(Names(), std::set<std::string>({"locked/", "open [1P-100 B]/"}));
    EXPECT_EQ(box->rfind("Done\n", 0), 0u) << *box;
    EXPECT_NE(box->find(c.listed), std::string::npos) << *box;
    EXPECT_NE(box->find("以下 1 个文件夹"), std::string::npos) << *box;
  }
}

TEST_F(Faults, ListingThatFailsPartWayKeepsTheSetsName) {
  // Sets whose listing (or one inside them) ends on an error, as a dropped
  // share or a failing cloud folder does: what was read is not the whole.
  static const struct {
    const char* label;
    const char* set;     // the set whose walk fails
    const char* folder;  // where in it, relative, '/' between names
    std::int64_t after;  // entries read first
  } kFailures[] = {
      {"the set's own listing", "s2", "", 3},
      {"a folder inside", "s2", "inner", 2},
      {"the 视频 folder", "s3", "\xE8\xA7\x86\xE9\xA2\x91", 1},
  };
  int row = 0;
  for (const auto& c : kFailures) {
    SCOPED_TRACE(c.label);
    UseBase(root_ / ("row" + std::to_string(++row)));
    for (const char* set : {"s1", "s2", "s3"}) {
      Make(std::string(set) + "/a.jpg", 10);
      Make(std::string(set) + "/b.png", 10);
      Make(std::string(set) + "/inner/c.bin", 10);
      Make(std::string(set) + "/\xE8\xA7\x86\xE9\xA2\x91/d.mp4", 10);
    }
    const Snapshot before = Take(base_);
    // The probe names a folder from the base folder: the set, then the
    // folder inside it. Sets are read on several threads at once.
    const auto where = [](NativeStringView folder) {
      const std::size_t separator = folder.find(FilePath::kSeparator);
      const NativeStringView set = folder.substr(0, separator);
      const NativeStringView inside =
          separator == NativeStringView::npos ? NativeStringView() : folder.substr(separator + 1);
      return ExactUtf8(Native(set.begin(), set.end())).value_or("?") + "|" +
             ExactUtf8(Native(inside.begin(), inside.end())).value_or("?");
    };
    std::mutex mutex;
    std::map<std::string, int> listings;  // "set|folder" → times listed
    ScanProbe probe;
    probe.listing_opened = [&](NativeStringView folder) {
      const std::lock_guard<std::mutex> lock(mutex);
      ++listings[where(folder)];
    };
    probe.fail_listing = [&](NativeStringView folder, std::int64_t read) {
      return read == c.after && where(folder) == std::string(c.set) + "|" + c.folder;
    };
    PassHooks hooks;
    hooks.probe = &probe;
    const PassOutcome outcome = RunPassIn(base_, hooks);
    ExpectNothingLost(before, Take(base_));
    std::set<std::string> expected;
    for (const char* set : {"s1", "s2", "s3"}) {
      expected.insert(std::string(set) == c.set ? std::string(set) + "/"
                                                : std::string(set) + " [2P-1V 40 B]/");
    }
    EXPECT_EQ(Names(), expected);
    ExpectBoxListsLeftAlone(outcome, 1, {c.set}, "部分内容无法读取");
    // Each set and each folder in it was listed exactly once (those of the
    // failing set as far as its walk went).
    for (const char* set : {"s1", "s2", "s3"}) {
      if (std::string(set) == c.set) continue;
      for (const char* folder : {"", "inner", "\xE8\xA7\x86\xE9\xA2\x91"}) {
        EXPECT_EQ(listings[std::string(set) + "|" + folder], 1) << set << "|" << folder;
      }
    }
    for (const auto& [folder, times] : listings) EXPECT_EQ(times, 1) << folder;
  }
}

TEST_F(Faults, OnlyRegularFilesCount) {
  // A 10-byte picture, a link to it, a dangling link, a FIFO and a link to a
  // folder elsewhere, all named like pictures: one picture of 10 bytes.
  Make("S/a.jpg", 10);
  MakeFolders(root_ / "elsewhere");
  ASSERT_TRUE(faults::MakeFileExact(root_ / "elsewhere" / "x.jpg", "12345"));
  if (const std::string why = faults::MakeFolderLink("a.jpg", base_ / "S" / "b.jpg");
      !why.empty()) {
    GTEST_SKIP() << "no links here: " << why;
  }
  ASSERT_EQ(faults::MakeFolderLink("gone.png", base_ / "S" / "c.png"), "");
  ASSERT_EQ(faults::MakeFolderLink(root_ / "elsewhere", base_ / "S" / "photos.jpg"), "");
  const std::string no_fifo = faults::MakeFifo(base_ / "S" / "d.gif");
  if (!IsWindowsBuild()) {
    ASSERT_EQ(no_fifo, "");
  }
  const Snapshot before = Take(base_);
  const PassOutcome outcome = RunPassIn(base_);
  ExpectNothingLost(before, Take(base_));
  EXPECT_EQ(Names(), std::set<std::string>({"S [1P-10 B]/"}));
  ExpectBoxListsLeftAlone(outcome, 0, {}, nullptr);
}

TEST_F(Faults, BaseFolderOnTmpfsOrReadOnlyMount) {
  static const struct {
    const char* label;
    bool read_only;
    std::size_t left_alone;
    const char* reason;
  } kMounts[] = {
      // On tmpfs the collision must still be refused by the file system.
      {"tmpfs", false, 1, "已有同名的文件或文件夹"},
      // Every rename refused for permission: one sentence, no line per set.
      {"read-only bind mount", true, 3, nullptr},
  };
  for (const auto& c : kMounts) {
    SCOPED_TRACE(c.label);
    const fs::path mount_point = root_ / (std::string("mount-") + (c.read_only ? "ro" : "tmpfs"));
    fs::create_directories(mount_point);
    std::string why;
    if (c.read_only) {
      UseBase(root_ / "source");
      for (const FileSpec& f :
           std::vector<FileSpec>{{"A/x.jpg", 10}, {"A [old]/y.jpg", 10}, {"B/z.png", 5}}) {
        Make(f.path, f.size);
      }
      why = faults::BindReadOnly(base_, mount_point);
    } else {
      why = faults::MountTmpfs(mount_point);
    }
    if (!why.empty()) GTEST_SKIP() << "cannot mount " << c.label << " here: " << why;
    mounts_.push_back(mount_point);
    UseBase(mount_point);
    if (!c.read_only) {
      for (const FileSpec& f :
           std::vector<FileSpec>{{"A/x.jpg", 10}, {"A [old]/y.jpg", 10}, {"B/z.png", 5}}) {
        Make(f.path, f.size);
      }
    }
    const Snapshot before = Take(base_);
    const PassOutcome outcome = RunPassIn(base_);
    const Snapshot after = Take(base_);
    ExpectNothingLost(before, after);
    if (c.read_only) {
      ExpectBoxSaysPermissionRefused(outcome, c.left_alone);
    } else {
      ExpectBoxListsLeftAlone(outcome, c.left_alone, LeftAloneExactNames(before, after), c.reason);
      EXPECT_TRUE(Names().count("B [1P-5 B]/"));
    }
  }
}

TEST_F(Faults, ACamerasDcimAtTheRootOfAMountedCardIsKept) {
  const fs::path card = root_ / "CARD";
  fs::create_directories(card);
  if (const std::string why = faults::MountTmpfs(card); !why.empty()) {
    GTEST_SKIP() << "cannot mount a card here: " << why;
  }
  mounts_.push_back(card);
  UseBase(card);
  Make("DCIM/100CANON/IMG_0001.jpg", 10);
  Make("Trip/a.jpg", 20);
  Make("Trip/DCIM/b.jpg", 30);  // not at the card's root: inside a set
  const Snapshot before = Take(base_);
  const PassOutcome outcome = RunPassIn(base_);
  ExpectNothingLost(before, Take(base_));
  EXPECT_EQ(Names(), std::set<std::string>({"DCIM/", "Trip [1P-50 B]/"}));
  ExpectBoxListsLeftAlone(outcome, 1, {"DCIM"}, "DCIM：系统使用的文件夹");

  // A folder of the card is no volume root: its DCIM is a set.
  UseBase(card / "Trip [1P-50 B]");
  const PassOutcome inside = RunPassIn(base_);
  EXPECT_EQ(Names(), std::set<std::string>({"a.jpg", "DCIM [1P-30 B]/"}));
  ExpectBoxListsLeftAlone(inside, 0, {}, nullptr);
}

TEST_F(Faults, LinksAreNeitherRenamedNorFollowed) {
  Make("A/a.jpg", 10);
  Make("B/b.jpg", 20);
  const std::string to_set = faults::MakeFolderLink("A", base_ / "link to A");
  if (!to_set.empty()) {
    GTEST_SKIP() << "the platform made no folder link (a reparse point on Windows) here: "
                 << to_set;
  }
  // A loop inside a set: B/loop/loop/... and B/self/self/...
  ASSERT_EQ(faults::MakeFolderLink(fs::path("..") / "B", base_ / "B" / "loop"), "");
  ASSERT_EQ(faults::MakeFolderLink(".", base_ / "B" / "self"), "");
  const Snapshot before = Take(base_);
  const PassOutcome outcome = RunPassIn(base_);
  ExpectNothingLost(before, Take(base_));
  // Neither loop adds to B's size. The link to A stays a link (now
  // dangling) and is no set on either platform: on Windows its attributes
  // say folder, but its reparse tag names another entry, so it is passed
  // over in silence as on Linux.
  EXPECT_EQ(Names(), std::set<std::string>({"A [1P-10 B]/", "B [1P-20 B]/", "link to A"}));
  ExpectBoxListsLeftAlone(outcome, 0, {}, nullptr);
}

TEST_F(Faults, NameThatIsNotTextIsLeftAlone) {
  const auto broken = faults::MakeBrokenNameFolder(base_, " broken");
  if (!broken) {
    GTEST_SKIP() << "the file system refused a folder name that is not valid text (Wine keeps "
                    "names as UTF-8, which cannot hold a lone surrogate)";
  }
  ASSERT_TRUE(faults::MakeFileExact(*broken / "a.jpg", "picture"));
  Make("ok/a.jpg", 10);
  const Snapshot before = Take(base_);
  const PassOutcome outcome = RunPassIn(base_);
  ExpectNothingLost(before, Take(base_));
  EXPECT_TRUE(Names().count("ok [1P-10 B]/"));
  ExpectBoxListsLeftAlone(outcome, 1, {}, " broken：名称含有无法处理的字符");
}

TEST_F(Faults, FiveThousandSets) {
  constexpr int kSets = 5000;
  constexpr int kCollisions = 12;
  for (int i = 0; i < kSets; ++i) Make("set" + std::to_string(i) + "/p.jpg", 1 + i % 100);
  for (int i = 0; i < kCollisions; ++i) {
    Make("dup" + std::to_string(i) + "/x.jpg", 7);
    Make("dup" + std::to_string(i) + " [old]/y.jpg", 7);
  }
  const Snapshot before = Take(base_);
  std::int32_t last_done = -1;
  std::int32_t last_total = -1;
  PassHooks hooks;
  hooks.on_progress = [&](std::int32_t done, std::int32_t total) {
    EXPECT_GE(done, last_done);
    last_done = done;
    last_total = total;
  };
  const PassOutcome outcome = RunPassIn(base_, hooks);
  const Snapshot after = Take(base_);
  ExpectNothingLost(before, after);
  EXPECT_EQ(outcome.report.subfolders, kSets + 2 * kCollisions);
  EXPECT_EQ(last_done, last_total);
  EXPECT_EQ(outcome.report.renamed, kSets + kCollisions);
  ExpectBoxListsLeftAlone(outcome, kCollisions, {}, "已有同名的文件或文件夹");
  EXPECT_NE(outcome.box.find("……另有 2 个"), std::string::npos) << outcome.box;
  EXPECT_TRUE(after.sets.count(Utf8Path("set4999 [1P-100 B]").native()));
  EXPECT_TRUE(after.sets.count(Utf8Path("set0 [1P-1 B]").native()));
}

TEST_F(Faults, PathsLongerThan260Characters) {
  // Inside a set: the count, the size and the rename reach past MAX_PATH.
  const std::string deep = Repeat(std::string(60, 'd') + "/", 5);
  Make("deep set/a.jpg", 10);
  Make("deep set/" + deep + "b.jpg", 20);
  const Snapshot before = Take(base_);
  PassOutcome outcome = RunPassIn(base_);
  ExpectNothingLost(before, Take(base_));
  EXPECT_EQ(Names(), std::set<std::string>({"deep set [1P-30 B]/"}));
  ExpectBoxListsLeftAlone(outcome, 0, {}, nullptr);

  // The base folder itself deeper than MAX_PATH: reached as a path, never
  // entered, so it works on a PC whose current directory stops at 260.
  UseBase(root_ / Repeat(std::string(80, 'b') + "/", 4) / "base");
  Make("S/a.jpg", 10);
  const Snapshot long_before = Take(base_);
  outcome = RunPassIn(base_);
  ExpectNothingLost(long_before, Take(base_));
  EXPECT_EQ(Names(), std::set<std::string>({"S [1P-10 B]/"}));
  ExpectBoxListsLeftAlone(outcome, 0, {}, nullptr);
}

TEST_F(Faults, SetHeldByAnotherProgramKeepsItsName) {
  static const struct {
    const char* label;
    const char* held;  // under the base folder
    // Why Wine lets the rename through where Windows refuses it (nullptr: it
    // refuses too).
    const char* wine_differs;
  } kHeld[] = {
      {"the set folder itself", "held", nullptr},
      {"a picture in the set", "held/a.jpg",
       "Wine renames a folder while a file in it is open without FILE_SHARE_DELETE"},
  };
  int row = 0;
  for (const auto& c : kHeld) {
    SCOPED_TRACE(c.label);
    UseBase(root_ / ("row" + std::to_string(++row)));
    Make("held/a.jpg", 10);
    Make("free/b.jpg", 10);
    std::string why;
    auto holder = faults::HoldAgainstRename(base_ / Utf8Path(c.held), why);
    if (!holder) {
      GTEST_SKIP() << "cannot hold " << c.label << " against a rename here: " << why;
    }
    const Snapshot before = Take(base_);
    // The wait for the lock to go runs on a clock of its own, not for real.
    std::chrono::steady_clock::time_point now{};
    PassHooks hooks;
    hooks.now = [&now] { return now; };
    hooks.sleep = [&now](std::chrono::steady_clock::duration pause) { now += pause; };
    const PassOutcome outcome = RunPassIn(base_, hooks);
    holder.reset();
    ExpectNothingLost(before, Take(base_));
    EXPECT_TRUE(Names().count("free [1P-10 B]/"));
    const auto expect_held_kept = [&] {
      EXPECT_TRUE(Names().count("held/")) << "renamed while held";
      ExpectBoxListsLeftAlone(outcome, 1, {"held"}, nullptr);
      ASSERT_EQ(outcome.report.failures.size(), 1u);
      const RenameResult reason = outcome.report.failures[0].reason;
      EXPECT_TRUE(reason == RenameResult::kInUse || reason == RenameResult::kAccessDenied)
          << static_cast<int>(reason);
    };
    if (c.wine_differs != nullptr) {
      test::ExpectOnRealWindows(std::string(c.label) + " held open keeps the set's name",
                                c.wine_differs, expect_held_kept, [&] {
                                  EXPECT_TRUE(Names().count("held [1P-10 B]/"));
                                  ExpectBoxListsLeftAlone(outcome, 0, {}, nullptr);
                                });
    } else {
      expect_held_kept();
    }
  }
}

TEST_F(Faults, HiddenSystemAndLinkedFoldersAreNoSets) {
  Make("Normal/a.jpg", 10);
  Make(".git/objects/b.jpg", 11);
  if (!IsWindowsBuild()) Make(".cache/c.png", 12);  // Windows shows dot names
  Make("Hidden/d.jpg", 13);
  Make("System/e.jpg", 14);
  Make("Target/f.jpg", 15);
  std::vector<std::string> skipped;  // what this platform cannot make, and why
  std::set<std::string> expected = {"Normal [1P-10 B]/", ".git/", "Target [1P-15 B]/"};
  if (!IsWindowsBuild()) expected.insert(".cache/");
  // git hides its folder on Windows with the attribute.
  if (IsWindowsBuild()) {
    if (const std::string why = faults::MarkFolder(base_ / ".git", true, false); !why.empty()) {
      skipped.push_back(".git hidden: " + why);
      expected.erase(".git/");
      expected.insert(".git [11 B]/");
    }
  }
  if (const std::string why = faults::MarkFolder(base_ / "Hidden", true, false); why.empty()) {
    expected.insert("Hidden/");
  } else {
    skipped.push_back("hidden attribute: " + why);
    expected.insert("Hidden [1P-13 B]/");
  }
  if (const std::string why = faults::MarkFolder(base_ / "System", false, true); why.empty()) {
    expected.insert("System/");
  } else {
    skipped.push_back("system attribute: " + why);
    expected.insert("System [1P-14 B]/");
  }
  const std::string junction = faults::MakeJunction(base_ / "Target", base_ / "Junction");
  if (junction.empty()) {
    expected.insert("Junction/");
  } else {
    skipped.push_back("junction: " + junction);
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
  if (IsWindowsBuild() && !skipped.empty()) {
    std::string why;
    for (const std::string& piece : skipped) why += piece + "; ";
    GTEST_SKIP() << "checked without: " << why;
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
      "程序所在的文件夹是隐藏的，或位于隐藏的文件夹之内，为了安全，没有改动任何文件夹的名称。";
  for (const auto& c : kBases) {
    SCOPED_TRACE(c.label);
    UseBase(root_ / Utf8Path(c.base));
    Make("Summer/a.jpg", 10);
    if (IsWindowsBuild() && c.marked != nullptr) {
      const std::string why =
          faults::MarkFolder(root_ / Utf8Path(c.marked), c.hidden_attribute, !c.hidden_attribute);
      if (!why.empty()) GTEST_SKIP() << "cannot mark " << c.marked << " here: " << why;
    }
    const Snapshot before = Take(base_);
    const PassOutcome outcome = RunPassIn(base_);
    ExpectNothingLost(before, Take(base_));
    if (c.refused) {
      EXPECT_EQ(outcome.report.base_refused, BaseRefusal::kHiddenFolder);
      EXPECT_EQ(outcome.box, refusal);
      EXPECT_EQ(Names(), std::set<std::string>({"Summer/"}));
    } else {
      EXPECT_EQ(outcome.report.base_refused, BaseRefusal::kNone);
      EXPECT_EQ(Names(), std::set<std::string>({"Summer [1P-10 B]/"}));
    }
  }
}

// The system's trees, as a PC whose Program Files is in the test root would
// have them (the real ones are no place for a test to write).
TEST_F(Faults, ABaseBelowASystemTreeIsRefusedWhole) {
  SystemFolders facts = ReadSystemFolders();
  facts.refused.push_back(
      {ComparablePath(FilePath::FromUtf16((root_ / "Program Files").u16string()).value()),
       BaseRefusal::kSystemFolder, true});
  PassHooks hooks;
  hooks.system_folders = &facts;
  UseBase(root_ / "Program Files" / "SomeApp");
  Make("Data/a.jpg", 10);
  const Snapshot before = Take(base_);
  const PassOutcome outcome = RunPassIn(base_, hooks);
  ExpectNothingLost(before, Take(base_));
  EXPECT_EQ(Names(), std::set<std::string>({"Data/"}));
  EXPECT_EQ(outcome.box,
            "程序所在的文件夹位于系统使用的文件夹之内，为了安全，没有改动任何文件夹的名称。");
}

TEST_F(Faults, TheUsersPicturesFolderKeepsItsName) {
  Make("Pictures/a.jpg", 10);
  Make("Album/b.jpg", 20);
  std::string why;
  const auto pointed = faults::PointPicturesAt(base_ / "Pictures", root_ / "config", why);
  if (!pointed) GTEST_SKIP() << "cannot point the Pictures folder at a test folder: " << why;
  const Snapshot before = Take(base_);
  const PassOutcome outcome = RunPassIn(base_);
  ExpectNothingLost(before, Take(base_));
  EXPECT_EQ(Names(), std::set<std::string>({"Pictures/", "Album [1P-20 B]/"}));
  ExpectBoxListsLeftAlone(outcome, 1, {"Pictures"}, "Pictures：系统使用的文件夹");
}

TEST_F(Faults, BriefLockIsWaitedOut) {
  using Clock = std::chrono::steady_clock;
  static const struct {
    const char* label;
    const char* held;                // under the base folder
    Clock::duration released_after;  // Clock::duration::max(): never
    bool renamed;
    // Why Wine answers otherwise than Windows on NTFS (nullptr: it does not).
    const char* wine_differs;
  } kLocks[] = {
      {"the set folder, for 300 ms", "held", std::chrono::milliseconds(300), true, nullptr},
      {"the set folder, for good", "held", Clock::duration::max(), false, nullptr},
      {"a picture in the set, for 300 ms", "held/a.jpg", std::chrono::milliseconds(300), true,
       "Wine renames a folder at once while a file in it is open without FILE_SHARE_DELETE"},
  };
  int row = 0;
  for (const auto& c : kLocks) {
    SCOPED_TRACE(c.label);
    UseBase(root_ / ("row" + std::to_string(++row)));
    Make("held/a.jpg", 10);
    Make("free/b.jpg", 10);
    // A handle without delete sharing on Windows; a mount on the set folder
    // on Linux, whose rename then fails with EBUSY.
    std::string why;
    auto holder = faults::HoldAgainstRename(base_ / Utf8Path(c.held), why);
    if (!holder) {
      if (!IsWindowsBuild() && std::string(c.held) != "held") continue;  // no share modes
      GTEST_SKIP() << "cannot hold " << c.label << " against a rename here: " << why;
    }
    // A clock that moves only when the pass pauses, so that the test does not
    // wait for real; the lock goes once it has moved far enough.
    Clock::time_point now{};
    const Clock::time_point start = now;
    int pumps = 0;
    PassHooks hooks;
    hooks.now = [&] { return now; };
    hooks.sleep = [&](Clock::duration pause) {
      EXPECT_LE(pause, std::chrono::milliseconds(50));
      now += pause;
      if (c.released_after != Clock::duration::max() && now - start >= c.released_after) {
        holder.reset();
      }
    };
    hooks.keep_alive = [&] { ++pumps; };
    const Snapshot before = Take(base_);
    const PassOutcome outcome = RunPassIn(base_, hooks);
    holder.reset();
    ExpectNothingLost(before, Take(base_));
    EXPECT_TRUE(Names().count("free [1P-10 B]/"));
    EXPECT_GT(pumps, 0);
    const auto expect_waited = [&] {
      EXPECT_EQ(Names().count("held [1P-10 B]/") == 1, c.renamed) << outcome.box;
      if (c.renamed) {
        EXPECT_GE(now - start, c.released_after);
        EXPECT_LT(now - start, std::chrono::milliseconds(600));
        ExpectBoxListsLeftAlone(outcome, 0, {}, nullptr);
      } else {
        EXPECT_GE(now - start, std::chrono::seconds(2));
        EXPECT_LT(now - start, std::chrono::seconds(3));
        ExpectBoxListsLeftAlone(outcome, 1, {"held"},
                                "held：文件夹或其中的文件正被使用，或没有权限");
      }
    };
    if (c.wine_differs != nullptr) {
      // Wine renames at once: no wait at all.
      test::ExpectOnRealWindows(c.label, c.wine_differs, expect_waited, [&] {
        EXPECT_TRUE(Names().count("held [1P-10 B]/")) << outcome.box;
        EXPECT_EQ(now - start, Clock::duration::zero());
        ExpectBoxListsLeftAlone(outcome, 0, {}, nullptr);
      });
    } else {
      expect_waited();
    }
  }
}

// What a real PC answers and Wine cannot: renames refused by Controlled
// Folder Access, a deny rule or a read-only share, told from a brief lock,
// injected at the Win32 calls. Error codes by value, as winerror.h has them.
TEST_F(Faults, PermissionRefusalIsToldFromABriefLock) {
  if (!IsWindowsBuild()) {
    GTEST_SKIP() << "the call seam answers Win32 calls (MoveFileExW, CreateFileW); the Linux "
                    "refusals are real ones (BaseFolderOnTmpfsOrReadOnlyMount)";
  }
  constexpr std::uint32_t kAccessDenied = 5;
  constexpr std::uint32_t kSharingViolation = 32;
  constexpr std::uint32_t kWriteProtect = 19;
  constexpr std::uint32_t kPathNotFound = 3;
  using Clock = std::chrono::steady_clock;
  static const struct {
    const char* label;
    std::uint32_t rename_error;
    int rename_failures;
    std::uint32_t open_error;  // 0: the open is made
    int open_failures;
    bool renamed;  // both sets end up with their tags
    bool waited;   // the test's clock moved on
    const char* box_says;
  } kRefusals[] = {
      {"Controlled Folder Access: the rename and the open denied", kAccessDenied, kEveryCall,
       kAccessDenied, kEveryCall, false, false, "受控文件夹访问"},
      {"a read-only share", kWriteProtect, kEveryCall, 0, 0, false, false, "受控文件夹访问"},
      {"a file inside held open for a moment: the open is allowed", kAccessDenied, 3, 0, 0, true,
       true, nullptr},
      {"the folder itself held open for a moment", kAccessDenied, 2, kSharingViolation, 2, true,
       true, nullptr},
      {"a share that will not take the new name", kPathNotFound, kEveryCall, 0, 0, false, false,
       "磁盘不接受新的名称"},
  };
  int row = 0;
  for (const auto& c : kRefusals) {
    SCOPED_TRACE(c.label);
    UseBase(root_ / ("row" + std::to_string(++row)));
    Make("A/a.jpg", 10);
    Make("B/b.jpg", 20);
    Make("Tagged [1P-30 B]/c.jpg", 30);  // already tagged: no rename to refuse
    const Snapshot before = Take(base_);
    Clock::time_point now{};
    PassHooks hooks;
    hooks.now = [&now] { return now; };
    hooks.sleep = [&now](Clock::duration pause) { now += pause; };
    InjectCallFailure(FaultyCall::kMoveFileEx, c.rename_error, c.rename_failures);
    InjectCallFailure(FaultyCall::kCreateFile, c.open_error, c.open_failures);
    const PassOutcome outcome = RunPassIn(base_, hooks);
    ClearCallFailures();
    ExpectNothingLost(before, Take(base_));
    EXPECT_EQ(now != Clock::time_point{}, c.waited)
        << "waited " << (now - Clock::time_point{}).count();
    EXPECT_LT(now - Clock::time_point{}, std::chrono::seconds(2));
    if (c.renamed) {
      EXPECT_EQ(Names(),
                std::set<std::string>({"A [1P-10 B]/", "B [1P-20 B]/", "Tagged [1P-30 B]/"}));
      ExpectBoxListsLeftAlone(outcome, 0, {}, nullptr);
      continue;
    }
    EXPECT_EQ(Names(), std::set<std::string>({"A/", "B/", "Tagged [1P-30 B]/"}));
    if (c.rename_error == kPathNotFound) {
      ExpectBoxListsLeftAlone(outcome, 2, {"A", "B"}, c.box_says);
      EXPECT_EQ(outcome.box.find("文件夹已不存在"), std::string::npos) << outcome.box;
    } else {
      ExpectBoxSaysPermissionRefused(outcome, 2);
    }
  }
}

// Right after a pass, a thumbnailer reads the sets it renamed: the undo
// waits out a brief lock by the same rule as the pass, on the same clock,
// pumping the window meanwhile.
TEST_F(Faults, BriefLockIsWaitedOutByUndo) {
  using Clock = std::chrono::steady_clock;
  static const struct {
    const char* label;
    Clock::duration released_after;  // Clock::duration::max(): never
    bool restored;
  } kLocks[] = {
      {"the set folder, for 300 ms", std::chrono::milliseconds(300), true},
      {"the set folder, for good", Clock::duration::max(), false},
  };
  int row = 0;
  for (const auto& c : kLocks) {
    SCOPED_TRACE(c.label);
    UseBase(root_ / ("row" + std::to_string(++row)));
    Make("held/a.jpg", 10);
    Make("free/b.jpg", 10);
    const Snapshot before = Take(base_);
    RenameJournal journal(
        FilePath::FromUtf16((root_ / ("state" + std::to_string(row)) / "journal.txt").u16string())
            .value());
    const FilePath base = FilePath::FromUtf16(base_.u16string()).value();
    ASSERT_EQ(RunJournaledPass(base, {}, journal, "now").renamed, 2);
    std::string why;
    auto holder = faults::HoldAgainstRename(base_ / "held [1P-10 B]", why);
    if (!holder) GTEST_SKIP() << "cannot hold " << c.label << " against a rename here: " << why;
    Clock::time_point now{};
    const Clock::time_point start = now;
    int pumps = 0;
    PassHooks hooks;
    hooks.now = [&] { return now; };
    hooks.sleep = [&](Clock::duration pause) {
      EXPECT_LE(pause, std::chrono::milliseconds(50));
      now += pause;
      if (c.released_after != Clock::duration::max() && now - start >= c.released_after) {
        holder.reset();
      }
    };
    hooks.keep_alive = [&] { ++pumps; };
    const UndoReport undo = UndoLastPass(base, hooks, journal, "now");
    holder.reset();
    ExpectNothingLost(before, Take(base_));
    EXPECT_GT(pumps, 0);
    EXPECT_TRUE(Names().count("free/"));
    if (c.restored) {
      EXPECT_EQ(undo.restored, 2);
      EXPECT_TRUE(undo.failures.empty());
      EXPECT_GE(now - start, c.released_after);
      EXPECT_LT(now - start, std::chrono::milliseconds(600));
      EXPECT_EQ(Names(), (std::set<std::string>{"held/", "free/"}));
    } else {
      EXPECT_EQ(undo.restored, 1);
      ASSERT_EQ(undo.failures.size(), 1u);
      EXPECT_EQ(undo.failures[0].reason, RenameResult::kInUse);
      EXPECT_GE(now - start, std::chrono::seconds(2));
      EXPECT_LT(now - start, std::chrono::seconds(3));
    }
  }
}

TEST_F(Faults, TagThatPushesAPathTo260CharactersIsRefused) {
  // The deepest file's full path, after the tag, is `total` units long.
  static const struct {
    std::size_t total;
    bool refused_on_windows;
  } kLengths[] = {{260, true}, {259, false}};
  int row = 0;
  for (const auto& c : kLengths) {
    SCOPED_TRACE(c.total);
    UseBase(root_ / ("row" + std::to_string(++row)));
    const std::u16string base_text = Literal(base_).u16string();
    const std::size_t base_units = base_text.size() - (base_text.rfind(u"\\\\?\\", 0) == 0 ? 4 : 0);
    const std::string tagged = "S [1P-10 B]";
    // base \ tagged \ file
    const std::size_t rest = c.total - base_units - 1 - tagged.size() - 1;
    ASSERT_GT(rest, 10u);
    ASSERT_LT(rest, 250u);
    Make("S/" + std::string(rest - 4, 'f') + ".jpg", 10);
    const Snapshot before = Take(base_);
    const PassOutcome outcome = RunPassIn(base_);
    ExpectNothingLost(before, Take(base_));
    if (IsWindowsBuild() && c.refused_on_windows) {
      EXPECT_EQ(Names(), std::set<std::string>({"S/"}));
      ExpectBoxListsLeftAlone(outcome, 1, {"S"}, "S：重命名后路径过长");
    } else {
      // Linux programs reach any path: no limit to keep below.
      EXPECT_EQ(Names(), std::set<std::string>({tagged + "/"}));
      ExpectBoxListsLeftAlone(outcome, 0, {}, nullptr);
    }
  }
}

}  // namespace
}  // namespace fenmarrow
