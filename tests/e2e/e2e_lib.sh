# Shared by the end-to-end tests and demo.sh: a sample library of picture
# sets, an X session, and the clicks that drive the real program.
# Sourced, not run. Callers set E2E_TMP (a scratch folder of their own).

# The rename journal of the Linux program goes to the scratch folder, not to
# the user's home. (The Windows one lives in the Wine prefix.)
export XDG_STATE_HOME="$E2E_TMP/state"

e2e_log() { echo "[e2e] $*" >&2; }
e2e_die() {
  echo "[e2e] ERROR: $*" >&2
  exit 1
}
E2E_FAILURES=0
# Where the program logs each box it shows (see e2e_check_box).
E2E_BOX_LOG="$E2E_TMP/box.log"
e2e_fail() {
  echo "[e2e] FAIL: $*" >&2
  E2E_FAILURES=$((E2E_FAILURES + 1))
}

# A file of exactly SIZE bytes. Small files get random bytes, so that the
# checksums tell them apart; big ones stay sparse.
e2e_file() {
  local path=$1 size=$2
  mkdir -p "$(dirname "$path")"
  if [ "$size" -le 1048576 ]; then
    head -c "$size" /dev/urandom >"$path"
  else
    : >"$path"
    truncate -s "$size" "$path"
  fi
}

# The library every test starts from. Sizes are chosen so that the tags are
# known exactly (see e2e_expect_first).
e2e_make_library() {
  local lib=$1
  mkdir -p "$lib"
  # 4 pictures (any case), 2 videos here and 1 in 视频, whose picture and the
  # text file count for the size only: 6144 bytes.
  e2e_file "$lib/Summer/a.jpg" 1000
  e2e_file "$lib/Summer/b.JPG" 24
  e2e_file "$lib/Summer/c.jpeg" 1024
  e2e_file "$lib/Summer/d.png" 512
  e2e_file "$lib/Summer/e.mp4" 1024
  e2e_file "$lib/Summer/f.MOV" 512
  e2e_file "$lib/Summer/视频/g.mkv" 1024
  e2e_file "$lib/Summer/视频/h.jpg" 512
  e2e_file "$lib/Summer/notes.txt" 512
  # A Chinese name whose bracket group is replaced: 1.5 MB.
  e2e_file "$lib/专辑 [中字]/1.jpg" 1048576
  e2e_file "$lib/专辑 [中字]/2.webp" 524288
  # The tag of an earlier pass is refreshed, not repeated.
  e2e_file "$lib/Trip [12P-3V 1.5 GB]/x.gif" 1536
  # A set that is itself named 视频 is tagged like any other.
  e2e_file "$lib/视频/a.ts" 2048
  e2e_file "$lib/视频/b.wmv" 1024
  # Taken's new name belongs to another folder, which keeps it.
  e2e_file "$lib/Taken/a.jpg" 1024
  e2e_file "$lib/Taken [1P-1 KB]/a.jpg" 1024
  # Hidden folders are no sets and are left alone: a dot name (which Wine
  # also hides), marked hidden on Windows too, and a repository's .git.
  e2e_file "$lib/.hidden/p.bmp" 2048
  if declare -F e2e_mark_hidden >/dev/null; then e2e_mark_hidden "$lib/.hidden"; fi
  e2e_file "$lib/.git/objects/pack.png" 100
  if declare -F e2e_mark_hidden >/dev/null; then e2e_mark_hidden "$lib/.git"; fi
  mkdir -p "$lib/Empty"
  # 1.25 GB, sparse.
  e2e_file "$lib/Big/movie.MP4" 1342177280
  # Pictures below the first level count for the size only.
  e2e_file "$lib/Deep/y.tif" 50
  e2e_file "$lib/Deep/sub/sub2/x.jpg" 100
  # A name code page 936 cannot hold is tagged through its Unicode text.
  e2e_file "$lib/Smile 😀/p.jpg" 10
  e2e_file "$lib/readme.txt" 300
}

# Folder names expected after the first pass (and after a second one with
# nothing changed), one per line, besides the program file.
e2e_expect_first() {
  printf '%s\n' ".git" ".hidden" "Big [1V 1.25 GB]" "Deep [1P-150 B]" "Empty [0 B]" \
    "Smile 😀 [1P-10 B]" "Summer [4P-3V 6 KB]" "Taken" "Taken [1P-1 KB]" "Trip [1P-1.5 KB]" \
    "readme.txt" "专辑 [2P-1.5 MB]" "视频 [2V 3 KB]"
}

