#!/usr/bin/env bash
# End-to-end test of the Linux (Qt) program: a private Xvfb, the real window
# and the real button, clicked with xdotool.
# Usage: qt_e2e.sh FENMARROW SCREENSHOT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "$1")
shots=$(realpath -m "$2")

E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/fenmarrow-qt-e2e.XXXXXX")
# shellcheck source=e2e_lib.sh
. "$here/e2e_lib.sh"
# shellcheck source=e2e_x.sh
. "$here/e2e_x.sh"
# shellcheck source=e2e_hang.sh
. "$here/e2e_hang.sh"
# shellcheck source=e2e_close.sh
. "$here/e2e_close.sh"
# shellcheck source=e2e_scenario.sh
. "$here/e2e_scenario.sh"

export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
export QT_QPA_PLATFORM=xcb
export FENMARROW_BOX_LOG="$E2E_BOX_LOG"
E2E_CLASS=fenmarrow
# No window manager, so no frame: the window itself, centred on 1280×800.
E2E_EXPECT_X=450 E2E_EXPECT_Y=302 E2E_EXPECT_W=380 E2E_EXPECT_H=195

cleanup() {
  if [ -n "${E2E_PROGRAM_PID:-}" ]; then kill "$E2E_PROGRAM_PID" 2>/dev/null || true; fi
  e2e_stop_xvfb
  # A mirror still mounted (a test that died midway) is let go before the
  # scratch folder that holds it is removed.
  if declare -F e2e_hang_unmount >/dev/null; then e2e_hang_unmount; fi
  rm -rf "$E2E_TMP"
}
trap cleanup EXIT

e2e_start_program() {
  local file=$1 cwd=$2
  e2e_launch "$cwd" "$file"
}

e2e_start_program_on() {
  local program=$1 cwd=$2 folder=$3
  e2e_launch "$cwd" "$program" "$folder"
}

e2e_stop_program() {
  kill "$E2E_PROGRAM_PID" 2>/dev/null || true
  wait "$E2E_PROGRAM_PID" 2>/dev/null || true
}

# The window's context menu, by a right click on a bare spot.
e2e_open_menu() { xdotool mousemove --window "$1" 40 40 click 3; }

# The window's context menu: right-click, wait for the menu to show, then
# its first (only) item.
e2e_open_undo_menu() {
  local before
  before=$(e2e_visible_windows)
  e2e_open_menu "$1"
  e2e_wait_new_window "$before" >/dev/null || e2e_fail "the context menu did not show"
  xdotool key Down Return
}

e2e_start_xvfb
e2e_scenario "$program" "$shots" linux "$here"

mkdir -p "$E2E_TMP/hung-elsewhere"
e2e_close_during_a_hung_listing "$program" "$here" "$(e2e_build_x_close "$here")" \
  "$E2E_TMP/hung-elsewhere"

# A folder dropped onto the window (a real XDND drop, as from a file manager)
# becomes the library of the next click; the folder the window was started on
# is left as it is.
e2e_log "dropping a folder onto the window"
cc -O2 -o "$E2E_TMP/x_drop" "$here/x_drop.c" -lX11 || e2e_die "cannot build x_drop"
started="$E2E_TMP/拖放/起始"
dropped="$E2E_TMP/拖放/放下 [库]"
e2e_file "$started/One/a.jpg" 10
e2e_file "$dropped/Two/b.png" 20
e2e_launch "$E2E_TMP" "$program" "$started"
window=$(e2e_wait_main_window "$E2E_CLASS" 90) || e2e_die "the window did not show for the drop"
# A drop needs the window to say it takes them (XdndAware), which Qt sets
# once the window is shown.
for _ in $(seq 600); do xprop -id "$window" XdndAware 2>/dev/null | grep -q ATOM && break; sleep 0.05; done
xprop -id "$window" XdndAware 2>/dev/null | grep -q ATOM || e2e_fail "the window never took drops"
# The middle of the window, in screen coordinates.
"$E2E_TMP/x_drop" "$window" 640 400 "$dropped" || e2e_fail "the window did not take the drop"
e2e_run_pass "$window"
[ "$(ls "$dropped")" = "Two [1P-20 B]" ] || e2e_fail "the dropped library was not tagged: $(ls "$dropped")"
[ "$(ls "$started")" = "One" ] || e2e_fail "the first library was tagged: $(ls "$started")"
"$E2E_TMP/x_close" "$window" 2>/dev/null || true
e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "the program did not end after closing"

if e2e_can_hang; then
  e2e_answers_after_a_hung_drop "$program" "$here" "$E2E_TMP/x_drop" "$E2E_TMP/x_close"
  e2e_answers_after_a_box_over_a_hung_library "$program" "$here" "$E2E_TMP/x_close"
else
  e2e_log "SKIPPED the window's answers over a hung listing: no /dev/fuse or no python3-fusepy"
fi
if [ "$E2E_FAILURES" -ne 0 ]; then
  e2e_log "$E2E_FAILURES check(s) failed"
  exit 1
fi
e2e_log "the drop checks passed"
