# A file system that stops answering, and a window that must not stop with
# it: the FUSE mirror tests/e2e/hang_fs.py mounted and released, and the
# checks that the window still answers after a folder whose listing hangs
# was dropped onto it, and after a box while its library's listing hangs.
# Sourced after e2e_lib.sh and e2e_x.sh, not run. The driver defines
# e2e_start_program_on, e2e_open_menu WINDOW (the input that opens the
# window's menu: a right click, Alt+Space) and sets E2E_CLASS.

E2E_HANG_PID=
E2E_HANG_MOUNT=
E2E_HANG_RELEASE=

# Whether the mirror can run here: /dev/fuse and Debian's python3-fusepy.
e2e_can_hang() { [ -e /dev/fuse ] && /usr/bin/python3 -c 'import fusepy' 2>/dev/null; }

# Mounts SOURCE at MOUNT through hang_fs.py (HERE is this script's folder);
# the rest of the arguments go to it: ENTERED RELEASE [TRIGGER FOLDER].
# Returns once the mirror shows SOURCE's first entry; 1 when it never does.
e2e_hang_mount() {
  local here=$1 source=$2 mount=$3 entered=$4 release=$5
  shift 5
  local first
  first=$(ls "$source" | head -n1)
  mkdir -p "$mount"
  /usr/bin/python3 "$here/hang_fs.py" "$source" "$mount" "$entered" "$release" "$@" \
    >>"$E2E_TMP/hang_fs.log" 2>&1 &
  E2E_HANG_PID=$! E2E_HANG_MOUNT=$mount E2E_HANG_RELEASE=$release
  for _ in $(seq 200); do
    [ -e "$mount/$first" ] && return 0
    kill -0 "$E2E_HANG_PID" 2>/dev/null || break
    sleep 0.05
  done
  e2e_fail "the FUSE mirror did not mount: $(cat "$E2E_TMP/hang_fs.log")"
  e2e_hang_unmount
  return 1
}

# Lets every hung listing end, unmounts the mirror and waits for it to go.
# Safe to call more than once.
e2e_hang_unmount() {
  [ -n "$E2E_HANG_PID" ] || return 0
  touch "$E2E_HANG_RELEASE"
  fusermount -u "$E2E_HANG_MOUNT" 2>/dev/null || fusermount3 -u "$E2E_HANG_MOUNT" 2>/dev/null ||
    fusermount -uz "$E2E_HANG_MOUNT" 2>/dev/null || true
  kill "$E2E_HANG_PID" 2>/dev/null || true
  wait "$E2E_HANG_PID" 2>/dev/null || true
  E2E_HANG_PID=
}

# Waits up to TIMEOUT seconds until the window ID is no longer visible.
e2e_window_gone() {
  local id=$1 timeout=${2:-10}
  for _ in $(seq $((timeout * 20))); do
    xdotool search --onlyvisible --name '' 2>/dev/null | grep -qx "$id" || return 0
    sleep 0.05
  done
  return 1
}

# Whether WINDOW still answers: its menu is opened (e2e_open_menu) and must
# show within 10 s, a bound no loaded machine comes near for a window that
# answers; how long it took is logged. The menu is closed again with Esc.
e2e_check_answers() {
  local window=$1 what=$2 before start menu
  before=$(e2e_visible_windows)
  start=$(e2e_now_ms)
  e2e_open_menu "$window"
  if ! menu=$(e2e_wait_new_window "$before" 10); then
    e2e_fail "$what: the window did not answer within 10 s"
    return 0
  fi
  e2e_log "$what: the window's menu showed $(($(e2e_now_ms) - start)) ms after it was asked for"
  xdotool key Escape
  e2e_window_gone "$menu" 5 || xdotool key Escape
  e2e_window_gone "$menu" 5 || e2e_fail "$what: the menu would not close"
}

# Ends the program whose window is WINDOW: every hung listing let go first,
# so that no thread of it waits in the kernel.
e2e_hang_end_program() {
  local window=$1 x_close=$2
  touch "$E2E_HANG_RELEASE"
  "$x_close" "$window" 2>/dev/null || true
  e2e_wait_exit "$E2E_PROGRAM_PID" 30 || {
    e2e_fail "the program did not end after its window was closed"
    e2e_stop_program
  }
  e2e_hang_unmount
}

