// The pass over a test's own library, and what it reported in a form tests
// compare whole: for the test binaries that link tagging/.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "pass/journaled_pass.h"
#include "test_support/files.h"
#include "test_support/native_path.h"
#include "test_support/temp_tree.h"

namespace fenmarrow::test {

using Failures = std::multiset<std::pair<std::string, SetVerdict>>;

// The folders that kept their names, in UTF-8, with why.
// {failures: Taken kTargetExists} → {{"Taken", kTargetExists}}.
inline Failures FailuresOf(const PassReport& report) {
  Failures failures;
  for (const FolderFailure& failure : report.failures) {
    failures.emplace(Utf8Of(std::filesystem::path(failure.name)), failure.reason);
  }
  return failures;
}

// How many batches a pass takes for `renames` renames: (1) → 1; (3) → 2;
// (70) → 7 (1 + 2 + 4 + 8 + 16 + 32 + 7).
inline std::size_t BatchesFor(std::size_t renames) {
  std::size_t batches = 0;
  for (std::size_t held = 0; held < renames; held += RenameBatchSize(batches)) ++batches;
  return batches;
}

// The renames of the batches before the one that makes the `rename`-th
// (from 0): (0) → 0; (2) → 1; (40) → 31.
inline std::size_t RenamesBefore(std::size_t rename) {
  std::size_t before = 0;
  for (std::size_t batch = 0; before + RenameBatchSize(batch) <= rename; ++batch) {
    before += RenameBatchSize(batch);
  }
  return before;
}

// A dot name hides a folder on Linux. On Windows only the hidden attribute
// does (Wine sets it on dot names, Windows does not); faults/ covers that.
inline constexpr bool kDotNamesHide = FilePath::kSeparator == '/';

// A base folder of picture sets in a tree of the test's own, and the pass
// over it. The pass is given the folder; the current directory is never
// looked at.
class PassTest : public LibraryTest {
 protected:
  // The library resolved as start-up resolves it.
  Library TheLibrary() const { return Library::Open(PathOf(base_)).value(); }
  PassReport Pass(const PassHooks& hooks = {}) { return RunTaggingPass(TheLibrary(), hooks); }
};

}  // namespace fenmarrow::test
