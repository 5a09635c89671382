#!/usr/bin/env bash
# bench/run share: the job users run, on a slow share built here on the
# loopback only. OpenSSH's sftp-server sits behind a small TCP proxy
# (bench/share_proxy.py) that holds each chunk D ms each way, so a round
# trip costs 2 × D, as from an SMB client to a distant NAS; sshfs mounts it
# with `-o directport=PORT 127.0.0.1:LIBRARY MOUNT`.
#
# The jobs, taking turns one run each per round (A B C … A B C …), every
# run on a fresh mount:
#   tag   the pass users run (journaled, the journal on the local disk) on
#         the library with its original names: untagged → tagged, renames
#         included; the names are restored before each run, outside the
#         timing, and every run must rename every set or the script fails;
#   read  the same pass on the library tagged already: reading only, it
#         must rename nothing;
#   du, gdu  the peers, which read the library (untagged) and rename nothing;
#   wine  the Windows build of `tag` under Wine, through Z: (no goal);
#   floor (g) the renames' floor: a bare rename(2) of every set to the name
#         the pass gives it, one after another, and nothing else
#         (bench/rename_floor.py), from the same state as `tag`; the goals
#         of `tag` are judged against it, in the same run;
#   bare  (only when named in SHARE_JOBS) `tag` without its journal.
# The proxy counts each run's requests; the table gives them per set, and
# the round trips made one after another, so that a missed goal comes with
# the measurement that says why. Libraries: medium and deep (4 sets × 150
# folders × 40 pictures); D = 5 ms.
#
#   RUNS=5 SHARE_DELAYS=5 SHARE_LIBRARIES="medium deep" \
#     SHARE_JOBS="tag read du gdu floor wine" bench/run share
#
# BENCH_WINDOWS=0 leaves the Windows build out. Prints one table and,
# unless BENCH_RECORD=0, writes it into bench/results.md between the markers
# for "share". Installs sshfs, the sftp server and gdu when missing (as
# root).
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
source bench/lib.sh
source bench/share_lib.sh
runs=${RUNS:-5}
delays=${SHARE_DELAYS:-5}
read -r -a libraries <<<"${SHARE_LIBRARIES:-medium deep}"
read -r -a jobs <<<"${SHARE_JOBS:-tag read du gdu floor wine}"
if [ "${BENCH_WINDOWS:-1}" = 0 ]; then
  for i in "${!jobs[@]}"; do [ "${jobs[$i]}" != wine ] || unset 'jobs[i]'; done
  jobs=("${jobs[@]}")
fi
windows=no  # the Windows build is made and Wine started only for its job
if [[ " ${jobs[*]} " == *" wine "* ]]; then windows=yes; fi
for job in "${jobs[@]}"; do
  case $job in tag | read | bare | du | gdu | floor | wine) ;; *)
    echo "bench/run share: no job \"$job\" (tag read bare du gdu floor wine)" >&2
    exit 2
    ;;
  esac
done

share_tools
share_prepare "$windows" "${libraries[@]}"
build=$share_build

