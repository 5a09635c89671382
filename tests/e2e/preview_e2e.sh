#!/usr/bin/env bash
# End-to-end test of the preview and of the question before tagging, on the
# real program: the Linux (Qt) one in a private Xvfb, or the Windows one
# under Wine (at 96 and 144 DPI and in a dark high-contrast scheme).
#   - the preview opens by Ctrl+P, by the system menu (Windows), and by the
#     context menu, from a right click on the button and from Shift+F10;
#   - the block it logs agrees with --dry-run of the same library, set by set,
#     and with the rows the sample library must give;
#   - Ctrl+C copies its rows, sorted as a click on a heading sorts them;
#   - its 执行 tags what it showed;
#   - a click in a folder of subfolders without pictures asks first: 否
#     leaves every name as it was, 是 tags;
#   - screenshots of the preview, checked pixel by pixel (shot_check.py).
# Usage: preview_e2e.sh PROGRAM SCREENSHOT_DIR linux|wine
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "$1")
shots=$(realpath -m "$2")
how=$3

E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/fenmarrow-preview-e2e.XXXXXX")
# shellcheck source=e2e_lib.sh
. "$here/e2e_lib.sh"
# shellcheck source=e2e_x.sh
. "$here/e2e_x.sh"
# shellcheck source=e2e_cli.sh
. "$here/e2e_cli.sh"
# shellcheck source=preview_lib.sh
. "$here/preview_lib.sh"

# A Chinese Windows (code page 936), as most users have; the Linux program
# in the same locale.
# Chinese paths and code page 936, with the command line's lines in English,
# which the checks read (cli_e2e.sh checks them in Chinese too).
export LANG=zh_CN.UTF-8 LC_MESSAGES=en_US.UTF-8
unset LC_ALL
if [ "$how" = wine ]; then
  # shellcheck source=wine_lib.sh
  . "$here/wine_lib.sh"
  shot_name=windows-preview-96dpi
else
  export QT_QPA_PLATFORM=xcb
  E2E_CLASS=fenmarrow
  shot_name=linux-preview
  cleanup() {
    if [ -n "${E2E_PROGRAM_PID:-}" ]; then kill "$E2E_PROGRAM_PID" 2>/dev/null || true; fi
    e2e_stop_xvfb
    rm -rf "$E2E_TMP"
  }
  trap cleanup EXIT
  e2e_start_program_on() {
    local program=$1 cwd=$2 folder=$3
    e2e_launch "$cwd" "$program" "$folder"
  }
  e2e_stop_program() {
    kill "$E2E_PROGRAM_PID" 2>/dev/null || true
    wait "$E2E_PROGRAM_PID" 2>/dev/null || true
  }
fi

mkdir -p "$shots"
x_close=$(e2e_build_x_close "$here")
e2e_start_xvfb
if [ "$how" = wine ]; then
  pv_wine_prefix
  FENMARROW_BOX_LOG=$(winepath -w "$E2E_BOX_LOG")
else
  FENMARROW_BOX_LOG=$E2E_BOX_LOG
fi
export FENMARROW_BOX_LOG