# A folder whose own listing hangs is dropped onto the window: it becomes
# the library, its sets are counted for the button's tip, and the window
# must still answer while that count waits.
e2e_answers_after_a_hung_drop() {
  local program=$1 here=$2 x_drop=$3 x_close=$4
  local dir="$E2E_TMP/answer-drop" window geometry x y w h
  e2e_file "$dir/source/Hung/Set/a.jpg" 5
  e2e_file "$dir/start/One/a.jpg" 5
  e2e_hang_mount "$here" "$dir/source" "$dir/mount" "$dir/entered" "$dir/release" || return 0
  e2e_log "dropping a folder whose listing hangs onto the window"
  e2e_start_program_on "$program" "$dir" "$dir/start"
  window=$(e2e_wait_main_window "$E2E_CLASS" 90) || {
    e2e_fail "the window did not show for the hung drop"
    e2e_hang_unmount
    return 0
  }
  # The window takes drops once it says so (XdndAware).
  for _ in $(seq 600); do
    xprop -id "$window" XdndAware 2>/dev/null | grep -q ATOM && break
    sleep 0.05
  done
  # The middle of the window, in screen coordinates.
  geometry=$(xdotool getwindowgeometry --shell "$window")
  x=$(sed -n 's/^X=//p' <<<"$geometry") w=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
  y=$(sed -n 's/^Y=//p' <<<"$geometry") h=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
  x=$((x + w / 2)) y=$((y + h / 2))
  "$x_drop" "$window" "$x" "$y" "$dir/mount/Hung" ||
    e2e_fail "the window did not take the hung drop"
  # The count of the dropped folder's sets has begun: its listing hangs now.
  for _ in $(seq 600); do [ -e "$dir/entered" ] && break; sleep 0.05; done
  [ -e "$dir/entered" ] || e2e_fail "the dropped folder was never listed"
  e2e_check_answers "$window" "after the drop of a folder whose listing hangs"
  [ "$(ls "$dir/source/Hung")" = Set ] || e2e_fail "the dropped folder's set was renamed"
  e2e_hang_end_program "$window" "$x_close"
}

# A pass runs to its box; before the box is dismissed, the library's own
# listing starts to hang. Once the box is gone the window must answer: what
# it shows after a pass comes from the pass, not from a new listing.
e2e_answers_after_a_box_over_a_hung_library() {
  local program=$1 here=$2 x_close=$3
  local dir="$E2E_TMP/answer-box" window box
  e2e_file "$dir/source/lib/A/a.jpg" 5
  e2e_file "$dir/source/lib/B/b.png" 7
  e2e_hang_mount "$here" "$dir/source" "$dir/mount" "$dir/entered" "$dir/release" \
    "$dir/trigger" /lib || return 0
  e2e_log "a box, then the library's listing hangs"
  e2e_start_program_on "$program" "$dir" "$dir/mount/lib"
  window=$(e2e_wait_main_window "$E2E_CLASS" 90) || {
    e2e_fail "the window did not show over the mirror"
    e2e_hang_unmount
    return 0
  }
  : >"$E2E_BOX_LOG"
  e2e_click_button "$window"
  if box=$(e2e_wait_box 120); then
    touch "$dir/trigger"
    e2e_confirm_box "$box" || e2e_fail "the box would not go away"
    e2e_check_answers "$window" "after the box, with the library's listing hung"
  else
    e2e_fail "no box after the pass over the mirror"
  fi
  e2e_check_box "Done" "the pass over the mirror"
  [ "$(ls "$dir/source/lib" | tr '\n' '|')" = "A [1P-5 B]|B [1P-7 B]|" ] ||
    e2e_fail "the pass over the mirror: $(ls "$dir/source/lib" | tr '\n' '|')"
  if [ -e "$dir/entered" ]; then e2e_log "the library was listed again after the box"; fi
  e2e_hang_end_program "$window" "$x_close"
}
