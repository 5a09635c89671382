# The steps of preview_e2e.sh: the preview opened, read back from the box
# log and compared, closed, run, and the question answered. Sourced after
# e2e_lib.sh, e2e_x.sh and e2e_cli.sh; the driver sets E2E_CLASS and
# e2e_start_program_on.

# A fresh Wine prefix whose Chinese faces map to WenQuanYi Zen Hei.
pv_wine_prefix() {
  local face
  e2e_log "making a fresh Wine prefix"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
  for face in "微软雅黑" "Microsoft YaHei" "SimSun" "宋体" "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2"; do
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d "WenQuanYi Zen Hei" /f \
      >/dev/null 2>&1 || true
  done
  wineserver -w
}

# The folder as the program under test takes it: through Z: under Wine
# (built here: winepath cuts paths at 260 characters).
pv_folder_arg() {
  local how=$1 folder
  folder=$(realpath -m "$2")
  if [ "$how" = wine ]; then echo "Z:${folder//\//\\}"; else echo "$folder"; fi
}

# --dry-run of LIB into OUT, lines as the program wrote them (UTF-8).
pv_dry_run() {
  local how=$1 program=$2 lib=$3 out=$4 folder
  folder=$(pv_folder_arg "$how" "$lib")
  (cd "$E2E_TMP" && e2e_cli_exec "$how" "$program" --dry-run "$folder") >"$out" 2>"$out.err" ||
    true
  sed -i 's/\r$//' "$out"
  grep -q ' sets: ' "$out" || e2e_die "--dry-run said nothing: $(cat "$out.err")"
}

# Starts the window on FOLDER and sets E2E_WINDOW, trying twice as
# e2e_start_and_find_window does (a first Wine start may hang).
pv_start_on() {
  local folder=$1 attempt
  for attempt in 1 2; do
    e2e_start_program_on "$program" "$E2E_TMP" "$folder"
    if E2E_WINDOW=$(e2e_wait_main_window "$E2E_CLASS" 90); then return 0; fi
    e2e_log "no window after 90 s (start $attempt)"
    e2e_stop_program
  done
  return 1
}

# A click on a bare spot of WINDOW, which activates it (Wine without a window
# manager takes no keys before that).
pv_activate() { xdotool mousemove --window "$1" "${2:-20}" "${3:-150}" click 1; }

# Opens the preview of the main WINDOW in one of the ways a user does.
pv_open() {
  local way=$1 window=$2 before
  case "$way" in
    keys)
      pv_activate "$window"
      xdotool key ctrl+p
      ;;
    sysmenu)
      # The system menu opens on its first item; Up wraps to the last one,
      # "预览(&P)…", below the undo item as in the context menu.
      pv_activate "$window"
      before=$(e2e_visible_windows)
      xdotool keydown Alt_L key space keyup Alt_L
      e2e_wait_new_window "$before" >/dev/null || e2e_fail "the system menu did not show"
      xdotool key Up Return
      ;;
    rightclick | shiftf10)
      # The context menu: undo, then "预览…".
      before=$(e2e_visible_windows)
      if [ "$way" = rightclick ]; then
        xdotool mousemove --window "$window" 186 119 click 3
      else
        pv_activate "$window"
        xdotool key shift+F10
      fi
      e2e_wait_new_window "$before" >/dev/null || e2e_fail "the context menu did not show ($way)"
      xdotool key Down Down Return
      ;;
  esac
}

# Prints the id of the visible preview window, waiting up to TIMEOUT seconds.
pv_wait_preview_window() {
  e2e_wait_window_named '^预览$' "${1:-60}"
}

# The rows of the last preview block of the box log, once it is whole.
pv_last_block() {
  awk '/^=== 预览$/ { n = 0; inside = 1; done = 0; split("", lines); next }
       inside && /^=== end$/ { inside = 0; done = 1; next }
       inside { lines[++n] = $0 }
       END { if (!done) exit 1; for (i = 1; i <= n; i++) print lines[i] }' "$E2E_BOX_LOG"
}

