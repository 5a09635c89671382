#!/usr/bin/env bash
# End-to-end test of the Windows program under Wine: a fresh prefix, a
# private Xvfb, the real window and the real button, clicked with xdotool.
# Usage: wine_e2e.sh FENMARROW_EXE SCREENSHOT_DIR LOCALE (zh_CN.UTF-8, en_US.UTF-8)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$(realpath "$1")
shots=$(realpath -m "$2")
locale=$3
tag="windows-${locale%%.*}"

E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/fenmarrow-wine-e2e.XXXXXX")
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

# Wine needs a real UTF-8 locale for non-ASCII paths; the locale's code page
# (936 for zh_CN, 1252 for en_US) must not matter to the program.
export LANG=$locale LC_ALL=$locale
# Without a window manager Wine draws the frame itself: the X window is the
# client area of the 380×195 window at (450, 302), i.e. 374×170 at +3,+22.
E2E_EXPECT_X=453 E2E_EXPECT_Y=324 E2E_EXPECT_W=374 E2E_EXPECT_H=170

# shellcheck source=wine_lib.sh
. "$here/wine_lib.sh"

# The system menu, once a click on a bare spot has made the window the
# active one (Wine without a window manager takes no keys before that).
e2e_open_menu() {
  xdotool mousemove --window "$1" 20 150 click 1
  xdotool keydown Alt_L key space keyup Alt_L
}

# The system menu, by keys: Alt+Space opens it on its first item; once it
# shows, Up wraps to the last one, "预览(&P)…", and once more reaches
# "撤销上次重命名(&U)" above it, as in the context menu.
e2e_open_undo_menu() {
  local before
  before=$(e2e_visible_windows)
  xdotool keydown Alt_L key space keyup Alt_L
  e2e_wait_new_window "$before" >/dev/null || e2e_fail "the system menu did not show"
  xdotool key Up Up Return
}

e2e_start_xvfb
e2e_log "making a fresh Wine prefix ($locale)"
wineboot -i >/dev/null 2>&1 || true
wineserver -w
# Chinese text needs a CJK font: let the faces the program asks for map to
# WenQuanYi Zen Hei when it is installed.
for face in "微软雅黑" "Microsoft YaHei" "SimSun" "宋体" "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2"; do
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d "WenQuanYi Zen Hei" /f \
    >/dev/null 2>&1 || true
done
wineserver -w
# The program writes each box it shows here, as a Windows path.
FENMARROW_BOX_LOG=$(winepath -w "$E2E_BOX_LOG")
export FENMARROW_BOX_LOG

# A hidden folder on Windows carries the attribute, not only a dot name;
# e2e_make_library calls this for its hidden set.
e2e_mark_hidden() {
  wine cmd /c attrib +h "$(winepath -w "$1")" /d >/dev/null 2>&1 || e2e_fail "attrib +h $1"
  wine cmd /c attrib "$(winepath -w "$1")" /d 2>/dev/null | grep -q '^ *H' ||
    e2e_fail "$1 did not get the hidden attribute"
}

# Started as Explorer starts it, with no console to write to: two folders
# dragged onto the icon are a usage error, shown in a box; one opens the
# window on that folder.
e2e_started_without_console() {
  local dir="$E2E_TMP/explorer" box status=0 window x_close
  x_close=$(e2e_build_x_close "$here")
  mkdir -p "$dir/A/Set" "$dir/B/Set"
  : >"$dir/A/Set/a.jpg"
  : >"$dir/B/Set/b.jpg"
  cp "$exe" "$dir/fenmarrow.exe"
  : >"$E2E_BOX_LOG"
  (cd "$dir" && exec wine start /wait fenmarrow.exe A B) >/dev/null 2>&1 &
  local started=$!
  if box=$(e2e_wait_named_box 90); then
    e2e_confirm_box "$box" || e2e_fail "the usage box would not go away"
  else
    e2e_fail "two folders and no console: no box"
  fi
  wait "$started" || status=$?
  [ "$status" = 2 ] || e2e_fail "two folders: exit status $status, expected 2"
  e2e_box_log | grep -qF "只能指定一个文件夹 / only one folder: B" ||
    e2e_fail "the box did not say why: $(e2e_box_log)"
  e2e_box_log | grep -qF -- "--dry-run" || e2e_fail "the box has no usage: $(e2e_box_log)"

  e2e_park_pointer
  (cd "$dir" && exec wine start fenmarrow.exe A) >/dev/null 2>&1
  window=$(e2e_wait_main_window "$E2E_CLASS" 90) || {
    e2e_fail "one folder and no console: no window"
    return
  }
  e2e_run_pass "$window" || return
  e2e_check_box "Done" "one folder given"
  [ "$(ls "$dir/A")" = "Set [1P-0 B]" ] || e2e_fail "A was not tagged: $(ls "$dir/A")"
  [ "$(ls "$dir/B")" = "Set" ] || e2e_fail "B was touched: $(ls "$dir/B")"
  "$x_close" "$window"
  local i
  for i in $(seq 1 100); do
    [ -z "$(xdotool search --onlyvisible --class "$E2E_CLASS" 2>/dev/null)" ] && break
    sleep 0.2
  done
  WINEPREFIX="$WINEPREFIX" wineserver -w
}
e2e_log "started with no console"
e2e_started_without_console

e2e_scenario "$exe" "$shots" "$tag" "$here"

mkdir -p "$E2E_TMP/hung-elsewhere"
e2e_close_during_a_hung_listing "$exe" "$here" "$(e2e_build_x_close "$here")" \
  "$E2E_TMP/hung-elsewhere"

if e2e_can_hang; then
  cc -O2 -o "$E2E_TMP/x_drop" "$here/x_drop.c" -lX11 || e2e_die "cannot build x_drop"
  e2e_answers_after_a_hung_drop "$exe" "$here" "$E2E_TMP/x_drop" "$E2E_TMP/x_close"
  e2e_answers_after_a_box_over_a_hung_library "$exe" "$here" "$E2E_TMP/x_close"
else
  e2e_log "SKIPPED the window's answers over a hung listing: no /dev/fuse or no python3-fusepy"
fi
if [ "$E2E_FAILURES" -ne 0 ]; then
  e2e_log "$E2E_FAILURES check(s) failed"
  exit 1
fi
