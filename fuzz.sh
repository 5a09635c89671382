#!/usr/bin/env bash
# Builds the libFuzzer targets (the `fuzz` preset, clang with ASan and UBSan)
# and runs each for the given number of seconds, as many side by side as
# there are cores.
#   ./fuzz.sh            600 seconds per target
#   ./fuzz.sh 20         a quick look
#   ./fuzz.sh 600 fuzz_text   one target only
# New inputs are kept in build/fuzz/fuzz-work/<target>; the seeds in
# fuzz/corpus/<target> are only read. A crash leaves its input in
# build/fuzz/fuzz-work/<target>-crash-* and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")"

seconds="${1:-600}"
shift || true
targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then
  targets=(fuzz_tag_rule fuzz_text fuzz_pattern fuzz_size_text fuzz_journal fuzz_user_dirs)
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j 2

# Each target runs on one core, so the targets run side by side, as many at
# once as there are cores; their summaries are printed in the targets' order.
run_one() {
  local t=$1 work="build/fuzz/fuzz-work/$1"
  mkdir -p "$work"
  if ! "build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="build/fuzz/fuzz-work/$t-" \
      "$work" "fuzz/corpus/$t" 2>"build/fuzz/fuzz-work/$t.log"; then
    return 1
  fi
}
summary() {
  local t=$1
  echo "=== $t: $seconds s ==="
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)|INITED|property broken|ERROR|runtime error' \
    "build/fuzz/fuzz-work/$t.log" || true
  tail -n 30 "build/fuzz/fuzz-work/$t.log" | grep -E '^#[0-9]+[[:space:]]+(DONE|pulse)' | tail -n 1 || true
}

status=0
at_once=$(nproc)
for ((i = 0; i < ${#targets[@]}; i += at_once)); do
  batch=("${targets[@]:i:at_once}")
  pids=()
  for t in "${batch[@]}"; do
    run_one "$t" &
    pids+=($!)
  done
  for j in "${!batch[@]}"; do
    t=${batch[$j]}
    if ! wait "${pids[$j]}"; then
      status=1
      echo "$t FAILED; see build/fuzz/fuzz-work/$t.log"
    fi
    summary "$t"
  done
done
exit "$status"