# Waits (up to TIMEOUT seconds) until the box log holds COUNT whole preview
# blocks: the preview appends one once every set is read.
pv_wait_block() {
  local count=$1 timeout=${2:-180} i
  for i in $(seq 1 $((timeout * 5))); do
    if [ "$(grep -c '^=== 预览$' "$E2E_BOX_LOG" 2>/dev/null || true)" -ge "$count" ] &&
      pv_last_block >/dev/null; then
      return 0
    fi
    sleep 0.2
  done
  return 1
}

# Field FIELD (1 old name, 2 new name, 3 pictures, 4 videos, 5 size, 6
# reason) of the row of folder NAME in BLOCK; tabs are read one by one, so
# that empty fields stay where they are.
pv_field() { awk -F'\t' -v name="$2" -v field="$3" '$1 == name { print $field; exit }' "$1"; }

# The reasons of folders the pass passes over without a word: the preview
# lists them, --dry-run does not.
pv_passed_over() { case "$1" in 隐藏的文件夹 | 链接的文件夹 | 系统使用的文件夹) return 0 ;; esac; return 1; }

# Each set --dry-run lists must have its row in BLOCK, saying the same: the
# new name, or already tagged, or left alone for the same reason; and every
# other row must be a folder the pass passes over.
pv_check_against_dry_run() {
  local block=$1 dry=$2 what=$3 line old new reason shown sets=0 rows=0
  local failures=$E2E_FAILURES
  while IFS= read -r line; do
    case "$line" in
      *" → "*) old=${line%% → *} new=${line#* → } reason= ;;
      *" (already tagged)") old=${line% (already tagged)} new= reason=标签已是最新 ;;
      *" (left alone: "*")")
        old=${line%% (left alone: *} new=
        reason=${line#* (left alone: }
        reason=${reason%)}
        ;;
      *) continue ;;
    esac
    sets=$((sets + 1))
    if ! awk -F'\t' -v name="$old" '$1 == name { found = 1 } END { exit !found }' "$block"; then
      e2e_fail "$what: $old of the dry run has no row"
      continue
    fi
    [ "$(pv_field "$block" "$old" 2)" = "$new" ] ||
      e2e_fail "$what: $old → '$(pv_field "$block" "$old" 2)', the dry run says '$new'"
    # The Chinese of the reasons the sample libraries meet; any other must
    # at least be there.
    case "$reason" in
      "a file or folder already has the new name") reason=已有同名的文件或文件夹 ;;
      "its name is not valid text: give it another name in the file manager first")
        reason=原名的文字编码有误，请先在文件管理器中为它换一个名称 ;;
      标签已是最新 | "") ;;
      *) reason="*" ;;
    esac
    shown=$(pv_field "$block" "$old" 6)
    if [ -n "$new" ]; then
      [ -z "$shown" ] || e2e_fail "$what: $old is renamed and gives a reason: $shown"
    elif [ "$reason" = "*" ]; then
      [ -n "$shown" ] || e2e_fail "$what: $old keeps its name without a reason"
    elif [ "$reason" != "$shown" ]; then
      e2e_fail "$what: $old keeps its name for '$shown', the dry run says '$reason'"
    fi
  done <"$dry"
  while IFS= read -r line; do
    rows=$((rows + 1))
    reason=$(printf '%s\n' "$line" | awk -F'\t' '{ print $6 }')
    if pv_passed_over "$reason"; then
      rows=$((rows - 1))
      [ "$(printf '%s\n' "$line" | cut -f3-5)" = "$(printf '\t\t')" ] ||
        e2e_fail "$what: a folder passed over shows counts: $line"
    fi
  done <"$block"
  [ "$rows" -eq "$sets" ] || e2e_fail "$what: $rows rows of sets, $sets sets in the dry run"
  [ "$E2E_FAILURES" -eq "$failures" ] && e2e_log "$what: $sets sets agree with --dry-run"
  return 0
}

