# The X session and the clicks that drive the real program: a private Xvfb,
# its windows found and waited for, the button clicked, boxes confirmed, the
# program stepped. Sourced after e2e_lib.sh, not run.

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
      if [ "$name" != "信息：" ] && [ "$name" != "Fenmarrow" ] && e2e_managed_window "$id"; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.2
  done
  return 1
}

# Prints the id of the box titled "信息：", the one that ends a pass or an
# undo, waiting up to TIMEOUT seconds.
e2e_wait_box() {
  e2e_wait_window_named '^信息：$' "${1:-120}"
}

# The same for a question or an error box, which carry the program's name
# (the main window has no title).
e2e_wait_named_box() {
  e2e_wait_window_named '^Fenmarrow$' "${1:-120}"
}

# Prints the id of the first visible window whose name matches the regular
# expression $1 once there is one, within $2 seconds.
e2e_wait_window_named() {
  local pattern=$1 timeout=$2 i id
  for i in $(seq 1 $((timeout * 5))); do
    id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n1)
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
    if [ -z "$(xdotool search --onlyvisible --name '^信息：$' 2>/dev/null)" ] &&
      [ -z "$(xdotool search --onlyvisible --name '^Fenmarrow$' 2>/dev/null)" ]; then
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
