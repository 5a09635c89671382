#!/usr/bin/env bash
# bench/run share: the pass, GNU du and gdu on a slow share, built here on
# the loopback only. OpenSSH's sftp-server sits behind a small TCP proxy
# (bench/share_proxy.py) that holds each chunk D ms each way, so a round
# trip costs 2 × D; sshfs mounts it with `-o directport=PORT
# 127.0.0.1:LIBRARY MOUNT`. Every timed run gets a fresh mount, so that no
# cache carries over; the jobs take turns, one run each per round. Libraries:
# medium and deep (4 sets × 150 folders × 40 pictures); D = 1 and 5 ms.
# Then the Windows build of the pass under Wine on the same mount
# (BENCH_WINDOWS=0 skips it). Installs sshfs and the sftp server when
# missing (as root).
#
#   RUNS=5 SHARE_DELAYS="1 5" SHARE_LIBRARIES="medium deep" bench/run share
#
# Prints one table and, unless BENCH_RECORD=0, writes it into
# bench/results.md between the markers for "share".
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
runs=${RUNS:-5}
delays=${SHARE_DELAYS:-1 5}
libraries=${SHARE_LIBRARIES:-medium deep}
sftp_server=/usr/lib/openssh/sftp-server

missing=()
for package in sshfs openssh-sftp-server python3 gdu; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi
[ -e /dev/fuse ] || { echo "bench/run share: no /dev/fuse here" >&2; exit 1; }

build=build/bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DFENMARROW_BUILD_QT=OFF \
  -DFENMARROW_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target make_library fenmarrow_bench >/dev/null
for name in $libraries; do
  if [ ! -f "$build/lib-$name.index" ]; then
    rm -rf "$build/lib-$name"
    "$build/make_library" "$name" "$build/lib-$name"
  fi
done
windows=no
if [ "${BENCH_WINDOWS:-1}" != 0 ]; then
  wine_prepare
  windows=yes
fi

mount_point=$PWD/$build/share-mount
mkdir -p "$mount_point"
proxy_pid=
cleanup() {
  fusermount -u "$mount_point" 2>/dev/null || true
  if [ -n "$proxy_pid" ]; then kill "$proxy_pid" 2>/dev/null || true; fi
  if [ "$windows" = yes ]; then wineserver -k 2>/dev/null || true; fi
}
trap cleanup EXIT

start_proxy() {
  local delay=$1 port_file
  port_file=$(mktemp)
  python3 bench/share_proxy.py "$delay" "$port_file" "$sftp_server" 2>>"$build/share-proxy.log" &
  proxy_pid=$!
  for _ in $(seq 100); do
    if [ -s "$port_file" ]; then break; fi
    sleep 0.05
  done
  port=$(cat "$port_file")
  rm -f "$port_file"
  [ -n "$port" ] || { echo "bench/run share: the proxy did not start" >&2; exit 1; }
}
stop_proxy() {
  kill "$proxy_pid" 2>/dev/null || true
  wait "$proxy_pid" 2>/dev/null || true
  proxy_pid=
}
remount() {
  fusermount -u "$mount_point" 2>/dev/null || true
  sshfs -o directport="$port" "127.0.0.1:$PWD/$lib" "$mount_point"
}
run_job() {
  case $1 in
    pass) "$build/fenmarrow_bench" "$mount_point" ;;
    du) du -s --apparent-size -B1 "$mount_point" ;;
    gdu) gdu -n -s -p -a "$mount_point" ;;
    wine) wine "$winexe" "$(wine_path "$mount_point")" ;;
  esac
}
# One timed run on a fresh mount of the library with its original names.
time_once() {
  "$build/make_library" --restore "$lib"
  remount
  local start
  start=$(now)
  run_job "$1" >/dev/null
  seconds_since "$start"
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
jobs=(pass du gdu)
if [ "$windows" = yes ]; then jobs+=(wine); fi
rows=
for delay in $delays; do
  start_proxy "$delay"
  for name in $libraries; do
    lib=$build/lib-$name
    # Every folder of every set listed exactly once, through the share too.
    "$build/make_library" --restore "$lib"
    remount
    line=$("$build/fenmarrow_bench" "$mount_point" | grep '^listings ')
    echo "share D=$delay $name: $line" >&2
    case "$line" in *"most-per-folder 1 "*) ;; *) echo "a folder was listed more than once" >&2; exit 1 ;; esac
    declare -A samples=()
    for _ in $(seq "$runs"); do
      for job in "${jobs[@]}"; do samples[$job]+="$(time_once "$job") "; done
    done
    declare -A medians=()
    for job in "${jobs[@]}"; do medians[$job]=$(printf '%s\n' ${samples[$job]} | median); done
    wine_cell=–
    if [ "$windows" = yes ]; then wine_cell=${medians[wine]}; fi
    rows+="${rows:+$'\n'}| $delay ms ($((2 * delay)) ms round trip) | $name | ${medians[pass]} | ${medians[du]} | ${medians[gdu]} | $(ratio "${medians[pass]}" "${medians[du]}") | $(ratio "${medians[pass]}" "${medians[gdu]}") | $wine_cell |"
    unset samples medians
  done
  "$build/make_library" --restore "$lib"
  fusermount -u "$mount_point" 2>/dev/null || true
  stop_proxy
done

table=$(cat <<TABLE
| delay each way | library | (a) pass s | (b) du s | (c) gdu s | (a) ÷ (b) | (a) ÷ (c) | Windows pass under Wine s |
|---|---|---|---|---|---|---|---|
${rows}

Goals: at 10 ms round trips, pass ≤ 0.25 × du and ≤ 0.7 × gdu (medium and
deep); at 2 ms, pass ≤ 0.8 × gdu. None for the Windows build under Wine.
The pass renames as it goes (one round trip or two per set, one after
another); du and gdu only read.

Machine: $(nproc) cores, kernel $(uname -r), sshfs $(sshfs --version 2>&1 | awk '/SSHFS version/ { print $3 }'),
load average before the runs $load_before, after $(cut -d' ' -f1-3 /proc/loadavg).
Median of $runs runs, the jobs taking turns, each on a fresh mount.
TABLE
)
echo "$table"
if [ "${BENCH_RECORD:-1}" != 0 ]; then record_table share "$table"; fi