# The rows the sample library (e2e_make_library) must give, in any order.
pv_expect_sample_rows() {
  printf '%s\n' \
    $'Summer\tSummer [4P-3V 6 KB]\t4\t3\t6 KB\t' \
    $'专辑 [中字]\t专辑 [2P-1.5 MB]\t2\t0\t1.5 MB\t' \
    $'Trip [12P-3V 1.5 GB]\tTrip [1P-1.5 KB]\t1\t0\t1.5 KB\t' \
    $'视频\t视频 [2V 3 KB]\t0\t2\t3 KB\t' \
    $'Taken\t\t1\t0\t1 KB\t已有同名的文件或文件夹' \
    $'Taken [1P-1 KB]\t\t1\t0\t1 KB\t标签已是最新' \
    $'.hidden\t\t\t\t\t隐藏的文件夹' \
    $'.git\t\t\t\t\t隐藏的文件夹' \
    $'Empty\tEmpty [0 B]\t0\t0\t0 B\t' \
    $'Big\tBig [1V 1.25 GB]\t0\t1\t1.25 GB\t' \
    $'Deep\tDeep [1P-150 B]\t1\t0\t150 B\t' \
    $'Smile 😀\tSmile 😀 [1P-10 B]\t1\t0\t10 B\t'
}

pv_check_sample_rows() {
  local block=$1 what=$2 expected actual
  expected=$(pv_expect_sample_rows | LC_ALL=C sort)
  actual=$(LC_ALL=C sort "$block")
  if e2e_same "$expected" "$actual" "$what: the rows differ from the sample library's"; then
    e2e_log "$what: all $(printf '%s\n' "$actual" | wc -l) rows as the sample library gives them"
  fi
}

# A screenshot of the preview once it is drawn, with the pointer out of
# the way (a tip of the main window's button could cover it).
pv_shot() {
  local preview=$1 file=$2
  e2e_park_pointer
  e2e_wait_painted "$preview" || e2e_fail "the preview was never drawn"
  import -window "$preview" "$file" 2>/dev/null || e2e_fail "no screenshot of the preview"
}

# Closes PREVIEW by Esc and waits until it is gone.
pv_close_preview() {
  local preview=$1 i
  pv_activate "$preview" 600 18
  xdotool key Escape
  for i in $(seq 1 100); do
    xdotool search --onlyvisible --name '^预览$' 2>/dev/null | grep -qx "$preview" || return 0
    sleep 0.2
  done
  return 1
}

# Presses the preview's 执行 from the keyboard: Enter.
pv_press_run() {
  pv_activate "$1" 600 18
  xdotool key Return
}

# The folder names the rows of SHOWN promise for LIB: each new name, or the
# old one for a folder that keeps it; and the library's files.
pv_check_names_shown() {
  local lib=$1 shown=$2 what=$3 expected
  expected=$({
    awk -F'\t' '{ print ($2 != "" ? $2 : $1) }' "$shown"
    find "$lib" -mindepth 1 -maxdepth 1 -type f -printf '%f\n'
  } | LC_ALL=C sort)
  e2e_check_names "$lib" "" "$expected" "$what"
}

# Clicks the main WINDOW's button, waits for the question, checks its text
# (QUESTION) in the box log, and answers it with Alt+KEY; waits until the
# log records ANSWER.
pv_answer_question() {
  local window=$1 key=$2 question=$3 answer=$4 box i
  : >"$E2E_BOX_LOG"
  e2e_park_pointer
  e2e_click_button "$window"
  box=$(e2e_wait_named_box 120) || {
    e2e_fail "no question after the click"
    return 0
  }
  grep -qxF "$question" "$E2E_BOX_LOG" || e2e_fail "the question said: $(e2e_box_log)"
  e2e_wait_painted "$box" || true
  pv_activate "$box" 40 12
  xdotool key "alt+$key"
  for i in $(seq 1 300); do
    if awk -v answer="$answer" 'asked && $0 == answer { found = 1 } { asked = ($0 == "=== 回答") }
        END { exit !found }' "$E2E_BOX_LOG"; then
      e2e_log "answered $answer: the log says so"
      return 0
    fi
    sleep 0.1
  done
  e2e_fail "the answer $answer was not logged: $(e2e_box_log)"
}

