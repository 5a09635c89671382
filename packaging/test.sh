#!/usr/bin/env bash
# Builds the Debian package of the Linux program, holds it to lintian (no
# error, no warning), installs it with dpkg -i, checks the installed program
# with hardening-check and its manual page with man, runs the installed program on a sample library the way a desktop user does
# (started from the menu, the library picked in the folder chooser, then
# "执行"), and removes it with dpkg -r, checking that nothing is left.
# Needs root (or sudo) for dpkg. Usage: packaging/test.sh [BUILD_DIR]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(realpath -m "${1:-$repo/build/linux}")

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo -n "$@"; fi
}
if [ "$(id -u)" -ne 0 ] && ! sudo -n true 2>/dev/null; then
  echo "packaging/test.sh: needs root or password-less sudo for dpkg" >&2
  exit 1
fi
# The package is installed machine-wide: two checkouts testing at once take
# turns here, rather than one finding the other's package installed or
# removing it under it. The lock goes when this script ends.
exec 9>"${TMPDIR:-/tmp}/fenmarrow-package-test.lock"
flock 9
if dpkg-query -W -f='${Status}' fenmarrow 2>/dev/null | grep -q 'install ok installed'; then
  echo "packaging/test.sh: a fenmarrow package is installed already; remove it first" >&2
  exit 1
fi

E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/fenmarrow-package.XXXXXX")
chmod 755 "$E2E_TMP"
# shellcheck source=../tests/e2e/e2e_lib.sh
. "$repo/tests/e2e/e2e_lib.sh"
# shellcheck source=../tests/e2e/e2e_x.sh
. "$repo/tests/e2e/e2e_x.sh"
installed=0
cleanup() {
  local status=$?
  if [ -n "${E2E_PROGRAM_PID:-}" ]; then kill "$E2E_PROGRAM_PID" 2>/dev/null || true; fi
  # A failure says what the program itself printed before its folder goes.
  if [ "$status" -ne 0 ] && [ -s "$E2E_TMP/program.log" ]; then
    echo "--- what the program printed:" >&2
    cat "$E2E_TMP/program.log" >&2
  fi
  e2e_stop_xvfb
  if [ "$installed" -eq 1 ]; then as_root dpkg -r fenmarrow >/dev/null 2>&1 || true; fi
  rm -rf "$E2E_TMP"
}
trap cleanup EXIT

export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
export QT_QPA_PLATFORM=xcb

e2e_log "building the package from $build_dir"
if [ ! -f "$build_dir/CPackConfig.cmake" ]; then
  cmake --preset linux -B "$build_dir" -S "$repo" >/dev/null
fi
cmake --build "$build_dir" -j "$(nproc)" >/dev/null
(cd "$E2E_TMP" && cpack -G DEB --config "$build_dir/CPackConfig.cmake" >cpack.log 2>&1) || {
  cat "$E2E_TMP/cpack.log" >&2
  e2e_die "cpack failed"
}
deb=$(ls "$E2E_TMP"/fenmarrow_*.deb)
e2e_log "package: $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
e2e_log "Depends: $depends"
case "$depends" in
  *libqt6widgets6*) ;;
  *) e2e_fail "the package does not declare Qt 6 Widgets" ;;
esac
files=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' | grep -v '/$')
for expected in /usr/bin/fenmarrow /usr/share/applications/fenmarrow.desktop \
  /usr/share/icons/hicolor/48x48/apps/fenmarrow.png /usr/share/icons/hicolor/256x256/apps/fenmarrow.png \
  /usr/share/man/man1/fenmarrow.1.gz /usr/share/doc/fenmarrow/copyright \
  /usr/share/doc/fenmarrow/changelog.gz /usr/share/doc/fenmarrow/LICENSE; do
  printf '%s\n' "$files" | grep -qxF "$expected" || e2e_fail "the package lacks $expected"
done

# What a Debian maintainer would be told: any error or warning fails. Info
# and pedantic tags are shown, not failed. lintian would rather not run as
# root; it reads the package only, so an unprivileged user does as well.
e2e_log "lintian"
lint_user=()
if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
  chmod 644 "$deb"
  lint_user=(runuser -u nobody --)
fi
if ! (cd / && "${lint_user[@]}" env HOME=/nonexistent lintian --fail-on error,warning --display-info \
  --tag-display-limit 0 "$deb") >"$E2E_TMP/lintian.log" 2>&1; then
  cat "$E2E_TMP/lintian.log" >&2
  e2e_fail "lintian reports errors or warnings on $(basename "$deb")"
elif [ -s "$E2E_TMP/lintian.log" ]; then
  sed 's/^/  lintian: /' "$E2E_TMP/lintian.log"
fi

