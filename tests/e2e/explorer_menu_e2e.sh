#!/usr/bin/env bash
# Explorer's menu under Wine, whose registry and shell are the real Win32
# ones: --register writes both keys with the label, the icon and the
# command; the item run on a folder through ShellExecuteExW (as Explorer
# runs it) opens the window on that folder, whose click tags that folder's
# sets; --unregister removes every key.
# Usage: explorer_menu_e2e.sh FENMARROW_EXE SHELL_VERB_EXE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$(realpath "$1")
verb=$(realpath "$2")

E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/fenmarrow-menu-e2e.XXXXXX")
# shellcheck source=e2e_lib.sh
. "$here/e2e_lib.sh"
# shellcheck source=e2e_x.sh
. "$here/e2e_x.sh"
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
# shellcheck source=wine_lib.sh
. "$here/wine_lib.sh"

e2e_start_xvfb
e2e_log "making a fresh Wine prefix"
wineboot -i >/dev/null 2>&1 || true
wineserver -w

# The program lives in a folder of its own, not in the library: only the
# menu can bring the two together.
mkdir -p "$E2E_TMP/工具"
cp "$exe" "$E2E_TMP/工具/fenmarrow.exe"
program="$E2E_TMP/工具/fenmarrow.exe"
windows_program="Z:${program//\//\\}"
lib="$E2E_TMP/图库"
e2e_file "$lib/Summer/a.jpg" 1000
e2e_file "$lib/Summer/b.png" 24
e2e_file "$lib/Trip/c.mp4" 2048
windows_lib="Z:${lib//\//\\}"

key='HKCU\Software\Classes\Directory\shell\Fenmarrow'
background='HKCU\Software\Classes\Directory\Background\shell\Fenmarrow'

# The value NAME (empty for the default) of KEY, as reg query prints it: in
# the console's code page, 936 under zh_CN.
reg_value() {
  local key=$1 name=$2 out
  if [ -z "$name" ]; then
    out=$(wine reg query "$key" /ve 2>/dev/null) || return 1
  else
    out=$(wine reg query "$key" /v "$name" 2>/dev/null) || return 1
  fi
  out=$(printf '%s\n' "$out" | iconv -f GB18030 -t UTF-8 | tr -d '\r')
  printf '%s\n' "$out" | sed -n 's/^ *[^ ]* *REG_SZ *//p' | head -n1
}

expect_value() {
  local key=$1 name=$2 want=$3 got
  got=$(reg_value "$key" "$name") || e2e_fail "$key ${name:-(default)} is missing"
  if [ "$got" != "$want" ]; then
    e2e_fail "$key ${name:-(default)}: expected <$want>, got <$got>"
  else
    e2e_log "$key ${name:-(default)} = $got"
  fi
}

# Runs the program with ARGUMENT (--register, --unregister), which must
# exit 0.
change_menu() {
  local argument=$1 status=0
  e2e_log "$argument"
  wine "$program" "$argument" >"$E2E_TMP/menu.out" 2>&1 || status=$?
  [ "$status" -eq 0 ] || e2e_fail "$argument exited with $status: $(cat "$E2E_TMP/menu.out")"
}

change_menu --register
for k in "$key" "$background"; do
  expect_value "$k" "" "用 Fenmarrow 为子文件夹加标签(&G)"
  expect_value "$k" Icon "\"$windows_program\",0"
  expect_value "$k\\command" "" "\"$windows_program\" \"%V\""
done

# Windows merges HKCU\Software\Classes into the classes the shell reads
# (HKCR); Wine 8 does not, so a per-user item is invisible to its shell. The
# command --register wrote is copied where Wine's shell looks, and run from
# there as Explorer would run it on Windows.
if wine reg query 'HKCR\Directory\shell\Fenmarrow\command' >/dev/null 2>&1; then
  e2e_fail "Wine now shows HKCU's classes in HKCR: drop the copy into HKLM below"
