#!/usr/bin/env bash
# Builds the native, sanitizer and Windows builds and runs every test suite
# (the Windows one under Wine), builds the Debian package and installs, runs
# and removes it, then runs each fuzz target for 20 seconds and the benchmark
# once on its small library. Exits non-zero on the first
# failure.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

# Every case that did not run, and every check that Wine answers differently
# from real Windows, with the reason each test printed for it. CTest keeps the
# whole output of the last run in LastTest.log.
skip_report=""
collect_skips() {
  local preset=$1 log="build/$1/Testing/Temporary/LastTest.log" lines
  lines=$(grep -aE '^\[ (SKIPPED CASE|KNOWN WINE DIFFERENCE) \]|^\[e2e\] SKIPPED' "$log" 2>/dev/null |
    LC_ALL=C sort -u || true)
  skip_report+="--- $preset ---"$'\n'"${lines:-(none)}"$'\n'
}

jobs=$(nproc)
for preset in linux linux-asan windows; do
  echo "=== $preset ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
  collect_skips "$preset"
done

echo "=== Debian package: build, install, run, remove ==="
packaging/test.sh build/linux

echo "=== fuzz (20 s per target) ==="
./fuzz.sh 20

echo "=== benchmark smoke run (small library, no timing asserted) ==="
BENCH_RECORD=0 BENCH_COLD=0 RUNS=3 PEER_RUNS=1 bench/run small

echo "=== skipped cases and known Wine differences, per preset ==="
printf '%s' "$skip_report"
echo "All test suites passed."
