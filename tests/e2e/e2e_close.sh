# Closing the window while the program is busy: in the middle of one big set,
# and while a listing hangs on a file system that stopped answering. Sourced
# after e2e_lib.sh, e2e_x.sh and e2e_hang.sh, not run; the driver defines
# e2e_start_program, e2e_start_program_on and e2e_stop_program.

# Whether the program has the folder E2E_WALKED open: its walk is under way.
e2e_walking() {
  local fd
  for fd in /proc/"$E2E_PROGRAM_PID"/fd/*; do
    [ "$(readlink "$fd" 2>/dev/null)" = "$E2E_WALKED" ] && return 0
  done
  return 1
}

# Closing the window while one set of 200,000 files is read ends the
# program, shows no box and leaves that set its name: the walk keeps the
# window alive by time and stops when asked, in the middle of the set. The
# program is stepped until its walk has the set open, then closed; how long
# it took to end is logged, not judged (bench/ measures speed).
e2e_close_during_one_big_set() {
  local program=$1 elsewhere=$2 x_close=$3
  local big="$E2E_TMP/一个大库" name start names
  name=$(basename "$program")
  mkdir -p "$big/Huge"
  # Empty files, made in a few process starts.
  (cd "$big/Huge" && seq -f '%06.0f.jpg' 1 200000 | xargs touch)
  cp "$program" "$big/$name"
  e2e_log "closing the window while a set of $(ls -f "$big/Huge" | wc -l) entries is read"
  e2e_start_and_find_window "$big/$name" "$elsewhere" || e2e_die "the window did not show"
  : >"$E2E_BOX_LOG"
  E2E_WALKED="$big/Huge"
  if ! e2e_click_and_step_until "$E2E_WINDOW" e2e_walking; then
    e2e_fail "the walk of the big set never began ($E2E_STEPS steps)"
  fi
  e2e_log "frozen in the walk after $E2E_STEPS steps; closing"
  start=$(e2e_now_ms)
  "$x_close" "$E2E_WINDOW"
  kill -CONT "$E2E_PROGRAM_PID"
  if e2e_wait_exit "$E2E_PROGRAM_PID" 60; then
    e2e_log "the program ended $(($(e2e_now_ms) - start)) ms after the close during the walk"
  else
    e2e_fail "the program did not end within 60 s of the close during the walk"
    e2e_stop_program
  fi
  # A box shown on the way out is in the log even though its window went
  # with the process.
  [ -z "$(e2e_box_log)" ] || e2e_fail "a box was shown after the close mid-walk: $(e2e_box_log)"
  names=$(e2e_names "$big" "$name")
  [ "$names" = "Huge" ] || e2e_fail "the set being read was renamed: $names"
  rm -rf "$big"
}

# Whether the process has ended as far as it can: gone, or a zombie whose
# main thread has returned while another thread waits in the kernel for a
# file system that does not answer (a FUSE request the daemon has taken
# cannot be interrupted, not even by SIGKILL).
e2e_ended() {
  local state
  state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) || return 0
  [ -z "$state" ] || [ "$state" = Z ]
}

# Starts the program on FOLDER (e2e_start_program_on PROGRAM CWD FOLDER, from
# the driver), clicks, waits for the file WAIT_FOR (the listing has begun),
# and asks the window to close; prints how many milliseconds passed from the
# close until the window was gone and the process had ended (e2e_ended), or
# "never" after 30 s, a hang. Runs in a subshell: the process id is left in
# $E2E_TMP/latency.pid.
e2e_close_latency_on() {
  local program=$1 cwd=$2 folder=$3 x_close=$4 wait_for=$5 start window
  e2e_start_program_on "$program" "$cwd" "$folder"
  echo "$E2E_PROGRAM_PID" >"$E2E_TMP/latency.pid"
  window=$(e2e_wait_main_window "$E2E_CLASS" 90) || e2e_die "the window did not show"
  e2e_click_button "$window"
  for _ in $(seq 1200); do [ -e "$wait_for" ] && break; sleep 0.05; done
  if [ ! -e "$wait_for" ]; then
    e2e_log "$wait_for never came"
    echo never
    return 0
  fi
  start=$(e2e_now_ms)
  "$x_close" "$window"
  while [ $(($(e2e_now_ms) - start)) -lt 30000 ]; do
    if e2e_ended "$E2E_PROGRAM_PID" &&
      ! xdotool search --class "$E2E_CLASS" 2>/dev/null | grep -qx "$window"; then
      echo $(($(e2e_now_ms) - start))
      return 0
    fi
    sleep 0.02
  done
  echo never
}

# Closing the window while a reader is blocked in a listing that never ends
# (a share that dropped off; here a FUSE mirror, tests/e2e/hang_fs.py, whose
# folder "Hung" does not answer) ends the program, shows no box, and renames
# nothing after the close: the set being read and every set after it keep
# their names. How long the program took to end is logged, not judged
# (bench/ measures speed); one that never ends fails. Needs /dev/fuse and
# Debian's python3-fusepy; said and passed over without them.
e2e_close_during_a_hung_listing() {
  local program=$1 here=$2 x_close=$3 elsewhere=$4
  local source="$E2E_TMP/hung-source" mount="$E2E_TMP/hung-mount"
  local entered="$E2E_TMP/hung-entered" release="$E2E_TMP/hung-release"
  local busy box_before names expected set seen_stuck pid
  if ! e2e_can_hang; then
    e2e_log "SKIPPED the hung-listing close: no /dev/fuse or no python3-fusepy here"
    return 0
  fi
  for set in Early Stuck Late Later; do e2e_file "$source/$set/p.jpg" 5; done
  e2e_file "$source/Stuck/Hung/q.jpg" 5
  e2e_hang_mount "$here" "$source" "$mount" "$entered" "$release" || return 0
  e2e_log "closing the window while a listing hangs"
  # In a sanitizer build, LeakSanitizer stops every thread at exit to look for
  # leaks, and a thread the kernel holds in the hung listing never stops: the
  # check would hang the process, which the program itself does not.
  local keep_asan=${ASAN_OPTIONS-}
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  box_before=$(e2e_box_log)
  # The sets in the order the pass takes them, the mirror's listing order.
  names=$(ls -f "$source" | grep -v '^\.\.\?$' || true)
  busy=$(e2e_close_latency_on "$program" "$elsewhere" "$mount" "$x_close" "$entered")
  e2e_log "the program ended ${busy} ms after the close during a hung listing"
  [ "$busy" != never ] ||
    e2e_fail "the program did not end within 30 s of a close during a hung listing"
  [ "$(e2e_box_log)" = "$box_before" ] || e2e_fail "a box showed after the close"
  # Those before Stuck may carry their tag; Stuck and every one after it
  # keep their names.
  seen_stuck=no
  for set in $names; do
    case "$set" in Stuck) seen_stuck=yes ;; esac
    if [ "$seen_stuck" = yes ]; then
      [ -d "$source/$set" ] || e2e_fail "$set was renamed after the close"
    fi
  done
  expected=$(ls "$source")
  # Let the listing end: the reader left behind ends, and the process with
  # it, renaming nothing.
  touch "$release"
  pid=$(cat "$E2E_TMP/latency.pid")
  for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$pid" 2>/dev/null && e2e_fail "the program did not end once the listing did"
  [ "$(ls "$source")" = "$expected" ] || e2e_fail "a set was renamed once the listing ended"
  e2e_hang_unmount
  if [ -n "$keep_asan" ]; then export ASAN_OPTIONS=$keep_asan; else unset ASAN_OPTIONS; fi
}
