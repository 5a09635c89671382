// A test binary for the report of the shared main (check_test_report.cmake
// runs it): one case that passes, one that skips, one that fails only when
// disabled tests are asked for.
#include <gtest/gtest.h>

TEST(Probe, Passes) { EXPECT_EQ(2 + 2, 4); }

TEST(Probe, Skips) { GTEST_SKIP() << "the probe's skip"; }

TEST(Probe, DISABLED_Fails) { ADD_FAILURE() << "the probe's failure"; }
