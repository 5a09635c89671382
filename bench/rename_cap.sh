#!/usr/bin/env bash
# bench/run rename-cap: chooses the most renames a batch runs at once
# (kMostRenamesAtOnce, tagging/rename_batch.h) by measurement. Times the
# pass users run (journaled, untagged → tagged, renames included) over the
# slow share of bench/run share, with 1, 4, 8, 16, 24 and 32 renames at once
# (BENCH_RENAMES_AT_ONCE) and as the program picks today (0: a few, growing
# to the cap while renames are slow). The caps take turns, one run each per
# round, every run on a fresh mount of the library with its original names;
# every run must rename every set and report the cap it was given.
#
#   RUNS=5 SHARE_DELAY=5 SHARE_LIBRARY=medium RENAME_CAPS="1 4 8 16 24 32 0" \
#     bench/rename_cap.sh
#
# Prints one table and, unless BENCH_RECORD=0, writes it into
# bench/results.md between the markers for "rename-cap".
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
source bench/lib.sh
source bench/share_lib.sh
runs=${RUNS:-5}
delay=${SHARE_DELAY:-5}
name=${SHARE_LIBRARY:-medium}
read -r -a caps <<<"${RENAME_CAPS:-1 4 8 16 24 32 0}"
for cap in "${caps[@]}"; do
  [[ $cap =~ ^[0-9]+$ ]] || { echo "$0: \"$cap\" is no count of renames" >&2; exit 2; }
done

share_tools
share_prepare no "$name"
build=$share_build
lib=$build/lib-$name
sets=$(find "$lib" -mindepth 1 -maxdepth 1 -type d | wc -l)

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
share_start "$delay" "$build/rename-cap-stats.txt"
share_check_listings "$lib" "cap/check"
declare -A samples=() medians=()
for round in $(seq "$runs"); do
  for cap in "${caps[@]}"; do
    share_time "$lib" untagged "cap/$cap/$round" \
      env BENCH_RENAMES_AT_ONCE="$cap" "$build/fenmarrow_bench" "$share_mount" 0 0 "$share_journal"
    share_check_pass "$cap at once, round $round" "$share_renames" "$share_output"
    grep -qx "renames-at-once $cap" "$share_output" || {
      echo "$0: the pass did not take $cap renames at once: $(cat "$share_output")" >&2
      exit 1
    }
    samples[$cap]+="$share_seconds "
  done
done
share_stop
share_set_state "$lib" untagged  # left as it was made
declare -A counted=()
while read -r cap figures; do counted[$cap]=$figures; done < <(
  python3 bench/share_stats.py "$share_stats_file" cap "$sets" "$((2 * delay))")

fastest=
for cap in "${caps[@]}"; do
  medians[$cap]=$(printf '%s\n' ${samples[$cap]} | median)
  if [ -z "$fastest" ] || awk -v a="${medians[$cap]}" -v b="$fastest" 'BEGIN { exit !(a < b) }'; then
    fastest=${medians[$cap]}
  fi
done
rows=
for cap in "${caps[@]}"; do
  label="$cap"
  [ "$cap" != 0 ] || label="as the program picks"
  read -r requests stats _ renames _ in_a_row most <<<"${counted[$cap]:-– – – – – – –}"
  rows+="${rows:+$'\n'}| $label | ${medians[$cap]} | $(ratio "${medians[$cap]}" "$fastest") | ${samples[$cap]% } | $requests | $stats | $renames | $in_a_row | $most |"
done

table=$(
  cat <<TABLE
| renames at once | median s | ÷ fastest | each run, s | requests per set | stats | renames | round trips in a row per set | most in flight |
|---|---|---|---|---|---|---|---|---|
${rows}

The pass users run (journaled), $name library ($sets sets, $share_renames renamed in every run),
untagged → tagged over sshfs at $delay ms each way ($((2 * delay)) ms round trips). Requests
and round trips as in the share table.

$(share_machine_line),
load average before the runs $load_before, after $(cut -d' ' -f1-3 /proc/loadavg).
Median of $runs runs, the caps taking turns, each on a fresh mount.
TABLE
)
echo "$table"
if [ "${BENCH_RECORD:-1}" != 0 ]; then record_table rename-cap "$table"; fi