# --- The preview of the sample library, opened every way ------------------
lib="$E2E_TMP/图片库"
e2e_make_library "$lib"
pv_dry_run "$how" "$program" "$lib" "$E2E_TMP/dry.txt"
before=$(e2e_checksums "$lib")
original=$(e2e_names "$lib" "")
pv_start_on "$lib" || e2e_die "the window did not show"
window=$E2E_WINDOW
: >"$E2E_BOX_LOG"
ways="keys rightclick shiftf10"
if [ "$how" = wine ]; then ways="keys sysmenu rightclick shiftf10"; fi
opened=0
for way in $ways; do
  e2e_log "opening the preview by $way"
  pv_open "$way" "$window"
  if ! preview=$(pv_wait_preview_window); then
    e2e_fail "no preview after $way"
    continue
  fi
  opened=$((opened + 1))
  pv_wait_block "$opened" || {
    e2e_fail "the preview opened by $way never logged its rows"
    continue
  }
  pv_last_block >"$E2E_TMP/block-$way.txt"
  pv_check_against_dry_run "$E2E_TMP/block-$way.txt" "$E2E_TMP/dry.txt" "preview by $way"
  pv_check_sample_rows "$E2E_TMP/block-$way.txt" "preview by $way"
  if [ "$way" = keys ]; then
    pv_shot "$preview" "$shots/$shot_name.png"
    python3 "$here/shot_check.py" preview "$shots/$shot_name.png" ||
      e2e_fail "the preview's text is not drawn as characters"
    pv_check_copy_and_sort "$preview" "$E2E_TMP/block-$way.txt" "preview by $way"
    # The Win32 list asks the window for the row typed; Qt's view finds it
    # by itself.
    if [ "$how" = wine ]; then pv_check_typing "$preview" "$E2E_TMP/block-$way.txt" "preview by $way"; fi
  fi
  pv_close_preview "$preview" || e2e_fail "the preview opened by $way would not close by Esc"
done
[ "$(e2e_names "$lib" "")" = "$original" ] || e2e_fail "a preview renamed something"
e2e_check_checksums "$before" "$(e2e_checksums "$lib")" "after the previews"

e2e_log "the preview's 执行 tags what it showed"
pv_open keys "$window"
preview=$(pv_wait_preview_window) || e2e_die "no preview for 执行"
opened=$((opened + 1))
pv_wait_block "$opened" || e2e_die "the preview never logged its rows"
pv_last_block >"$E2E_TMP/shown.txt"
: >"$E2E_BOX_LOG"
pv_press_run "$preview"
if box=$(e2e_wait_box 120); then
  e2e_confirm_box "$box" || e2e_fail "the box after 执行 would not go away"
  e2e_check_box "$(e2e_expect_box_first)" "the pass from the preview"
else
  e2e_fail "no box after the preview's 执行"
fi
pv_check_names_shown "$lib" "$E2E_TMP/shown.txt" "after the preview's 执行"
e2e_check_checksums "$before" "$(e2e_checksums "$lib")" "after the preview's 执行"
"$x_close" "$window"
e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "the program did not end after closing"
E2E_PROGRAM_PID=

# --- The question before tagging a folder that holds no picture sets -----
e2e_log "a click in a folder of non-picture subfolders asks first"
downloads="$E2E_TMP/下载"
e2e_file "$downloads/setup/setup.exe" 100
e2e_file "$downloads/report/report.docx" 10
e2e_file "$downloads/music/song.flac" 20
e2e_file "$downloads/Summer/a.jpg" 30
e2e_file "$downloads/notes.txt" 5
question="要加标签的 4 个文件夹中，只有 1 个含有图片或视频。仍要为这 4 个文件夹加标签吗？"
untouched=$(e2e_names "$downloads" "")
pv_start_on "$downloads" || e2e_die "the window did not show on the downloads"
window=$E2E_WINDOW
pv_answer_question "$window" n "$question" "否"
[ "$(e2e_names "$downloads" "")" = "$untouched" ] || e2e_fail "否 renamed something"
[ -z "$(pv_boxes_but_the_question)" ] || e2e_fail "否 showed a box: $(e2e_box_log)"
pv_answer_question "$window" y "$question" "是"
if box=$(e2e_wait_box 60); then
  e2e_confirm_box "$box" || e2e_fail "the box after 是 would not go away"
else
  e2e_fail "no box after 是"
fi
e2e_check_names "$downloads" "" "$(printf '%s\n' "Summer [1P-30 B]" "music [20 B]" "notes.txt" \
  "report [10 B]" "setup [100 B]")" "是 tags"
"$x_close" "$window"
e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "the program did not end after closing"
E2E_PROGRAM_PID=

if [ "$how" = wine ]; then
  pv_wine_at_144_dpi
  pv_wine_in_high_contrast
fi

if [ "$E2E_FAILURES" -ne 0 ]; then
  e2e_log "$E2E_FAILURES check(s) failed"
  exit 1
fi
e2e_log "all preview checks passed"
