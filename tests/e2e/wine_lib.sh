# Shared by the Wine end-to-end tests, sourced after e2e_lib.sh once E2E_TMP
# is set: a fresh prefix of their own, the program started and stopped under
# Wine, and everything ended and removed on exit.

export WINEPREFIX="$E2E_TMP/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
E2E_CLASS=fenmarrow.exe

cleanup() {
  if [ -n "${E2E_PROGRAM_PID:-}" ]; then kill "$E2E_PROGRAM_PID" 2>/dev/null || true; fi
  WINEPREFIX="$WINEPREFIX" wineserver -k 2>/dev/null || true
  # A mirror still mounted (a test that died midway) is let go before the
  # scratch folder that holds it is removed.
  if declare -F e2e_hang_unmount >/dev/null; then e2e_hang_unmount; fi
  e2e_stop_xvfb
  rm -rf "$E2E_TMP"
}
trap cleanup EXIT

e2e_start_program() {
  local program=$1 cwd=$2
  e2e_launch "$cwd" wine "$program"
}

e2e_stop_program() {
  kill "$E2E_PROGRAM_PID" 2>/dev/null || true
  WINEPREFIX="$WINEPREFIX" wineserver -k 2>/dev/null || true
  wait "$E2E_PROGRAM_PID" 2>/dev/null || true
}

# Starts the program on FOLDER, given as a Windows path through Z: (built
# here: winepath cuts paths at 260 characters).
e2e_start_program_on() {
  local program=$1 cwd=$2 folder
  folder=$(realpath -m "$3")
  e2e_launch "$cwd" wine "$program" "Z:${folder//\//\\}"
}
