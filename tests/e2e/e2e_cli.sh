# The command-line tests (cli_e2e.sh, journal_e2e.sh, nas_e2e.sh,
# preview_e2e.sh): the program run with no display, or through Wine in a
# prefix of the test's own. Sourced after e2e_lib.sh, not run.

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
