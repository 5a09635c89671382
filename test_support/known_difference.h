// Where real Windows and Wine answer differently, a test states both answers:
// the real Windows one, and Wine's own. Under Wine a miss of the Windows
// answer is not waived in silence: it is printed as
// "[ KNOWN WINE DIFFERENCE ] what: why" and listed again when the binary
// ends, so that a reader sees every gap. Wine's answer is checked as any
// other expectation, so that a program bug cannot hide inside a known
// difference; and when Wine starts to give the Windows answer, the test fails
// until the difference is dropped.
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support/platform_fixture.h"

namespace fenmarrow::test {

// Records a check that missed under Wine for the reason `why`; `detail` is the
// first failure it gave. Prints the mark at once.
void RecordKnownWineDifference(const std::string& what, const std::string& why,
                               const std::string& detail);

// The known differences recorded so far, one line each.
const std::vector<std::string>& KnownWineDifferences();

// Runs `real_windows`, the expectations of real Windows (or of Linux), as
// usual. Under Wine, `under_wine` runs instead as the expectations that must
// hold there, and the failures of `real_windows` are caught and recorded
// with `why`; should `real_windows` hold under Wine as well, the difference
// is stale and the test fails.
// ExpectOnRealWindows("a held picture keeps its set's name",
//     "Wine renames a folder while a file in it is open",
//     [&] { EXPECT_TRUE(Names().count("held/")); },
//     [&] { EXPECT_TRUE(Names().count("held [1P-10 B]/")); });
template <typename RealChecks, typename WineChecks>
void ExpectOnRealWindows(const std::string& what, const std::string& why, RealChecks&& real_windows,
                         WineChecks&& under_wine) {
  if (!RunningUnderWine()) {
    real_windows();
    return;
  }
  {
    SCOPED_TRACE("Wine's own answer: " + what);
    under_wine();
  }
  ::testing::TestPartResultArray results;
  {
    const ::testing::ScopedFakeTestPartResultReporter catcher(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    real_windows();
  }
  for (int i = 0; i < results.size(); ++i) {
    if (results.GetTestPartResult(i).failed()) {
      RecordKnownWineDifference(what, why, results.GetTestPartResult(i).summary());
      return;
    }
  }
  ADD_FAILURE() << "Wine now gives the real Windows answer: " << what << ". The known difference ("
                << why << ") is stale: drop it.";
}

}  // namespace fenmarrow::test