else
  e2e_known_wine_difference "HKCR does not show HKCU\Software\Classes; Windows merges them"
fi
command=$(reg_value "$key\command" "") || e2e_die "no command to run"
# Wine 8's shell leaves %V (the folder, which Windows fills in on a folder
# and inside one) empty; it fills in %1 on a folder.
e2e_known_wine_difference "%V is left empty by Wine's shell; the copy for Wine says %1"
command=${command//%V/%1}
wine reg add 'HKLM\Software\Classes\Directory\shell\Fenmarrow\command' /ve /d "$command" /f \
  >/dev/null 2>&1 || e2e_die "cannot copy the command where Wine's shell looks"

e2e_log "the item run on the library through the shell"
FENMARROW_BOX_LOG="Z:${E2E_BOX_LOG//\//\\}"
export FENMARROW_BOX_LOG
# Started from elsewhere: the window's library can only come from the menu.
e2e_launch "$E2E_TMP" wine "$verb" Fenmarrow "$windows_lib" Directory
window=$(e2e_wait_main_window "$E2E_CLASS" 120) || {
  e2e_log "shell_verb said: $(cat "$E2E_TMP/program.log")"
  e2e_die "no window opened through the menu's verb"
}
e2e_click_button "$window"
e2e_wait_box 120 >/dev/null || e2e_die "no box after the click"
e2e_check_box "Done" "the window the menu opened"
expected=$(printf '%s\n' "Summer [2P-1 KB]/" "Trip [1V 2 KB]/")
got=$(cd "$lib" && find . -mindepth 1 -maxdepth 1 -type d -printf '%f/\n' | LC_ALL=C sort)
[ "$got" = "$expected" ] || e2e_fail "the library through the menu: expected <$expected>, got <$got>"
e2e_stop_program

# The .exe the menu names is moved away: the window started from its new
# place says so and, answered 是 (the box's default), points the menu at
# itself.
e2e_log "the menu's program moved"
mkdir -p "$E2E_TMP/新位置"
mv "$program" "$E2E_TMP/新位置/fenmarrow.exe"
program="$E2E_TMP/新位置/fenmarrow.exe"
windows_program="Z:${program//\//\\}"
e2e_start_program_on "$program" "$E2E_TMP" "$lib"
offer=$(e2e_wait_window_named '^资源管理器右键菜单$' 120) || e2e_die "no offer to point the menu here"
grep -q "那里已没有这个程序" "$E2E_BOX_LOG" || e2e_fail "the offer is not in the box log"
# Return only while the box is there: after it, Return would click the
# window's button.
for try in 1 2 3 4 5; do
  [ -n "$(xdotool search --onlyvisible --name '^资源管理器右键菜单$' 2>/dev/null)" ] || break
  xdotool windowfocus "$offer" 2>/dev/null || true
  xdotool key Return
  for i in $(seq 1 20); do
    [ -n "$(xdotool search --onlyvisible --name '^资源管理器右键菜单$' 2>/dev/null)" ] || break
    sleep 0.2
  done
done
pointed=
for i in $(seq 1 100); do
  if [ "$(reg_value "$key\command" "")" = "\"$windows_program\" \"%V\"" ]; then
    pointed=yes
    break
  fi
  sleep 0.2
done
[ -n "$pointed" ] || e2e_fail "the menu still names <$(reg_value "$key\command" "")>"
expect_value "$background\command" "" "\"$windows_program\" \"%V\""
e2e_stop_program

change_menu --unregister
for k in "$key" "$background" 'HKCU\Software\Classes\Directory\Background'; do
  if wine reg query "$k" >/dev/null 2>&1; then e2e_fail "$k is still there"; fi
done
if [ "$E2E_FAILURES" -ne 0 ]; then
  e2e_log "$E2E_FAILURES check(s) failed"
  exit 1
fi
e2e_log "all checks passed"
