// The dry run and the preview promise what the pass will do: set by set, the
// same new name and the same outcome, on a volume that tells letter case
// apart and on ones that do not (Windows, a camera's exFAT card), with names
// that collide, chain into each other or are too long.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "faults/fault_checks.h"
#include "fsquery/library.h"
#include "pass/journaled_pass.h"
#include "test_support/known_difference.h"
#include "test_support/native_path.h"
#include "test_support/platform_fixture.h"
#include "text/utf8.h"

namespace fenmarrow::faults {
namespace {

namespace fs = std::filesystem;

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// What became of one set: its new name, and how the pass ended for it.
struct Outcome {
  NativeString new_name;
  SetVerdict verdict = SetVerdict::kDone;
  bool operator==(const Outcome&) const = default;
};
using Outcomes = std::map<NativeString, Outcome>;  // by the set's old name

// A name as the user reads it.
std::string Shown(const NativeString& name) {
  return Utf16ToUtf8(NameForDisplay(name)).value_or("<no text>");
}

void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << "{" << Shown(outcome.new_name) << ", verdict " << static_cast<int>(outcome.verdict)
       << "}";
}

// Drives a pass over `base` to its end, as the preview (kCheck) or the
// click (kRename) does, and tells what it did to each set.
Outcomes Drive(const fs::path& base, RenameMode mode) {
  Outcomes outcomes;
  const std::optional<Library> library = Library::Open(test::PathOf(base));
  if (!library) {
    ADD_FAILURE() << "no library at " << base;
    return outcomes;
  }
  const PassHooks hooks;
  PassRun run(*library, mode, nullptr, "", hooks);
  while (std::optional<std::vector<VisitedSet>> batch = run.Next()) {
    for (const VisitedSet& set : *batch) {
      outcomes[set.plan.old_name] = {set.plan.new_name, set.verdict};
    }
  }
  const PassReport report = run.Finish();
  EXPECT_EQ(report.ending, PassEnding::kRanToEnd);
  return outcomes;
}

// Libraries whose outcome depends on the volume and on the order of the
// renames; none may surprise the user who looked at the preview first.
const struct {
  const char* label;
  std::vector<FileSpec> files;  // a path ending with "/" is an empty folder
  // Why Wine keeps the old letter case where Windows on NTFS changes it
  // (nullptr: it does not).
  const char* wine_keeps_case = nullptr;
} kLibraries[] = {
    {"plain sets", {{"A/x.jpg", 10}, {"B/v.mp4", 5}, {"C/视频/w.mp4", 7}}},
    // The same name but for letter case: a second folder on a volume that
    // tells case apart, the very folder on one that does not.
    {"a name taken in other letter case", {{"lower/a.jpg", 1}, {"LOWER [1P-1 B]/", 0}}},
    // Only the tag's letter case changes: the folder itself holds the new
    // name where case is ignored.
    {"a tag typed in other letter case",
     {{"Trip [1p-10 b]/a.jpg", 10}},
     "Wine answers success to a change of case alone and keeps the old case, which the pass "
     "finds only once it has renamed"},
    {"a file and an empty folder hold new names",
     {{"A/x.jpg", 10}, {"A [1P-10 B]", 3}, {"B/y.jpg", 10}, {"B [1P-10 B]/", 0}}},
    // 84 Chinese characters with the tag: 262 bytes of UTF-8 but 94 UTF-16
    // units, too long for a Linux volume and fine for NTFS.
    {"names too long by bytes or by characters",
     {{Repeat("照", 84) + "/a.jpg", 10}, {std::string(250, 'n') + "/a.jpg", 10}}},
    // Each set's new name is the other's old one, or the one the next set
    // gives up: the outcome hangs on the order the renames are made in.
    {"new names that chain and swap",
     {{"X/a.jpg", 1}, {"X [1P-1 B]/b.jpg", 2}, {"Y [1P-2 B]/a.jpg", 1}, {"Y [1P-1 B]/b.jpg", 2}}},
};

class DryRun : public Faults {
 protected:
  // Each library in a base folder of its own below `volume`: the dry run
  // changes nothing, and the pass then does set by set what it said.
  // `between` runs after the dry run.
  void ExpectPassDoesWhatTheDryRunSaid(const fs::path& volume,
                                       const std::function<void()>& between = {}) {
    int row = 0;
    for (const auto& library : kLibraries) {
      SCOPED_TRACE(library.label);
      UseBase(volume / ("row" + std::to_string(row++)));
      MakeAll(library.files);
      const Snapshot before = Take(base_);
      const std::set<std::string> names = Names();
      const Outcomes said = Drive(base_, RenameMode::kCheck);
      EXPECT_EQ(Names(), names) << "the dry run renamed a folder";
      if (between) between();
      const Outcomes done = Drive(base_, RenameMode::kRename);
      ExpectNothingLost(before, Take(base_));
      const auto agreed = [&] {
        EXPECT_EQ(said, done);
        // Listed under the very name, not found under another case.
        const std::set<std::string> names_after = Names();
        for (const auto& [old_name, outcome] : done) {
          if (outcome.verdict != SetVerdict::kDone) continue;
          const std::string folder = Shown(outcome.new_name) + "/";
          EXPECT_EQ(names_after.count(folder), 1u) << folder;
        }
      };
      if (library.wine_keeps_case == nullptr) {
        agreed();
        continue;
      }
      // The pass tells the set it could not rename, and it keeps its name.
      test::ExpectOnRealWindows(library.label, library.wine_keeps_case, agreed, [&] {
        for (const auto& [old_name, outcome] : done) {
          EXPECT_EQ(outcome.verdict, SetVerdict::kCaseUnchanged) << Shown(old_name);
        }
        EXPECT_EQ(Names(), names);
      });
    }
  }
};

TEST_F(DryRun, ThePassDoesWhatTheDryRunSaid) { ExpectPassDoesWhatTheDryRunSaid(root()); }

// exFAT ignores letter case on Linux too, where nothing else in the program
// expects it to.
TEST_F(DryRun, ThePassDoesWhatTheDryRunSaidOnACameraCard) {
  const fs::path card = root() / "card";
  ASSERT_TRUE(test::MakeFolders(card));
  std::unique_ptr<test::Scoped> mounted;
  if (auto made = test::MountExfat(card, &mounted); !made) {
    GTEST_SKIP() << "cannot mount an exFAT volume here: " << made.message();
  }
  // What FUSE keeps of the dry run's lookups is no part of the card.
  ExpectPassDoesWhatTheDryRunSaid(card, [] { ASSERT_TRUE(test::ForgetLookedUpNames()); });
}

}  // namespace
}  // namespace fenmarrow::faults
