#!/usr/bin/env bash
# The Windows program on a Western Windows (code page 1252) at 100 % and at
# 150 % (96 and 144 DPI), under Wine: the window must scale as a whole, the
# button must still work, and "执行" and the box's Chinese must be real
# characters. Wine reads the DPI from HKCU\Control Panel\Desktop\LogPixels.
# Usage: wine_dpi_e2e.sh FENMARROW_EXE SCREENSHOT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$(realpath "$1")
shots=$(realpath -m "$2")

E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/fenmarrow-wine-dpi.XXXXXX")
# shellcheck source=e2e_lib.sh
. "$here/e2e_lib.sh"
# shellcheck source=e2e_x.sh
. "$here/e2e_x.sh"

export LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8

# shellcheck source=wine_lib.sh
. "$here/wine_lib.sh"

mkdir -p "$shots"
x_close=$(e2e_build_x_close "$here")
e2e_start_xvfb
e2e_log "making a fresh Wine prefix (en_US, code page 1252)"
wineboot -i >/dev/null 2>&1 || true
wineserver -w
# Wine has none of Windows' Chinese faces. WenQuanYi Zen Hei stands in for
# the two every Windows carries; the Western UI faces (Tahoma, Segoe UI) are
# left alone, so that Chinese there shows only through the program's own
# choice of face or through the system's font linking, as on Windows.
for face in "Microsoft YaHei" "SimSun"; do
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d "WenQuanYi Zen Hei" /f \
    >/dev/null 2>&1
done
wineserver -w
# The program writes each box it shows here, as a Windows path: the box's
# text is checked word for word there, and its picture against it.
FENMARROW_BOX_LOG=$(winepath -w "$E2E_BOX_LOG")
export FENMARROW_BOX_LOG

# A length of the 96-DPI layout at DPI, rounded as the program rounds.
scaled() { echo $((($1 * $2 + 48) / 96)); }

for dpi in 96 144; do
  e2e_log "--- $dpi DPI"
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  # The DPI is read when Wine's processes start.
  wineserver -k 2>/dev/null || true
  wineserver -w

  lib="$E2E_TMP/library-$dpi"
  e2e_make_library "$lib"
  cp "$exe" "$lib/fenmarrow.exe"
  before=$(e2e_checksums "$lib")
  e2e_start_and_find_window "$lib/fenmarrow.exe" "$E2E_TMP" || e2e_die "no window at $dpi DPI"
  window=$E2E_WINDOW
  eval "$(xdotool getwindowgeometry --shell "$window")"
  e2e_log "client area ${WIDTH}x${HEIGHT} at $X,$Y"
  # Without a window manager the X window is the client area: 374 × 170 at
  # 96 DPI, and that times DPI/96 within a pixel per side.
  want_w=$(scaled 374 "$dpi") want_h=$(scaled 170 "$dpi")
  [ $((WIDTH - want_w)) -le 2 ] && [ $((want_w - WIDTH)) -le 2 ] ||
    e2e_fail "client width $WIDTH at $dpi DPI, want $want_w"
  [ $((HEIGHT - want_h)) -le 2 ] && [ $((want_h - HEIGHT)) -le 2 ] ||
    e2e_fail "client height $HEIGHT at $dpi DPI, want $want_h"
  # Centred on the 1280 × 800 screen: the client's middle is the screen's,
  # but for the caption bar above it.
  mid_x=$((X + WIDTH / 2)) mid_y=$((Y + HEIGHT / 2))
  [ "$mid_x" -ge 638 ] && [ "$mid_x" -le 642 ] && [ "$mid_y" -ge 400 ] && [ "$mid_y" -le 420 ] ||
    e2e_fail "window not centred at $dpi DPI: client middle at $mid_x,$mid_y"
  e2e_wait_painted "$window" || e2e_fail "the window was never drawn at $dpi DPI"
  import -window "$window" "$shots/windows-${dpi}dpi.png"

  # The button's middle (95 + 183 / 2, 104 + 30 / 2 in the layout).
  : >"$E2E_BOX_LOG"
  xdotool mousemove --window "$window" "$(scaled 186 "$dpi")" "$(scaled 119 "$dpi")" click 1
  box=$(e2e_wait_box 180) || e2e_die "no box after the click at $dpi DPI"
  e2e_wait_painted "$box" || e2e_fail "the box was never drawn at $dpi DPI"
  import -window "$box" "$shots/windows-${dpi}dpi-box.png"
  import -window root "$shots/windows-${dpi}dpi-screen.png"
  e2e_confirm_box "$box" || e2e_fail "the box would not go away"
  e2e_check_box "$(e2e_expect_box_first)" "the box at $dpi DPI"
  cp "$E2E_BOX_LOG" "$E2E_TMP/box-${dpi}dpi.log"
  e2e_check_names "$lib" fenmarrow.exe "$(e2e_expect_first)" "pass at $dpi DPI"
  e2e_check_checksums "$before" "$(e2e_checksums "$lib")" "pass at $dpi DPI"

  "$x_close" "$window"
  e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "the program did not end at $dpi DPI"
  E2E_PROGRAM_PID=
done

e2e_log "--- a dark high-contrast scheme at 96 DPI: title and credit stay readable"
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
wine reg add 'HKCU\Control Panel\Colors' /v ButtonFace /d "0 0 0" /f >/dev/null 2>&1
wine reg add 'HKCU\Control Panel\Colors' /v ButtonText /d "255 255 255" /f >/dev/null 2>&1
wineserver -k 2>/dev/null || true
wineserver -w
lib="$E2E_TMP/library-contrast"
mkdir -p "$lib"
cp "$exe" "$lib/fenmarrow.exe"
e2e_start_and_find_window "$lib/fenmarrow.exe" "$E2E_TMP" || e2e_die "no window in high contrast"
e2e_wait_painted "$E2E_WINDOW" || e2e_fail "the window was never drawn in high contrast"
import -window "$E2E_WINDOW" "$shots/windows-high-contrast.png"
"$x_close" "$E2E_WINDOW"
e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "the program did not end in high contrast"
E2E_PROGRAM_PID=
python3 "$here/shot_check.py" contrast "$shots/windows-high-contrast.png" ||
  e2e_fail "the title or the credit vanished in high contrast"

e2e_log "--- the 144-DPI window is the 96-DPI one, 1.5 times as large"
python3 "$here/shot_check.py" layout "$shots/windows-96dpi.png" "$shots/windows-144dpi.png" 1.5 ||
  e2e_fail "the controls did not keep their places"
for dpi in 96 144; do
  e2e_log "--- Chinese at $dpi DPI under code page 1252"
  python3 "$here/shot_check.py" button "$shots/windows-${dpi}dpi.png" ||
    e2e_fail "\"执行\" is not drawn as characters at $dpi DPI"
  python3 "$here/shot_check.py" text "$shots/windows-${dpi}dpi-box.png" "$E2E_TMP/box-${dpi}dpi.log" ||
    e2e_fail "the box's text is not drawn as the characters it holds at $dpi DPI"
done

if [ "$E2E_FAILURES" -ne 0 ]; then
  e2e_log "$E2E_FAILURES check(s) failed"
  exit 1
fi
e2e_log "all checks passed"