# Changes made before the third pass, and the names expected after it: new
# files refresh two tags, and Taken gets its name once the other folder left.
e2e_change_library() {
  local lib=$1
  e2e_file "$lib/Summer [4P-3V 6 KB]/new.jpg" 1024
  e2e_file "$lib/Empty [0 B]/clip.avi" 1
  rm -rf "$lib/Taken [1P-1 KB]"
}
e2e_expect_third() {
  printf '%s\n' ".git" ".hidden" "Big [1V 1.25 GB]" "Deep [1P-150 B]" "Empty [1V 1 B]" \
    "Smile 😀 [1P-10 B]" "Summer [5P-3V 7 KB]" "Taken [1P-1 KB]" "Trip [1P-1.5 KB]" \
    "readme.txt" "专辑 [2P-1.5 MB]" "视频 [2V 3 KB]"
}

# The names in a folder, sorted bytewise, without the program file.
e2e_names() {
  local lib=$1 program=$2
  (cd "$lib" && ls -1A) | grep -vxF "$program" | LC_ALL=C sort
}

e2e_check_names() {
  local lib=$1 program=$2 expected=$3 what=$4
  local actual
  actual=$(e2e_names "$lib" "$program")
  expected=$(printf '%s\n' "$expected" | LC_ALL=C sort)
  if [ "$actual" != "$expected" ]; then
    e2e_fail "$what: folder names differ (expected < > actual)"
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") >&2 || true
  else
    e2e_log "$what: all $(printf '%s\n' "$actual" | wc -l) names as expected"
  fi
}

