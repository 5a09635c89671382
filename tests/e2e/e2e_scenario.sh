# The whole scenario of the window tests (qt_e2e.sh, wine_e2e.sh): passes
# through the real button, undo by keys and menu, a close mid-pass and one
# during a big set. Sourced after e2e_lib.sh, e2e_x.sh and e2e_close.sh, not
# run.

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
    box=$(xdotool search --onlyvisible --name '^(信息：|Fenmarrow)$' 2>/dev/null | head -n1 || true)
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
