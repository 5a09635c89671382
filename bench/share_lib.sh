# shellcheck shell=bash
# What bench/share_run.sh and bench/rename_cap.sh share: the tools, the
# libraries, the slow share on the loopback (bench/share_proxy.py in front of
# OpenSSH's sftp-server, mounted with sshfs) and the checked, timed runs of
# the pass on it. Sourced after bench/lib.sh, from the top of the
# repository.
#
# Every timed run gets a fresh mount of the library in the state its job
# needs (its original names, or every set tagged already), so that no cache
# carries over; the proxy counts each mount's requests under the label the
# run gave it (share_stats.py reads them back).

share_build=build/bench
share_mount=$PWD/$share_build/share-mount
# The journal lives where the user's state folder does: on the local disk.
share_journal=$PWD/$share_build/bench-state/share-journal.txt
share_wine_journal=$PWD/$share_build/bench-state/share-journal-wine.txt
share_sftp_server=/usr/lib/openssh/sftp-server
share_proxy_pid=
share_wine=no
share_stats_file=

# Installs sshfs, the sftp server, python3 and gdu when missing (as root).
share_tools() {
  local missing=() package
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
  [ -e /dev/fuse ] || { echo "$0: no /dev/fuse here" >&2; exit 1; }
}

# Builds the Linux pass and the library maker, makes each library named
# that is not there yet, and, with windows=yes, the Windows pass under Wine.
share_prepare() {
  local windows=$1 name
  shift
  cmake -S . -B "$share_build" -DCMAKE_BUILD_TYPE=Release -DFENMARROW_BUILD_QT=OFF \
    -DFENMARROW_BUILD_TESTS=OFF >/dev/null
  cmake --build "$share_build" -j "$(nproc)" --target make_library fenmarrow_bench >/dev/null
  for name in "$@"; do
    if [ ! -f "$share_build/lib-$name.index" ]; then
      rm -rf "$share_build/lib-$name"
      "$share_build/make_library" "$name" "$share_build/lib-$name"
    fi
  done
  mkdir -p "$share_mount" "$(dirname "$share_journal")"
  if [ "$windows" = yes ]; then
    wine_prepare
    share_wine=yes
  fi
  trap share_cleanup EXIT
}

share_cleanup() {
  fusermount -u -z "$share_mount" 2>/dev/null || true
  if [ -n "$share_proxy_pid" ]; then kill "$share_proxy_pid" 2>/dev/null || true; fi
  if [ "$share_wine" = yes ]; then wineserver -k 2>/dev/null || true; fi
}

# Starts the proxy with D ms each way; its counts go to STATS_FILE (emptied).
share_start() {
  local delay=$1 port_file
  share_stats_file=$2
  : >"$share_stats_file"
  : >"$share_stats_file.mounts"
  port_file=$(mktemp)
  python3 bench/share_proxy.py "$delay" "$port_file" "$share_sftp_server" "$share_stats_file" \
    2>>"$share_build/share-proxy.log" &
  share_proxy_pid=$!
  for _ in $(seq 100); do
    if [ -s "$port_file" ]; then break; fi
    sleep 0.05
  done
  share_port=$(cat "$port_file")
  rm -f "$port_file"
  [ -n "$share_port" ] || { echo "$0: the proxy did not start" >&2; exit 1; }
}

# Whether something is mounted on the share's mount point, even a mount
# whose server has gone (which `mountpoint` does not count).
share_mounted() {
  awk -v at="$share_mount" '$2 == at { found = 1 } END { exit !found }' /proc/self/mounts
}

# Unmounts the share's mount point, trying again while it is busy for a
# moment. A mount left in place would have the next mount stacked on it and
# its connection left open, uncounted: the script stops instead.
share_unmount() {
  for _ in $(seq 50); do
    share_mounted || return 0
    fusermount -u "$share_mount" 2>>"$share_build/share-unmount.log" || sleep 0.1
  done
  share_mounted || return 0
  echo "$0: $share_mount could not be unmounted: $(tail -n 1 "$share_build/share-unmount.log")" >&2
  exit 1
}