# Every file's checksum, keyed by the inode of its top folder (which a rename
# keeps) and its path below that folder, so that renames don't show but any
# change of a byte, a lost file or a moved one does.
e2e_checksums() {
  local lib=$1
  (
    cd "$lib" || exit 1
    find . -mindepth 1 -type f -print0 | while IFS= read -r -d '' file; do
      local rel=${file#./} top rest key
      top=${rel%%/*}
      if [ "$top" = "$rel" ]; then
        key="file:$rel"
      else
        rest=${rel#*/}
        key="$(stat -c %i "$top")/$rest"
      fi
      printf '%s %s %s\n' "$(sha256sum <"$file" | cut -d' ' -f1)" "$(stat -c %s "$file")" "$key"
    done | LC_ALL=C sort
  )
}

e2e_check_checksums() {
  local before=$1 after=$2 what=$3
  if [ "$before" != "$after" ]; then
    e2e_fail "$what: file contents changed"
    diff <(printf '%s\n' "$before") <(printf '%s\n' "$after") >&2 || true
  else
    e2e_log "$what: every file's bytes unchanged ($(printf '%s\n' "$after" | wc -l) files)"
  fi
}

# --- The box's text -----------------------------------------------------------
# The program appends every box it shows to the file named by
# FENMARROW_BOX_LOG (the driver points it at E2E_BOX_LOG): "=== caption",
# the text, "=== end".

# The boxes logged so far, as they were written.
e2e_box_log() { cat "$E2E_BOX_LOG" 2>/dev/null || true; }

# A box's text made comparable: the list of folders left alone (the lines
# after "…保留了原来的名称：") in bytewise order, since the order of a folder
# listing is the file system's; every line is kept word for word.
e2e_box_normal() {
  awk 'listing { print | "LC_ALL=C sort"; next } { print } /保留了原来的名称：$/ { listing = 1 }'
}

# Checks that exactly one box was shown since the log was emptied, with the
# caption "信息：" and the text EXPECTED (failure lines in any order).
e2e_check_box() {
  local expected=$1 what=$2 log want
  log=$(e2e_box_log)
  want=$(printf '=== 信息：\n%s\n=== end' "$expected")
  if [ "$(printf '%s\n' "$log" | e2e_box_normal)" != "$(printf '%s\n' "$want" | e2e_box_normal)" ]; then
    e2e_fail "$what: the box's text differs (expected < > shown)"
    diff <(printf '%s\n' "$want") <(printf '%s\n' "$log") >&2 || true
  else
    e2e_log "$what: the box said, word for word: $(printf '%s' "$expected" | tr '\n' '|')"
  fi
}

# The texts the box must show after each pass over the sample library: the
# folders left alone and why. "Smile 😀" is tagged through its Unicode text,
# so only Taken is left, until the folder that held its name is gone; hidden
# folders are not mentioned.
e2e_expect_box_first() {
  printf '%s\n' "Done" "" "以下 1 个文件夹保留了原来的名称：" "Taken：已有同名的文件或文件夹"
}
e2e_expect_box_third() {
  printf '%s\n' "Done"
}

# --- X session -------------------------------------------------------------

E2E_XVFB_PID=
# Starts a private Xvfb and points DISPLAY at it. Without -noreset the
# server resets when its last client leaves, and a program started in that
# moment cannot connect (Qt then aborts): about one in twenty back-to-back
# connections failed so on a loaded machine.
e2e_start_xvfb() {
  local fdfile="$E2E_TMP/xvfb.display"
  Xvfb -displayfd 7 -screen 0 1280x800x24 -nolisten tcp -noreset 7>"$fdfile" 2>"$E2E_TMP/xvfb.log" &
  E2E_XVFB_PID=$!
  local i
  for i in $(seq 1 100); do
    if [ -s "$fdfile" ]; then
      export DISPLAY=":$(head -n1 "$fdfile")"
      e2e_log "Xvfb on $DISPLAY (pid $E2E_XVFB_PID)"
      return 0
    fi
    sleep 0.1
  done
  e2e_die "Xvfb did not start: $(cat "$E2E_TMP/xvfb.log")"
}

# Puts the pointer in the screen's corner. A window that opens under the
# pointer shows the button's tip a moment later, and a tip shown for where
# the pointer was left can cover the point the next click aims at: under
# Wine at 144 DPI the click went to the tip, and no pass ran.
e2e_park_pointer() { xdotool mousemove 0 0; }

# Starts COMMAND... in CWD with the pointer parked, its output in
# program.log; sets E2E_PROGRAM_PID.
e2e_launch() {
  local cwd=$1
  shift
  e2e_park_pointer
  (cd "$cwd" && exec "$@") >"$E2E_TMP/program.log" 2>&1 &
  E2E_PROGRAM_PID=$!
}

e2e_stop_xvfb() {
  if [ -n "$E2E_XVFB_PID" ]; then
    kill "$E2E_XVFB_PID" 2>/dev/null || true
    wait "$E2E_XVFB_PID" 2>/dev/null || true
    E2E_XVFB_PID=
  fi
}

# Whether the window ID is still there and is not an override-redirect one.
# Qt's popups and tips (the folder chooser's completer, a button's tip) are
# such windows of the program's own class, and one may outlive its dialog
# for a moment; the main window and the box never are.
e2e_managed_window() {
  xwininfo -id "$1" 2>/dev/null | grep -q 'Override Redirect State: no'
}

# Waits (up to TIMEOUT seconds) for a visible window of CLASS that is neither
# the box nor a popup, and prints its id.
e2e_wait_main_window() {
  local class=$1 timeout=${2:-60} i id name
  for i in $(seq 1 $((timeout * 5))); do
    for id in $(xdotool search --onlyvisible --class "$class" 2>/dev/null); do
      name=$(xdotool getwindowname "$id" 2>/dev/null || true)
      if [ "$name" != "信息：" ] && e2e_managed_window "$id"; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.2
  done
  return 1
}

# Prints the id of the box titled "信息：", waiting up to TIMEOUT seconds.
e2e_wait_box() {
  local timeout=${1:-120} i id
  for i in $(seq 1 $((timeout * 5))); do
    id=$(xdotool search --onlyvisible --name '^信息：$' 2>/dev/null | head -n1)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.2
  done
  return 1
}

e2e_box_gone() {
  local timeout=${1:-20} i
  for i in $(seq 1 $((timeout * 5))); do
    if [ -z "$(xdotool search --onlyvisible --name '^信息：$' 2>/dev/null)" ]; then
      return 0
    fi
    sleep 0.2
  done
  return 1
}

# Clicks the button 按钮1 (client 95,104, 183×30) in its middle.
e2e_click_button() {
  xdotool mousemove --window "$1" 186 119 click 1
}

# Dismisses the box the way a user does: focus it and press Return.
e2e_confirm_box() {
  local box=$1 try
  # The focus request reaches the X server before the key, which it then
  # sends to the box. Only a box still there after a wait is tried again.
  for try in 1 2 3 4 5; do
    xdotool windowfocus "$box" 2>/dev/null || true
    xdotool key Return
    if e2e_box_gone 4; then return 0; fi
  done
  return 1
}

# The ids of the visible windows of the display, one per line.
e2e_visible_windows() { xdotool search --onlyvisible --name '' 2>/dev/null | LC_ALL=C sort; }

# Waits up to TIMEOUT seconds for a visible window that is not among BEFORE
# (e2e_visible_windows, taken before the action that opens it: a menu), and
# prints its id.
e2e_wait_new_window() {
  local before=$1 timeout=${2:-20} i id
  for i in $(seq 1 $((timeout * 20))); do
    id=$(comm -13 <(printf '%s\n' "$before") <(e2e_visible_windows) | head -n1)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# Waits up to TIMEOUT seconds until WINDOW is drawn: its picture holds more
# than one colour and two grabs in a row are alike. For screenshots: a
# window is shown before it is painted.
e2e_wait_painted() {
  local window=$1 timeout=${2:-30} i last= now colours
  for i in $(seq 1 $((timeout * 5))); do
    now=$(import -window "$window" ppm:- 2>/dev/null | tee "$E2E_TMP/grab.ppm" | md5sum)
    colours=$(convert "$E2E_TMP/grab.ppm" -format '%k' info: 2>/dev/null || echo 0)
    if [ "${colours:-0}" -gt 1 ] && [ "$now" = "$last" ]; then return 0; fi
    last=$now
    sleep 0.2
  done
  return 1
}

# One pass through the real button: click, wait for the box, optionally
# save a screenshot of the screen with the box, confirm it.
e2e_run_pass() {
  local window=$1 shot=${2:-} box
  : >"$E2E_BOX_LOG"
  e2e_click_button "$window"
  box=$(e2e_wait_box 180) || {
    e2e_fail "no box \"信息：\" after the click"
    return 1
  }
  if [ -n "$shot" ]; then
    e2e_wait_painted "$box" || e2e_fail "the box was never drawn"
    import -window root "$shot" 2>/dev/null || true
  fi
  e2e_confirm_box "$box" || {
    e2e_fail "the box would not go away"
    return 1
  }
}

# Takes the last pass back through the window, as a user does: HOW is "keys"
# (Ctrl+Z) or "menu" (the driver's e2e_open_undo_menu WINDOW, which opens
# the platform's menu and picks the undo item); then confirms the undo's box.
e2e_undo() {
  local window=$1 how=$2 box
  # A click on a bare spot activates the window (Wine without a window
  # manager takes no keys before that). The program reads the click before
  # the keys that follow it: X keeps them in order.
  xdotool mousemove --window "$window" 20 150 click 1
  if [ "$how" = keys ]; then
    xdotool key ctrl+z
  else
    e2e_open_undo_menu "$window"
  fi
  box=$(e2e_wait_box 60) || {
    e2e_fail "no box \"信息：\" after the undo ($how)"
    return 1
  }
  e2e_confirm_box "$box" || {
    e2e_fail "the undo's box would not go away"
    return 1
  }
}

# Waits up to TIMEOUT seconds for process PID to end.
e2e_wait_exit() {
  local pid=$1 timeout=${2:-30} i
  for i in $(seq 1 $((timeout * 5))); do
    if ! kill -0 "$pid" 2>/dev/null; then return 0; fi
    sleep 0.2
  done
  return 1
}

# Builds the helper that asks a window to close as a window manager would.
e2e_build_x_close() {
  local source_dir=$1
  cc -O2 -o "$E2E_TMP/x_close" "$source_dir/x_close.c" -lX11 ||
    e2e_die "cannot build x_close (needs cc and libx11-dev)"
  echo "$E2E_TMP/x_close"
}

# Starts the program (e2e_start_program LIB_PROGRAM CWD) and sets E2E_WINDOW
# to its main window's id. Not to be run in a subshell: E2E_PROGRAM_PID must
# reach the caller. A first start on a loaded machine can hang before its
# window shows (Wine setting up its prefix): that start is logged, stopped
# with e2e_stop_program, and tried once more.
e2e_start_and_find_window() {
  local program=$1 cwd=$2 attempt
  for attempt in 1 2; do
    e2e_start_program "$program" "$cwd"
    if E2E_WINDOW=$(e2e_wait_main_window "$E2E_CLASS" 90); then
      return 0
    fi
    e2e_log "no window after 90 s (start $attempt); the program said:"
    tail -n 20 "$E2E_TMP/program.log" >&2 || true
    e2e_stop_program
  done
  return 1
}

# Milliseconds since the epoch.
e2e_now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Freezes the program, clicks the button (the click waits for it in the X
# queue) and lets it run in short steps until the command READY succeeds,
# which is asked while the program is frozen; the program is left frozen.
# A step lasts a fraction of a millisecond, and twice as long after every
# 500 steps that did not get there (a loaded machine may give the program
# no time in so short a step), up to 10 ms. Sets E2E_STEPS; fails when
# READY never held in 6000 steps.
e2e_click_and_step_until() {
  local window=$1 ready=$2 step pause=0.0002 idle
  kill -STOP "$E2E_PROGRAM_PID"
  e2e_click_button "$window"
  # A pipe nobody writes to: "read -t" on it waits without starting a
  # process.
  exec {idle}<> <(:)
  for step in $(seq 1 6000); do
    kill -CONT "$E2E_PROGRAM_PID"
    read -r -t "$pause" -u "$idle" _ || true
    kill -STOP "$E2E_PROGRAM_PID"
    E2E_STEPS=$step
    if "$ready"; then
      exec {idle}<&-
      return 0
    fi
    if [ $((step % 500)) -eq 0 ] && [ "$pause" != 0.0100 ]; then
      pause=$(awk -v p="$pause" 'BEGIN { p *= 2; if (p > 0.01) p = 0.01; printf "%.4f", p }')
    fi
  done
  exec {idle}<&-
  return 1
}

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
  local fs_pid busy box_before names expected set seen_stuck pid
  if [ ! -e /dev/fuse ] || ! /usr/bin/python3 -c 'import fusepy' 2>/dev/null; then
    e2e_log "SKIPPED the hung-listing close: no /dev/fuse or no python3-fusepy here"
    return 0
  fi
  for set in Early Stuck Late Later; do e2e_file "$source/$set/p.jpg" 5; done
  e2e_file "$source/Stuck/Hung/q.jpg" 5
  mkdir -p "$mount"
  /usr/bin/python3 "$here/hang_fs.py" "$source" "$mount" "$entered" "$release" \
    >"$E2E_TMP/hang_fs.log" 2>&1 &
  fs_pid=$!
  for _ in $(seq 100); do [ -e "$mount/Stuck" ] && break; sleep 0.05; done
  [ -e "$mount/Stuck" ] || { e2e_fail "the FUSE mirror did not mount"; kill "$fs_pid"; return 0; }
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
  fusermount -u "$mount" 2>/dev/null || fusermount3 -u "$mount" 2>/dev/null || true
  wait "$fs_pid" 2>/dev/null || true
  if [ -n "$keep_asan" ]; then export ASAN_OPTIONS=$keep_asan; else unset ASAN_OPTIONS; fi
}

# --- The whole scenario -----------------------------------------------------
# The driver defines e2e_start_program LIB_PROGRAM CWD (starts the program in
# the background with CWD as working directory and sets E2E_PROGRAM_PID) and
# e2e_stop_program (ends it, whatever state it is in), e2e_open_undo_menu
# WINDOW (opens the window's menu and picks "撤销上次重命名"), and
# sets E2E_CLASS (the window class to look for). Arguments: the program file,
# the folder for screenshots, a tag for their names, and this script's folder.
e2e_scenario() {
  local program=$1 shots=$2 tag=$3 here=$4
  local name lib elsewhere window before after mtime x_close
  name=$(basename "$program")
  lib="$E2E_TMP/图片库"
  elsewhere="$E2E_TMP/elsewhere"
  mkdir -p "$shots" "$elsewhere/Decoy"
  x_close=$(e2e_build_x_close "$here")

  e2e_make_library "$lib"
  cp "$program" "$lib/$name"
  before=$(e2e_checksums "$lib")
  local original
  original=$(e2e_names "$lib" "$name")

  # Started with another working directory, it must still tag its own folder.
  e2e_start_and_find_window "$lib/$name" "$elsewhere" || e2e_die "the window did not appear"
  window=$E2E_WINDOW
  e2e_log "window $window: $(xdotool getwindowgeometry "$window" | tr '\n' ' ')"
  # Centred on the 1280×800 screen; the driver knows how its platform draws.
  local geometry
  geometry=$(xdotool getwindowgeometry --shell "$window" | tr '\n' ' ')
  case "$geometry" in
    *"X=${E2E_EXPECT_X} Y=${E2E_EXPECT_Y} WIDTH=${E2E_EXPECT_W} HEIGHT=${E2E_EXPECT_H} "*) ;;
    *) e2e_fail "window place and size: $geometry" ;;
  esac
  e2e_wait_painted "$window" || e2e_fail "the window was never drawn"
  import -window "$window" "$shots/$tag-window.png" 2>/dev/null || e2e_fail "no screenshot"

  e2e_log "pass 1"
  e2e_run_pass "$window" "$shots/$tag-done.png"
  e2e_check_box "$(e2e_expect_box_first)" "pass 1"
  e2e_check_names "$lib" "$name" "$(e2e_expect_first)" "pass 1"
  e2e_check_checksums "$before" "$(e2e_checksums "$lib")" "pass 1"
  [ "$(ls -A "$elsewhere")" = "Decoy" ] || e2e_fail "the working directory was touched"
  e2e_wait_painted "$window" || e2e_fail "the window was not drawn again after the box"
  import -window "$window" "$shots/$tag-after.png" 2>/dev/null || true

  e2e_log "Ctrl+Z takes pass 1 back, byte for byte"
  e2e_undo "$window" keys
  e2e_check_names "$lib" "$name" "$original" "undo by Ctrl+Z"
  e2e_check_checksums "$before" "$(e2e_checksums "$lib")" "undo by Ctrl+Z"
  e2e_run_pass "$window"
  e2e_check_names "$lib" "$name" "$(e2e_expect_first)" "pass 1 again"
  e2e_log "the menu's undo item takes it back too"
  e2e_undo "$window" menu
  e2e_check_names "$lib" "$name" "$original" "undo from the menu"
  e2e_run_pass "$window"
  e2e_check_names "$lib" "$name" "$(e2e_expect_first)" "pass 1 once more"

  e2e_log "pass 2, nothing changed"
  mtime=$(stat -c %y "$lib")
  e2e_run_pass "$window"
  e2e_check_box "$(e2e_expect_box_first)" "pass 2"
  e2e_check_names "$lib" "$name" "$(e2e_expect_first)" "pass 2"
  [ "$(stat -c %y "$lib")" = "$mtime" ] || e2e_fail "pass 2 changed the base folder"
  e2e_check_checksums "$before" "$(e2e_checksums "$lib")" "pass 2"

  e2e_log "pass 3, after files were added"
  e2e_change_library "$lib"
  before=$(e2e_checksums "$lib")
  e2e_run_pass "$window"
  e2e_check_box "$(e2e_expect_box_third)" "pass 3"
  e2e_check_names "$lib" "$name" "$(e2e_expect_third)" "pass 3"
  e2e_check_checksums "$before" "$(e2e_checksums "$lib")" "pass 3"

  e2e_log "closing the idle window ends the program"
  "$x_close" "$window"
  e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "the program did not end after closing"

  e2e_log "closing the window during a pass"
  local i bulk=1000 tagged=0 untouched=0 odd=0 box tagged_at_close
  for i in $(seq -w 1 $bulk); do
    mkdir -p "$lib/Bulk $i"
    (cd "$lib/Bulk $i" && touch 01.jpg 02.jpg 03.jpg 04.jpg 05.jpg 06.jpg 07.jpg 08.jpg 09.jpg \
      10.jpg 11.jpg 12.jpg 13.jpg 14.jpg 15.jpg 16.jpg 17.jpg 18.jpg 19.jpg 20.jpg)
  done
  e2e_start_and_find_window "$lib/$name" "$elsewhere" || e2e_die "the window did not come back"
  window=$E2E_WINDOW
  : >"$E2E_BOX_LOG"
  # The close must come while the pass runs, however fast it is: the program
  # is stepped until the first folder has its tag; then the close is sent
  # and it goes on. Once the window's thread has the close it renames no
  # other folder; but it has it only when the toolkit has read it from the
  # X server, which Qt does on a thread of its own. Under load the renames
  # in hand (a batch of 32 whose intents are on the disk, a few microseconds
  # each) may go on for that moment: two batches are allowed. A pass that
  # ignored the close would tag all of them.
  e2e_bulk_tagged() {
    tagged_at_close=$(ls "$lib" | grep -c '^Bulk [0-9]* \[20P-0 B\]$' || true)
    [ "$tagged_at_close" -ge 1 ]
  }
  tagged_at_close=0
  e2e_click_and_step_until "$window" e2e_bulk_tagged || true
  e2e_log "frozen after $E2E_STEPS steps with $tagged_at_close of $bulk tagged; closing"
  "$x_close" "$window"
  kill -CONT "$E2E_PROGRAM_PID"
  if ! e2e_wait_exit "$E2E_PROGRAM_PID" 60; then
    e2e_fail "the program did not end when closed mid-pass"
    box=$(xdotool search --onlyvisible --name '^信息：$' 2>/dev/null | head -n1 || true)
    [ -z "$box" ] || e2e_fail "a box showed after the window was closed mid-pass"
  fi
  # A box shown on the way out is in the log even though its window went
  # with the process.
  [ -z "$(e2e_box_log)" ] || e2e_fail "a box was shown after the close mid-pass: $(e2e_box_log)"
  while IFS= read -r entry; do
    case "$entry" in
      "Bulk "[0-9][0-9][0-9][0-9]) untouched=$((untouched + 1)) ;;
      "Bulk "[0-9][0-9][0-9][0-9]" [20P-0 B]") tagged=$((tagged + 1)) ;;
      *) odd=$((odd + 1)); e2e_fail "half-made name: $entry" ;;
    esac
  done < <(ls "$lib" | grep '^Bulk ')
  e2e_log "closed mid-pass: $tagged tagged ($tagged_at_close when closed), $untouched untouched, $odd odd"
  [ "$tagged_at_close" -ge 1 ] || e2e_fail "the pass had not started when the window was closed"
  [ "$tagged_at_close" -lt "$bulk" ] || e2e_fail "the pass ended before the close could be sent"
  [ "$tagged" -le $((tagged_at_close + 64)) ] ||
    e2e_fail "the pass went on for more than the renames in hand after the close"
  [ "$untouched" -ge 1 ] || e2e_fail "the pass did not stop when the window closed"
  [ $((tagged + untouched)) -eq $bulk ] || e2e_fail "folders went missing"
  e2e_check_names "$lib" "$name" "$(e2e_expect_third; ls "$lib" | grep '^Bulk ')" "after the close"

  e2e_close_during_one_big_set "$program" "$elsewhere" "$x_close"

  if [ "$E2E_FAILURES" -ne 0 ]; then
    e2e_log "$E2E_FAILURES check(s) failed"
    return 1
  fi
  e2e_log "all checks passed"
}