job_label() {
  case $1 in
    tag) echo "(a2) the pass users run, untagged → tagged" ;;
    read) echo "(a3) the pass users run, tagged already (reading only)" ;;
    bare) echo "(a) (a2) without its journal" ;;
    du) echo "(b) du -s --apparent-size (reading only)" ;;
    gdu) echo "(c) gdu -n -s -p -a (reading only)" ;;
    wine) echo "(e) Windows pass under Wine, untagged → tagged" ;;
    floor) echo "(g) the renames' floor: a bare rename(2) of every set, one after another" ;;
  esac
}
job_state() { if [ "$1" = read ]; then echo tagged; else echo untagged; fi; }
run_job() {
  case $1 in
    tag | read) "$build/fenmarrow_bench" "$share_mount" 0 0 "$share_journal" ;;
    bare) "$build/fenmarrow_bench" "$share_mount" ;;
    du) du -s --apparent-size -B1 "$share_mount" ;;
    gdu) gdu -n -s -p -a "$share_mount" ;;
    wine) wine "$winexe" "$(wine_path "$share_mount")" 0 0 "$(wine_path "$share_wine_journal")" ;;
    floor) python3 bench/rename_floor.py run "$share_mount" "$floor_pairs" ;;
  esac
}
# The renames a run of JOB must make: every set's untagged, none tagged.
check_job() {
  local job=$1 what=$2
  case $job in
    tag | bare | wine | floor) share_check_pass "$what" "$share_renames" "$share_output" ;;
    read) share_check_pass "$what" 0 "$share_output" ;;
  esac
}
# The goal of JOB on LIBRARY at D ms each way: "gdu F" (at most F × gdu's
# time) or "floor F A" (at most F × the renames' floor's time, and at most
# A round trips in a row per set over the floor's).
goal_of() {
  case $1/$2/$3 in
    5/medium/tag) echo floor 1.15 0.3 ;;
    5/medium/read) echo gdu 0.6 ;;
    5/deep/tag) echo gdu 0.6 ;;
  esac
}
verdict() {  # value most → "met" or "**missed**"
  awk -v r="$1" -v g="$2" 'BEGIN { print (r + 0 <= g + 0) ? "met" : "**missed**" }'
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
rows=
why=
for delay in $delays; do
  for name in "${libraries[@]}"; do
    lib=$build/lib-$name
    share_start "$delay" "$build/share-stats-$delay-$name.txt"
    sets=$(find "$lib" -mindepth 1 -maxdepth 1 -type d | wc -l)
    share_check_listings "$lib" "$delay/$name/check"
    floor_pairs=$build/floor-pairs-$name.txt
    if [[ " ${jobs[*]} " == *" floor "* ]]; then
      share_set_state "$lib" tagged
      python3 bench/rename_floor.py pairs "$lib" "$floor_pairs" >/dev/null
    fi
    declare -A samples=() medians=()
    for round in $(seq "$runs"); do
      for job in "${jobs[@]}"; do
        share_time "$lib" "$(job_state "$job")" "$delay/$name/$job/$round" run_job "$job"
        check_job "$job" "share D=$delay $name $job, round $round"
        samples[$job]+="$share_seconds "
      done
    done
    for job in "${jobs[@]}"; do medians[$job]=$(printf '%s\n' ${samples[$job]} | median); done
    share_stop
    share_set_state "$lib" untagged  # left as it was made
    declare -A counted=()
    while read -r job figures; do counted[$job]=$figures; done < <(
      python3 bench/share_stats.py "$share_stats_file" "$delay/$name" "$sets" "$((2 * delay))")
    for job in "${jobs[@]}"; do
      seconds=${medians[$job]}
      by_du=–
      by_gdu=–
      [ -z "${medians[du]:-}" ] || by_du=$(ratio "$seconds" "${medians[du]}")
      [ -z "${medians[gdu]:-}" ] || by_gdu=$(ratio "$seconds" "${medians[gdu]}")
      by_floor=–
      [ -z "${medians[floor]:-}" ] || by_floor=$(ratio "$seconds" "${medians[floor]}")
      read -r requests stats listings renames other in_a_row most <<<"${counted[$job]:-– – – – – – –}"
      read -r floor_requests _ _ _ _ floor_in_a_row _ <<<"${counted[floor]:-– – – – – – –}"
      read -r gdu_requests _ _ _ _ gdu_in_a_row _ <<<"${counted[gdu]:-– – – – – – –}"
      read -r peer factor extra <<<"$(goal_of "$delay" "$name" "$job")"
      goal_cell=–
      missed=
      case ${peer:-} in
        gdu)
          if [ "$by_gdu" != – ]; then
            goal_cell="≤ $factor × gdu: $(verdict "$by_gdu" "$factor")"
            missed="$by_gdu × gdu (goal ≤ $factor)"
          fi
          ;;
        floor)
          if [ "$by_floor" != – ] && [ "$floor_in_a_row" != – ]; then
            most_in_a_row=$(awk -v f="$floor_in_a_row" -v a="$extra" 'BEGIN { printf "%.1f", f + a }')
            goal_cell="≤ $factor × (g): $(verdict "$by_floor" "$factor"); in a row ≤ (g) + $extra = $most_in_a_row: $(verdict "$in_a_row" "$most_in_a_row")"
            missed="$by_floor × the renames' floor (goal ≤ $factor), $in_a_row round trips in a row per set (goal ≤ $most_in_a_row)"
          fi
          ;;
      esac
      rows+="${rows:+$'\n'}| $delay ms | $name | $(job_label "$job") | $seconds | $by_du | $by_gdu | $by_floor | $goal_cell | $requests | $stats | $listings | $renames | $other | $in_a_row | $most |"
      if [[ $goal_cell == *missed* ]]; then
        why+="${why:+$'\n'}- $delay ms, $name, $(job_label "$job"): $missed. Per set it asked the share $requests requests ($stats stats, $listings listings, $renames renames, $other other), $in_a_row round trips of them one after another (gdu: $gdu_requests requests, $gdu_in_a_row in a row; the renames' floor: $floor_requests requests, $floor_in_a_row in a row); at most $most in flight."
      fi
    done
    unset samples medians counted
  done
done

if [ -n "$why" ]; then why=$'Goals missed, and what the proxy counted for them:\n'"$why"$'\n\n'; fi
table=$(
  cat <<TABLE
| delay each way | library | job | median s | ÷ du | ÷ gdu | ÷ (g) | goal | requests per set | stats | listings | renames | other | round trips in a row per set | most in flight |
|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|
${rows}

${why}Requests: what the proxy saw sshfs ask sftp-server during the run, per set
of the library, medians of the runs; "in a row": the time at least one
request waited for its answer, in round trips of 2 × D, that is the round
trips made one after another. Goals only at 5 ms each way; none for the
Windows build under Wine. (g) renames every set the pass renames, by a bare
rename(2) each, one after another: what the renames alone cost through a
Linux mount.

$(share_machine_line),
load average before the runs $load_before, after $(cut -d' ' -f1-3 /proc/loadavg).
Median of $runs runs, the jobs taking turns, each on a fresh mount.
TABLE
)
echo "$table"
if [ "${BENCH_RECORD:-1}" != 0 ]; then record_table share "$table"; fi