# Unmounts, waits until the proxy has counted every mount it served (each
# connection's line comes once its client hung up), and stops the proxy.
share_stop() {
  share_unmount
  local want counted
  want=$(wc -l <"$share_stats_file.mounts")
  for _ in $(seq 600); do
    counted=$(wc -l <"$share_stats_file")
    if [ "$counted" -ge "$want" ]; then break; fi
    sleep 0.05
  done
  if [ "$counted" -lt "$want" ]; then
    echo "$0: the proxy counted $counted of $want mounts" >&2
    exit 1
  fi
  kill "$share_proxy_pid" 2>/dev/null || true
  wait "$share_proxy_pid" 2>/dev/null || true
  share_proxy_pid=
}

# A fresh mount of LIBRARY whose requests the proxy counts under LABEL.
share_mount_fresh() {
  local library=$1 label=$2
  share_unmount
  printf '%s\n' "$label" >"$share_stats_file.label"
  sshfs -o directport="$share_port" "127.0.0.1:$PWD/$library" "$share_mount"
  printf '%s\n' "$label" >>"$share_stats_file.mounts"
}

# Puts LIBRARY in STATE: "untagged" (its original names) or "tagged" (every
# set tagged by the pass on the local disk, so that a pass over the share
# has nothing to rename).
share_set_state() {
  local library=$1 state=$2 out
  "$share_build/make_library" --restore "$library"
  if [ "$state" = tagged ]; then
    out=$("$share_build/fenmarrow_bench" "$library")
    case "$out" in
      *" failed 0"*) ;;
      *) echo "$0: tagging $library beforehand failed: $out" >&2; exit 1 ;;
    esac
  fi
}

# Checks a pass's output: "renames N" wants exactly N renames and no
# failure, "renames 0" a pass that only read. Exits on a mismatch: a run
# that did not do its job must not be timed as if it had.
share_check_pass() {
  local what=$1 want=$2 output=$3 line
  line=$(tr -d '\r' <"$output" | grep '^visited ' || true)
  case "$line" in
    *" renamed $want failed 0") ;;
    *)
      echo "$0: $what: wanted $want renames and no failure, got: ${line:-no report}" >&2
      sed 's/^/  /' "$output" "$output.err" >&2 || true
      exit 1
      ;;
  esac
}

# One timed run: LIBRARY put in STATE, mounted afresh under LABEL, then the
# command; sets share_seconds and leaves the command's output in
# share_output (its errors beside it, in $share_output.err).
share_output=$share_build/share-run.out
share_time() {
  local library=$1 state=$2 label=$3 start
  shift 3
  share_set_state "$library" "$state"
  share_mount_fresh "$library" "$label"
  start=$(now)
  "$@" >"$share_output" 2>"$share_output.err" || true
  share_seconds=$(seconds_since "$start")
}

# The listing check and the renames to expect: every folder of every set
# listed exactly once through the share, and the count of sets an untagged
# pass renames. Sets share_renames.
share_check_listings() {
  local library=$1 label=$2 line
  share_set_state "$library" untagged
  share_mount_fresh "$library" "$label"
  "$share_build/fenmarrow_bench" "$share_mount" >"$share_output" 2>"$share_output.err" || true
  line=$(grep '^listings ' "$share_output" || true)
  echo "$label: $line" >&2
  case "$line" in
    *"most-per-folder 1 "*) ;;
    *) echo "$0: $label: a folder was not listed exactly once" >&2; exit 1 ;;
  esac
  share_renames=$(sed -n 's/^visited [0-9]* renamed \([0-9]*\) failed 0$/\1/p' "$share_output")
  if [ -z "$share_renames" ] || [ "$share_renames" -eq 0 ]; then
    echo "$0: $label: the untagged library gave nothing to rename" >&2
    exit 1
  fi
}

share_machine_line() {
  printf 'Machine: %s cores, kernel %s, sshfs %s' "$(nproc)" "$(uname -r)" \
    "$(sshfs --version 2>&1 | awk '/SSHFS version/ { print $3 }')"
}