# --- The command-line tests (cli_e2e.sh, journal_e2e.sh) ---------------------

# Prepares the command line's runs for HOW (linux|wine): under Wine a fresh
# prefix of the test's own; and sets `journal` to the file the program keeps
# its journal in there.
e2e_cli_setup() {
  local how=$1
  if [ "$how" = wine ]; then
    export WINEPREFIX="$E2E_TMP/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    e2e_log "making a fresh Wine prefix"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
    journal=$(find "$WINEPREFIX/drive_c/users" -maxdepth 3 -type d -path '*/AppData/Local' | head -n1)
    journal="$journal/Fenmarrow/journal.txt"
  else
    journal="$XDG_STATE_HOME/fenmarrow/journal.txt"
  fi
}

# What e2e_cli_setup made goes: the Wine server, and the scratch folder.
e2e_cli_cleanup() {
  local how=$1
  if [ "$how" = wine ]; then WINEPREFIX="$WINEPREFIX" wineserver -k 2>/dev/null || true; fi
  rm -rf "$E2E_TMP"
}

# Becomes PROGRAM run with the given arguments as its command line: through
# Wine, or natively with no display at all. It execs, so call it in a
# subshell, ( … ) or … &, whose process id is then the program's own.
e2e_cli_exec() {
  local how=$1 program=$2
  shift 2
  if [ "$how" = wine ]; then
    exec wine "$program" "$@"
  else
    exec env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$@"
  fi
}
