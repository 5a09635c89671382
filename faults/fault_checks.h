// What every fault case ends with: no file was lost, changed or moved
// between sets, no folder vanished or merged into another, and the box the
// front-end shows names each folder that kept its name. With the fixture
// the cases share: a base folder in a tree of the test's own, its mounts
// undone and its folders given back their rights afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pass/journaled_pass.h"
#include "test_support/platform_fixture.h"
#include "test_support/temp_tree.h"

namespace fenmarrow::faults {

using Native = std::filesystem::path::string_type;

// The reasons the box gives, as the user reads them.
inline constexpr char kNameTaken[] = "已有同名的文件或文件夹";
inline constexpr char kFolderGone[] = "文件夹已不存在";
inline constexpr char kPartlyUnreadable[] = "部分内容无法读取";
inline constexpr char kKeptBySystem[] = "系统使用的文件夹";

// The name as UTF-8 when it is valid text, so that the box shows it as it
// is; nullopt for names that are no text (the box shows them with U+FFFD).
std::optional<std::string> ExactUtf8(const Native& name);

// One entry below a set: its path relative to the set, its size (-1 for a
// folder, -2 for a link, -3 for a folder that could not be listed, -4 for a
// file that could not be read, -5 for a FIFO, socket or device) and a hash
// of its content (or of the link's target).
struct Entry {
  Native relative;
  std::int64_t size = 0;
  std::uint64_t hash = 0;
  auto operator<=>(const Entry&) const = default;
};
using Fingerprint = std::vector<Entry>;

// Everything in a base folder: each subfolder's content by name, and the
// files and links beside them.
struct Snapshot {
  std::map<Native, Fingerprint> sets;
  std::multiset<Entry> loose;

  std::multiset<Fingerprint> Contents() const;
};

Snapshot Take(const std::filesystem::path& base);

// The same files with the same bytes, in the same groups: a set may have a
// new name, but none is gone, none took another in, and no file moved.
void ExpectNothingLost(const Snapshot& before, const Snapshot& after);

// Names of the sets that kept their names and that the box can show as they
// are.
std::vector<std::string> LeftAloneExactNames(const Snapshot& before, const Snapshot& after);

struct PassOutcome {
  PassReport report;
  std::string box;  // UTF-8
  int boxes_shown = 0;
};

// Runs the pass over `base` and makes the box the front-end would show (none
// when the pass was stopped by the window closing).
PassOutcome RunPassIn(const std::filesystem::path& base, const PassHooks& hooks = {});

// The box starts with "Done", counts the folders left alone and names each
// one (the first ten; the rest are counted), with `reason` in it somewhere
// (nullptr: not checked).
void ExpectBoxListsLeftAlone(const PassOutcome& outcome, std::size_t left_alone,
                             const std::vector<std::string>& names, const char* reason);

// Every rename of the pass was refused for permission: the box says so once,
// with the likely causes, and lists no set for it.
void ExpectBoxSaysPermissionRefused(const PassOutcome& outcome, std::size_t refused);

// Every rename of the pass was refused with `why` (kAccessDenied or
// kWriteProtected): the box says so once, with what the user can do, and
// lists no set for it.
void ExpectBoxSaysEveryRenameRefused(const PassOutcome& outcome, std::size_t refused,
                                     SetVerdict why);

// A file under the base folder and its size, for the cases' tables. A path
// ending with "/" is an empty folder.
struct FileSpec {
  std::string path;  // UTF-8
  int size = 0;
};

// The base folder of a fault case, in a tree of the test's own; mounts made
// and folders locked there are undone before the tree goes.
class Faults : public test::LibraryTest {
 protected:
  void TearDown() override {
    for (const std::filesystem::path& at : mounts_) test::Unmount(at);
    for (const std::filesystem::path& path : locked_) test::UnlockFolder(path);
  }

  // A fresh base folder per row of a table: each row sees only its own sets.
  void UseRowBase(int row, const std::string& below_utf8 = "") {
    const std::filesystem::path folder = root() / ("row" + std::to_string(row));
    UseBase(below_utf8.empty() ? folder : folder / test::Utf8Path(below_utf8));
  }

  void MakeAll(const std::vector<FileSpec>& files);

  std::vector<std::filesystem::path> mounts_, locked_;
};

}  // namespace fenmarrow::faults
