#include "test_support/known_difference.h"

#include <cstdio>

namespace fenmarrow::test {
namespace {

std::vector<std::string>& Recorded() {
  static std::vector<std::string> recorded;
  return recorded;
}

}  // namespace

void RecordKnownWineDifference(const std::string& what, const std::string& why,
                               const std::string& detail) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string line = info ? std::string(info->test_suite_name()) + "." + info->name() + ": " : "";
  line += what + " (" + why + ")";
  Recorded().push_back(line);
  std::printf("[ KNOWN WINE DIFFERENCE ] %s\n  under Wine: %s\n", line.c_str(), detail.c_str());
  std::fflush(stdout);
}

const std::vector<std::string>& KnownWineDifferences() { return Recorded(); }

}  // namespace fenmarrow::test
