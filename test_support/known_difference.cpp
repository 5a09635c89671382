#include "test_support/known_difference.h"

#include <cstdio>

#include "test_support/skipped_rows.h"

namespace fenmarrow::test {
namespace {

// What a run did not check as written, one line each, listed again by the
// test main when the binary ends.
struct Unchecked {
  std::vector<std::string> wine_differences;
  std::vector<std::string> skipped_rows;
};

Unchecked& Recorded() {
  static Unchecked recorded;
  return recorded;
}

// "Suite.Test", or "" outside a test.
std::string CurrentTest() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return info ? std::string(info->test_suite_name()) + "." + info->name() : "";
}

}  // namespace

void RecordKnownWineDifference(const std::string& what, const std::string& why,
                               const std::string& detail) {
  const std::string test = CurrentTest();
  const std::string line = (test.empty() ? "" : test + ": ") + what + " (" + why + ")";
  Recorded().wine_differences.push_back(line);
  std::printf("[ KNOWN WINE DIFFERENCE ] %s\n  under Wine: %s\n", line.c_str(), detail.c_str());
  std::fflush(stdout);
}

const std::vector<std::string>& KnownWineDifferences() { return Recorded().wine_differences; }

void SkipRow(const std::string& row, const std::string& why) {
  const std::string test = CurrentTest();
  const std::string line = (test.empty() ? "?" : test) + " [" + row + "]: " + why;
  Recorded().skipped_rows.push_back(line);
  std::printf("[ SKIPPED ROW ] %s\n", line.c_str());
  std::fflush(stdout);
}

const std::vector<std::string>& SkippedRows() { return Recorded().skipped_rows; }

}  // namespace fenmarrow::test
