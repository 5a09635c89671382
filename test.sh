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

# How long each stage took, printed at the end: the whole run must stay
# within CI's half hour, and this says where the time goes.
stage_times=""
stage_start=$SECONDS
stage_done() {
  stage_times+="$(printf '%-28s %4d s' "$1" $((SECONDS - stage_start)))"$'\n'
  stage_start=$SECONDS
}
stage_done "dependencies"

jobs=$(nproc)
for preset in linux linux-asan windows; do
  echo "=== $preset ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  stage_done "$preset: build"
  ctest --preset "$preset" -j "$jobs"
  collect_skips "$preset"
  stage_done "$preset: tests"
done

echo "=== Debian package: build, install, run, remove ==="
packaging/test.sh build/linux
stage_done "Debian package"

echo "=== fuzz (20 s per target) ==="
./fuzz.sh 20
stage_done "fuzz"

echo "=== benchmark smoke run (small library, no timing asserted) ==="
BENCH_RECORD=0 BENCH_COLD=0 RUNS=3 PEER_RUNS=1 bench/run small
stage_done "benchmark smoke run"

echo "=== skipped cases and known Wine differences, per preset ==="
printf '%s' "$skip_report"
echo "=== time per stage ==="
printf '%s' "$stage_times"
echo "total: $SECONDS s"
echo "All test suites passed."