# The boxes of the log besides the question and its answer.
pv_boxes_but_the_question() { grep -xF 'Done' "$E2E_BOX_LOG" || true; }

# Under Wine at 144 DPI: the preview of the sample library is 1.5 times as
# large, agrees with --dry-run, and its text is drawn.
pv_wine_at_144_dpi() {
  local lib="$E2E_TMP/library-144" preview
  e2e_log "--- the preview at 144 DPI"
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
  wineserver -k 2>/dev/null || true
  wineserver -w
  e2e_make_library "$lib"
  pv_dry_run wine "$program" "$lib" "$E2E_TMP/dry-144.txt"
  pv_start_on "$lib" || e2e_die "no window at 144 DPI"
  : >"$E2E_BOX_LOG"
  pv_open keys "$E2E_WINDOW"
  preview=$(pv_wait_preview_window) || e2e_die "no preview at 144 DPI"
  pv_wait_block 1 || e2e_die "the preview at 144 DPI never logged its rows"
  pv_last_block >"$E2E_TMP/block-144.txt"
  pv_check_against_dry_run "$E2E_TMP/block-144.txt" "$E2E_TMP/dry-144.txt" "preview at 144 DPI"
  pv_check_sample_rows "$E2E_TMP/block-144.txt" "preview at 144 DPI"
  pv_shot "$preview" "$shots/windows-preview-144dpi.png"
  python3 "$here/shot_check.py" preview "$shots/windows-preview-144dpi.png" ||
    e2e_fail "the preview's text is not drawn as characters at 144 DPI"
  python3 "$here/shot_check.py" scale "$shots/windows-preview-96dpi.png" \
    "$shots/windows-preview-144dpi.png" 1.5 || e2e_fail "the preview did not scale by 1.5"
  pv_close_preview "$preview" || e2e_fail "the preview at 144 DPI would not close"
  "$x_close" "$E2E_WINDOW"
  e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "the program did not end at 144 DPI"
  E2E_PROGRAM_PID=
}

# Under Wine in a dark high-contrast scheme: the preview takes the system's
# colours, light text on a dark list and face.
pv_wine_in_high_contrast() {
  local lib="$E2E_TMP/library-contrast" preview name
  e2e_log "--- the preview in a dark high-contrast scheme"
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
  for name in ButtonFace Window; do
    wine reg add 'HKCU\Control Panel\Colors' /v "$name" /d "0 0 0" /f >/dev/null 2>&1
  done
  for name in ButtonText WindowText; do
    wine reg add 'HKCU\Control Panel\Colors' /v "$name" /d "255 255 255" /f >/dev/null 2>&1
  done
  # A high-contrast theme turns visual styles off on Windows, and controls
  # then draw with the scheme's colours; Wine keeps its light theme unless
  # told, and its themed header and button would stay light.
  wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\ThemeManager' /v ThemeActive \
    /d 0 /f >/dev/null 2>&1
  wineserver -k 2>/dev/null || true
  wineserver -w
  e2e_make_library "$lib"
  pv_start_on "$lib" || e2e_die "no window in high contrast"
  : >"$E2E_BOX_LOG"
  pv_open keys "$E2E_WINDOW"
  preview=$(pv_wait_preview_window) || e2e_die "no preview in high contrast"
  pv_wait_block 1 || e2e_die "the preview in high contrast never logged its rows"
  pv_shot "$preview" "$shots/windows-preview-high-contrast.png"
  python3 "$here/shot_check.py" preview-contrast "$shots/windows-preview-high-contrast.png" ||
    e2e_fail "the preview is not drawn in the high-contrast colours"
  pv_close_preview "$preview" || e2e_fail "the preview in high contrast would not close"
  "$x_close" "$E2E_WINDOW"
  e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "the program did not end in high contrast"
  E2E_PROGRAM_PID=
}

# Builds the helper that reads the X clipboard, as a program pastes.
pv_build_x_clip() {
  cc -O2 -o "$E2E_TMP/x_clip" "$here/x_clip.c" -lX11 || e2e_die "cannot build x_clip"
}