e2e_log "dpkg -i"
as_root dpkg -i "$deb" >"$E2E_TMP/dpkg-i.log" 2>&1 || {
  cat "$E2E_TMP/dpkg-i.log" >&2
  e2e_die "dpkg -i failed"
}
installed=1
desktop=/usr/share/applications/fenmarrow.desktop
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || e2e_fail "desktop-file-validate rejects $desktop"
fi
grep -qx 'Exec=fenmarrow %f' "$desktop" || e2e_fail "the desktop entry's Exec is not 'fenmarrow %f'"
grep -qx 'Icon=fenmarrow' "$desktop" || e2e_fail "the desktop entry names no icon"
grep -q '^Comment\[zh_CN\]=' "$desktop" || e2e_fail "the desktop entry has no Chinese comment"
[ "$(command -v fenmarrow)" = /usr/bin/fenmarrow ] || e2e_fail "fenmarrow is not on the PATH"
# The installed (stripped) program keeps the hardened build's protections.
bash "$repo/packaging/check_hardening.sh" /usr/bin/fenmarrow >"$E2E_TMP/hardening.log" 2>&1 || {
  cat "$E2E_TMP/hardening.log" >&2
  e2e_fail "hardening-check fails on /usr/bin/fenmarrow"
}
[ "$(man -w fenmarrow 2>/dev/null)" = /usr/share/man/man1/fenmarrow.1.gz ] ||
  e2e_fail "man does not find the page fenmarrow(1)"

# --- The installed program, started as from the menu ------------------------
e2e_start_xvfb
E2E_CLASS=fenmarrow
lib="$E2E_TMP/library"
elsewhere="$E2E_TMP/elsewhere"
mkdir -p "$elsewhere"
e2e_make_library "$lib"
before=$(e2e_checksums "$lib")

e2e_start_program() {
  local cwd=$2
  shift 2
  e2e_launch "$cwd" "$@"
}
e2e_stop_program() {
  kill "$E2E_PROGRAM_PID" 2>/dev/null || true
  wait "$E2E_PROGRAM_PID" 2>/dev/null || true
  E2E_PROGRAM_PID=
}

# Waits for the folder chooser (a window named after its question), types
# the folder into its name field and confirms.
answer_chooser() {
  local folder=$1 i id=
  for i in $(seq 1 300); do
    id=$(xdotool search --onlyvisible --name '选择要加标签的文件夹' 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && break
    sleep 0.2
  done
  [ -n "$id" ] || return 1
  e2e_log "folder chooser $id: typing $folder"
  sleep 1
  # No window manager: the keyboard goes to the window under the pointer,
  # and there to the name field, which has the focus.
  xdotool mousemove --window "$id" 100 100
  xdotool windowfocus "$id" 2>/dev/null || true
  sleep 0.3
  xdotool key ctrl+a
  xdotool type --delay 20 "$folder"
  sleep 0.3
  xdotool key Return
  for i in $(seq 1 50); do
    if [ -z "$(xdotool search --onlyvisible --name '选择要加标签的文件夹' 2>/dev/null)" ]; then
      return 0
    fi
    sleep 0.2
  done
  return 1
}

e2e_log "started with no folder: the chooser asks for the library"
e2e_start_program fenmarrow "$elsewhere" fenmarrow
answer_chooser "$lib" || e2e_die "the folder chooser did not show or would not take the folder"
window=$(e2e_wait_main_window "$E2E_CLASS" 60) || e2e_die "no window after the chooser"
sleep 1
e2e_run_pass "$window" || true
e2e_check_names "$lib" fenmarrow "$(e2e_expect_first)" "installed program, chosen library"
e2e_check_checksums "$before" "$(e2e_checksums "$lib")" "installed program, chosen library"
[ -z "$(ls -A "$elsewhere")" ] || e2e_fail "the working directory was touched"
e2e_stop_program

e2e_log "started with a folder, as the desktop's %f does: no chooser"
lib2="$E2E_TMP/second library"
e2e_make_library "$lib2"
e2e_start_program fenmarrow "$elsewhere" fenmarrow "$lib2"
window=$(e2e_wait_main_window "$E2E_CLASS" 60) || e2e_die "no window when started with a folder"
[ -z "$(xdotool search --onlyvisible --name '选择要加标签的文件夹' 2>/dev/null)" ] ||
  e2e_fail "the chooser showed although a folder was given"
sleep 1
e2e_run_pass "$window" || true
e2e_check_names "$lib2" fenmarrow "$(e2e_expect_first)" "installed program, given library"
e2e_stop_program
e2e_stop_xvfb

# --- Removal -------------------------------------------------------------------
e2e_log "dpkg -r"
as_root dpkg -r fenmarrow >"$E2E_TMP/dpkg-r.log" 2>&1 || {
  cat "$E2E_TMP/dpkg-r.log" >&2
  e2e_die "dpkg -r failed"
}
installed=0
while IFS= read -r file; do
  [ ! -e "$file" ] || e2e_fail "left behind after dpkg -r: $file"
done <<<"$files"
status=$(dpkg-query -W -f='${Status}' fenmarrow 2>/dev/null || true)
case "$status" in
  "" | *not-installed*) ;;
  *) e2e_fail "package state after dpkg -r: $status" ;;
esac

if [ "$E2E_FAILURES" -ne 0 ]; then
  e2e_log "$E2E_FAILURES check(s) failed"
  exit 1
fi
e2e_log "package built, installed, used and removed cleanly"
