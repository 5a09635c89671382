// Where real Windows and Wine answer differently, a test states the real
// Windows answer. Under Wine a miss of it is not waived in silence: it is
// printed as "[ KNOWN WINE DIFFERENCE ] what: why" and listed again when the
// binary ends, so that a reader sees every gap.
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fenmarrow::test {

// True when this process runs under Wine (asked of ntdll at run time); always
// false for a Linux binary.
bool RunningUnderWine();

// Records a check that missed under Wine for the reason `why`; `detail` is the
// first failure it gave. Prints the mark at once.
void RecordKnownWineDifference(const std::string& what, const std::string& why,
                               const std::string& detail);

// The known differences recorded so far, one line each.
const std::vector<std::string>& KnownWineDifferences();

// Runs `checks`, the expectations of real Windows (or of Linux), as usual.
// Under Wine their failures are caught instead and recorded with `why`; when
// they all hold under Wine too, nothing is recorded.
// ExpectOnRealWindows("85 × 照 is renamed", "Wine keeps UTF-8 names", [&] {
//   EXPECT_EQ(Names(), expected); });
template <typename Checks>
void ExpectOnRealWindows(const std::string& what, const std::string& why, Checks&& checks) {
  if (!RunningUnderWine()) {
    checks();
    return;
  }
  ::testing::TestPartResultArray results;
  {
    const ::testing::ScopedFakeTestPartResultReporter catcher(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    checks();
  }
  for (int i = 0; i < results.size(); ++i) {
    if (results.GetTestPartResult(i).failed()) {
      RecordKnownWineDifference(what, why, results.GetTestPartResult(i).summary());
      return;
    }
  }
}

}  // namespace fenmarrow::test