# The preview's heading, as Ctrl+C puts it above the rows.
pv_heading() { printf '文件夹\t新名称\t图片\t视频\t大小\t原因'; }

# Ctrl+C in PREVIEW, nothing selected; prints the clipboard once it holds
# the preview's rows and differs from PREVIOUS (a copy made before), line
# ends made Unix ones.
pv_copy() {
  local preview=$1 previous=$2 i text
  pv_activate "$preview" 600 18
  xdotool key ctrl+c
  for i in $(seq 1 100); do
    if text=$("$E2E_TMP/x_clip" 2>/dev/null | tr -d '\r') &&
      [ "$(printf '%s\n' "$text" | head -n1)" = "$(pv_heading)" ] && [ "$text" != "$previous" ]; then
      printf '%s\n' "$text"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Typing in the list lands on the first folder, from the row the user is
# on, whose name starts with the letters typed, as in Explorer: sorted by
# folder, with the top row clicked, "ta" selects Taken and "tr" the Trip
# set, which Ctrl+C then copies alone.
pv_check_typing() {
  local preview=$1 block=$2 what=$3 copied="" expected letters start
  # The folder column's heading, then the top row: 10 pixels in, the row
  # under the heading, at 96 DPI.
  xdotool mousemove --window "$preview" 100 47 click 1
  for letters in ta tr; do
    case "$letters" in
      ta) start="Taken	" ;;
      tr) start="Trip [" ;;
    esac
    xdotool mousemove --window "$preview" 100 68 click 1
    # The list forgets the letters typed after a pause of its own.
    sleep 1
    xdotool type --delay 50 "$letters"
    if ! copied=$(pv_copy "$preview" "$copied"); then
      e2e_fail "$what: after typing $letters Ctrl+C copied the same rows as before"
      continue
    fi
    expected=$(pv_heading; printf '\n'; awk -v s="$start" 'index($0, s) == 1 { print; exit }' "$block")
    if e2e_same "$expected" "$copied" \
      "$what: typing $letters did not select the first folder so named"; then
      e2e_log "$what: typing $letters selected ${start%%	}"
    fi
  done
}

# The rows of BLOCK sorted by size as the preview sorts them: by bytes, a
# folder not read first, equal ones in list order; "desc" reverses.
pv_sorted_by_size() {
  python3 - "$1" "$2" <<'PY'
import sys
units = {"B": 1, "KB": 1024, "MB": 1024 ** 2, "GB": 1024 ** 3}
rows = [line.rstrip("\n") for line in open(sys.argv[1], encoding="utf-8")]
def size(row):
    text = row.split("\t")[4]
    if not text:
        return -1
    number, unit = text.split(" ")
    return float(number) * units[unit]
for row in sorted(rows, key=size, reverse=sys.argv[2] == "desc"):
    print(row)
PY
}

# Ctrl+C with nothing selected copies every row as shown, under the heading;
# a click on the size heading sorts by bytes, a second click reverses.
pv_check_copy_and_sort() {
  local preview=$1 block=$2 what=$3 copied expected order
  pv_build_x_clip
  if ! copied=$(pv_copy "$preview" ""); then
    e2e_fail "$what: Ctrl+C put no rows on the clipboard"
    return 0
  fi
  expected=$(pv_heading; printf '\n'; cat "$block")
  e2e_same "$expected" "$copied" "$what: Ctrl+C did not copy every row as shown" || true
  for order in asc desc; do
    # The size column's heading: 10 + 190 + 210 + 50 + 50 pixels in, at 96 DPI.
    xdotool mousemove --window "$preview" 550 47 click 1
    if ! copied=$(pv_copy "$preview" "$copied"); then
      e2e_fail "$what: the order did not change after a click on 大小 ($order)"
      continue
    fi
    expected=$(pv_heading; printf '\n'; pv_sorted_by_size "$block" "$order")
    if e2e_same "$expected" "$copied" "$what: not sorted by size ($order)"; then
      e2e_log "$what: Ctrl+C copied the rows sorted by size ($order)"
    fi
  done
}
