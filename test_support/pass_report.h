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
