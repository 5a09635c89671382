// The main of every test binary. Besides running the tests it names, it lists
// when the run ends each skipped case and each skipped row of a case table
// with its reason, and each known Wine difference. As in gtest's own report,
// a binary whose cases passed, some of them skipped, has passed: only a run
// in which no case ran at all, every one skipped or none selected, prints a
// line of its own that CTest reads to report the binary as skipped (and only
// a run without failures prints it).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "test_support/known_difference.h"
#include "test_support/skipped_rows.h"

namespace {

// A skip message on one line. gtest appends the active SCOPED_TRACE labels
// as "Google Test trace:" and "file:line: label" lines; only the labels stay.
std::string OneLine(const std::string& message) {
  const std::string kTrace = "\nGoogle Test trace:\n";
  const std::size_t trace = message.find(kTrace);
  std::string line = message.substr(0, trace);
  if (trace != std::string::npos) {
    std::size_t at = trace + kTrace.size();
    while (at < message.size()) {
      std::size_t end = message.find('\n', at);
      if (end == std::string::npos) end = message.size();
      const std::string entry = message.substr(at, end - at);
      // "file:line: label": the label follows the second ": ".
      const std::size_t label = entry.find(": ");
      if (!entry.empty()) {
        line += " [" + (label == std::string::npos ? entry : entry.substr(label + 2)) + "]";
      }
      at = end + 1;
    }
  }
  for (char& c : line) {
    if (c == '\n') c = ' ';
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

class SkipLister : public ::testing::EmptyTestEventListener {
 public:
  void OnTestProgramEnd(const ::testing::UnitTest& unit_test) override {
    int skipped = 0;
    for (int s = 0; s < unit_test.total_test_suite_count(); ++s) {
      const ::testing::TestSuite& suite = *unit_test.GetTestSuite(s);
      for (int t = 0; t < suite.total_test_count(); ++t) {
        const ::testing::TestInfo& info = *suite.GetTestInfo(t);
        if (!info.should_run() || !info.result()->Skipped()) continue;
        ++skipped;
        std::string reason;
        for (int i = 0; i < info.result()->total_part_count(); ++i) {
          const ::testing::TestPartResult& part = info.result()->GetTestPartResult(i);
          if (part.skipped()) reason = part.message();
        }
        reason = OneLine(reason);
        std::printf("[ SKIPPED CASE ] %s.%s: %s\n", suite.name(), info.name(),
                    reason.empty() ? "(no reason given)" : reason.c_str());
      }
    }
    for (const std::string& row : fenmarrow::test::SkippedRows()) {
      ++skipped;
      std::printf("[ SKIPPED CASE ] %s\n", row.c_str());
    }
    for (const std::string& line : fenmarrow::test::KnownWineDifferences()) {
      std::printf("[ KNOWN WINE DIFFERENCE ] %s\n", line.c_str());
    }
    // A skipped row belongs to a case that ran.
    const int ran = unit_test.test_to_run_count() - unit_test.skipped_test_count();
    if (unit_test.Passed() && ran == 0) {
      if (skipped > 0) {
        std::printf("[  SKIPPED ] no case ran; %d case(s) skipped, listed above\n", skipped);
      } else {
        std::printf("[  SKIPPED ] no case ran; none was selected\n");
      }
    }
    std::fflush(stdout);
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new SkipLister);
  return RUN_ALL_TESTS();
}
