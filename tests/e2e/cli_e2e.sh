#!/usr/bin/env bash
# End-to-end test of the command line: --dry-run, --tag and --undo of the
# real program, with no display at all (Linux) or through Wine (Windows).
# Usage: cli_e2e.sh PROGRAM linux|wine
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "$1")
how=$2

E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/fenmarrow-cli-e2e.XXXXXX")
# shellcheck source=e2e_lib.sh
. "$here/e2e_lib.sh"
# shellcheck source=e2e_cli.sh
. "$here/e2e_cli.sh"
# shellcheck source=e2e_agree.sh
. "$here/e2e_agree.sh"

trap 'e2e_cli_cleanup "$how"' EXIT

# Chinese paths and code page 936, with the command line's lines in English,
# which the checks read (cli_e2e.sh checks them in Chinese too).
export LANG=zh_CN.UTF-8 LC_MESSAGES=en_US.UTF-8
unset LC_ALL
e2e_cli_setup "$how"

# Runs the program from the scratch folder (so that folders can be given
# relative, which both builds read the same way) and keeps its exit status
# in $status, its output in $E2E_TMP/out and $E2E_TMP/err.
run() {
  status=0
  (cd "$E2E_TMP" && e2e_cli_exec "$how" "$program" "$@") >"$E2E_TMP/out" 2>"$E2E_TMP/err" ||
    status=$?
  # Wine may end lines written to a pipe as they are; strip nothing else.
  sed -i 's/\r$//' "$E2E_TMP/out" "$E2E_TMP/err"
}

expect_status() {
  local expected=$1 what=$2
  [ "$status" = "$expected" ] || {
    e2e_fail "$what: exit status $status, expected $expected"
    sed 's/^/  err: /' "$E2E_TMP/err" >&2
  }
}

# The folder names a preview promises: the new name, or the old one for a set
# left as it is; and the library's files and hidden folders, which no pass
# touches.
promised_names() {
  local lib=$1 out=$2
  {
    sed -n 's/^.* → \(.*\)$/\1/p' "$out"
    grep -v ' → ' "$out" | grep -v ' sets: ' | sed -n 's/^\(.*\) (\(already tagged\|left alone: .*\))$/\1/p'
    find "$lib" -mindepth 1 -maxdepth 1 -type f -printf '%f\n'
    find "$lib" -mindepth 1 -maxdepth 1 -type d -name '.*' -printf '%f\n'
  } | LC_ALL=C sort
}

lib="$E2E_TMP/图片库"
e2e_make_library "$lib"
original=$(e2e_names "$lib" "")
before=$(e2e_checksums "$lib")

e2e_log "--dry-run"
run --dry-run 图片库
expect_status 1 "--dry-run (Taken is left alone)"
cp "$E2E_TMP/out" "$E2E_TMP/preview"
[ "$(e2e_names "$lib" "")" = "$original" ] || e2e_fail "--dry-run renamed something"
[ ! -e "$journal" ] || e2e_fail "--dry-run wrote the journal"
grep -qxF "专辑 [中字] → 专辑 [2P-1.5 MB]" "$E2E_TMP/preview" || e2e_fail "no line for 专辑 [中字]"
grep -qxF "Taken (left alone: a file or folder already has the new name)" "$E2E_TMP/preview" ||
  e2e_fail "no left-alone line for Taken"
grep -qxF "10 sets: 8 to rename, 1 already tagged, 1 left alone; nothing was renamed." \
  "$E2E_TMP/preview" || e2e_fail "summary: $(tail -n1 "$E2E_TMP/preview")"
promised=$(promised_names "$lib" "$E2E_TMP/preview")

e2e_log "--tag"
run --tag 图片库
expect_status 1 "--tag (Taken is left alone)"
[ "$(e2e_set_lines "$E2E_TMP/out")" = "$(e2e_set_lines "$E2E_TMP/preview")" ] ||
  e2e_fail "--tag printed other set lines than --dry-run"
e2e_check_names "$lib" "" "$promised" "--tag gives the names --dry-run showed"
e2e_check_names "$lib" "" "$(e2e_expect_first)" "--tag"
e2e_check_checksums "$before" "$(e2e_checksums "$lib")" "--tag"
[ -s "$journal" ] || e2e_fail "no journal at $journal"
[ -z "$(find "$lib" -name 'journal*')" ] || e2e_fail "a journal inside the library"

e2e_log "--undo"
run --undo 图片库
expect_status 0 "--undo"
[ "$(e2e_names "$lib" "")" = "$original" ] || e2e_fail "--undo did not restore every name"
grep -q "^8 restored, 0 left alone" "$E2E_TMP/out" || e2e_fail "--undo said: $(cat "$E2E_TMP/out")"
e2e_check_checksums "$before" "$(e2e_checksums "$lib")" "--undo"
run --undo 图片库
expect_status 0 "second --undo"
grep -q "nothing to undo" "$E2E_TMP/out" || e2e_fail "second --undo said: $(cat "$E2E_TMP/out")"
[ "$(e2e_names "$lib" "")" = "$original" ] || e2e_fail "the second --undo changed names"

e2e_log "undo passes over the later pass that renamed nothing"
# B's new name is taken by a file, so B is left alone on every pass; the
# second pass renames nothing at all, and the undo reaches back to the first.
skip="$E2E_TMP/skip"
e2e_file "$skip/L/A/a.jpg" 100
e2e_file "$skip/L/B/b.jpg" 100
: >"$skip/L/B [1P-100 B]"
skip_before=$(e2e_checksums "$skip/L")
run --tag skip/L
expect_status 1 "first --tag (B left alone)"
run --tag skip/L
expect_status 1 "second --tag (renames nothing)"
[ "$(e2e_names "$skip/L" "")" = "$(printf '%s\n' "A [1P-100 B]" B "B [1P-100 B]")" ] ||
  e2e_fail "after two passes: $(e2e_names "$skip/L" "" | tr '\n' '|')"
run --undo skip/L
expect_status 0 "--undo past a pass that renamed nothing"
grep -qxF "1 later pass renamed nothing and was passed over" \
  "$E2E_TMP/out" || e2e_fail "--undo did not say it passed one over: $(cat "$E2E_TMP/out")"
grep -q "^1 restored, 0 left alone" "$E2E_TMP/out" || e2e_fail "--undo said: $(cat "$E2E_TMP/out")"
[ "$(e2e_names "$skip/L" "")" = "$(printf '%s\n' A B "B [1P-100 B]")" ] ||
  e2e_fail "after the undo: $(e2e_names "$skip/L" "" | tr '\n' '|')"
[ -f "$skip/L/B [1P-100 B]" ] && [ ! -s "$skip/L/B [1P-100 B]" ] || e2e_fail "the file B [1P-100 B] changed"
e2e_check_checksums "$skip_before" "$(e2e_checksums "$skip/L")" "the undo past a pass"
run --undo skip/L
expect_status 0 "second --undo"
grep -q "nothing to undo" "$E2E_TMP/out" || e2e_fail "second --undo said: $(cat "$E2E_TMP/out")"
[ "$(e2e_names "$skip/L" "")" = "$(printf '%s\n' A B "B [1P-100 B]")" ] ||
  e2e_fail "the second --undo changed names: $(e2e_names "$skip/L" "" | tr '\n' '|')"

e2e_log "names that end with a dot or a space, made on the Linux side, are given back"
# Win32's path rules would trim them; both builds tag each as itself and
# undo gives each back as it was.
trim="$E2E_TMP/trim"
e2e_file "$trim/L/dot./a.jpg" 10
e2e_file "$trim/L/dot/b.png" 20
e2e_file "$trim/L/sp /c.gif" 30
e2e_file "$trim/L/x. ./d.bmp" 40
e2e_file "$trim/L/末尾 ./e.jpg" 50
trim_names=$(e2e_names "$trim/L" "")
trim_before=$(e2e_checksums "$trim/L")
run --tag trim/L
expect_status 0 "--tag on names that end with a dot or a space"
[ "$(e2e_names "$trim/L" "")" = "$(printf '%s\n' "dot [1P-20 B]" "dot. [1P-10 B]" "sp [1P-30 B]" \
  "x. . [1P-40 B]" "末尾 . [1P-50 B]" | LC_ALL=C sort)" ] ||
  e2e_fail "--tag on trailing dots and spaces: $(e2e_names "$trim/L" "" | tr '\n' '|')"
run --undo trim/L
expect_status 0 "--undo of names that end with a dot or a space"
grep -q "^5 restored, 0 left alone" "$E2E_TMP/out" || e2e_fail "--undo said: $(cat "$E2E_TMP/out")"
[ "$(e2e_names "$trim/L" "")" = "$trim_names" ] ||
  e2e_fail "--undo did not give back: $(e2e_names "$trim/L" "" | tr '\n' '|')"
e2e_check_checksums "$trim_before" "$(e2e_checksums "$trim/L")" "the undo of trailing dots and spaces"

e2e_log "the user's language: Chinese lines under a Chinese locale, English under C"
# Each run's lines, less the folder names and the program's name, hold no
# Latin letter in Chinese and nothing beyond ASCII but the arrow in English.
speech="$E2E_TMP/speech"
e2e_file "$speech/L/相册/a.jpg" 10
e2e_file "$speech/L/Done [1P-1 B]/b.jpg" 1
e2e_file "$speech/L/Taken/c.jpg" 10
: >"$speech/L/Taken [1P-10 B]"
# What is left of the output once the names are taken out: the sets', the
# library's as Linux or Wine writes it, and the program's. Wine's own notes
# ("wine: …") are no line of the program's.
unnamed() {
  cat "$E2E_TMP/out" "$E2E_TMP/err" | grep -v '^wine: ' | sed -e 's/Done \[1P-1 B\]//g' -e 's/Taken \[1P-10 B\]//g' \
    -e 's/相册 \[1P-10 B\]//g' -e 's/相册//g' -e 's/Taken//g' -e 's/^fenmarrow: //' \
    -e "s|$E2E_TMP/speech/L||g" -e 's|[A-Z]:\\[^ ]*\\speech\\L||g'
}
for said in "zh_CN.UTF-8:zh" "C:en"; do
  locale_=${said%%:*} language=${said##*:}
  if [ "$how" = wine ] && [ "$language" = en ]; then
    # Wine needs code page 936 for the Chinese names; the messages' locale
    # alone names the user's language.
    speak() { LC_MESSAGES=en_US.UTF-8 run "$@"; }
  else
    speak() { LC_ALL=$locale_ run "$@"; }
  fi
  for mode in --dry-run --tag --undo --undo; do
    speak "$mode" speech/L
    case "$language" in
      zh) if unnamed | grep -q '[A-Za-z]'; then e2e_fail "$mode in Chinese said English: $(cat "$E2E_TMP/out" "$E2E_TMP/err")"; fi ;;
      en) if unnamed | sed 's/→//g' | LC_ALL=C grep -q '[^ -~]'; then e2e_fail "$mode in English said Chinese: $(cat "$E2E_TMP/out" "$E2E_TMP/err")"; fi ;;
    esac
  done
  # The same facts: the last --undo found nothing, the runs before said each set.
  case "$language" in
    zh) grep -q "^没有可撤销的重命名：.*speech.L$" "$E2E_TMP/out" ||
          e2e_fail "the second --undo said: $(cat "$E2E_TMP/out")" ;;
    en) grep -q "^nothing to undo in .*speech.L$" "$E2E_TMP/out" ||
          e2e_fail "the second --undo said: $(cat "$E2E_TMP/out")" ;;
  esac
done
speak() { LC_ALL=zh_CN.UTF-8 run "$@"; }
speak --dry-run speech/L
grep -qxF "Taken（未能重命名：已有同名的文件或文件夹）" "$E2E_TMP/out" ||
  e2e_fail "no Chinese line for Taken: $(cat "$E2E_TMP/out")"
grep -qxF "Done [1P-1 B]（标签已是最新）" "$E2E_TMP/out" ||
  e2e_fail "no Chinese line for Done: $(cat "$E2E_TMP/out")"
grep -qxF "共 3 个文件夹：将重命名 1 个，标签已是最新 1 个，不重命名 1 个。这次没有重命名任何文件夹。" \
  "$E2E_TMP/out" || e2e_fail "the Chinese summary: $(tail -n1 "$E2E_TMP/out")"
[ "$status" = 1 ] || e2e_fail "--dry-run in Chinese: exit status $status, expected 1"

e2e_log "--dry-run and --tag agree set by set"
agree_make_library "$E2E_TMP/agree"
# Wine finds a name in any letter case, as Windows does; Linux keeps them
# apart.
folds=no
[ "$how" = wine ] && folds=yes
agree_check run agree "$E2E_TMP/agree" "$folds" "a local folder"

if [ "$how" = linux ]; then
  e2e_log "a folder whose own name is no UTF-8"
  # The library's own name is bytes of an older system; its sets' names are
  # text, so each gets its tag.
  raw="$E2E_TMP/"$'lib\xff'
  e2e_file "$raw/One/a.jpg" 10
  e2e_file "$raw/专辑/b.png" 20
  run --dry-run $'lib\xff'
  expect_status 0 "--dry-run on lib\\xff"
  grep -qxF "One → One [1P-10 B]" "$E2E_TMP/out" && grep -qxF "专辑 → 专辑 [1P-20 B]" "$E2E_TMP/out" &&
    grep -qF "2 sets: 2 to rename" "$E2E_TMP/out" || e2e_fail "--dry-run said: $(cat "$E2E_TMP/out")"
  [ "$(e2e_names "$raw" "")" = "$(printf '%s\n' One 专辑)" ] || e2e_fail "--dry-run renamed something"
  run --tag $'lib\xff'
  expect_status 0 "--tag on lib\\xff"
  [ "$(e2e_names "$raw" "")" = "$(printf '%s\n' "One [1P-10 B]" "专辑 [1P-20 B]")" ] ||
    e2e_fail "--tag on lib\\xff: $(e2e_names "$raw" "" | tr '\n' '|')"
  run --undo $'lib\xff'
  expect_status 0 "--undo on lib\\xff"
  grep -q "^2 restored, 0 left alone" "$E2E_TMP/out" || e2e_fail "--undo said: $(cat "$E2E_TMP/out")"
  [ "$(e2e_names "$raw" "")" = "$(printf '%s\n' One 专辑)" ] ||
    e2e_fail "--undo on lib\\xff did not restore: $(e2e_names "$raw" "" | tr '\n' '|')"
fi

e2e_log "exit statuses"
mkdir -p "$E2E_TMP/one/Set"
: >"$E2E_TMP/one/Set/a.jpg"
run --tag one
expect_status 0 "--tag with every set tagged"
[ "$(ls "$E2E_TMP/one")" = "Set [1P-0 B]" ] || e2e_fail "one: $(ls "$E2E_TMP/one")"
grep -qxF "1 set: 1 renamed, 0 already tagged, 0 left alone." "$E2E_TMP/out" ||
  e2e_fail "one set's summary: $(tail -n1 "$E2E_TMP/out")"
run --dry-run 不在
expect_status 2 "--dry-run on a missing folder"
grep -qxF "fenmarrow: no such folder: 不在" "$E2E_TMP/err" ||
  e2e_fail "missing folder said: $(cat "$E2E_TMP/err")"
if [ "$how" = linux ]; then
  # A home folder is refused whole: status 2, and its folders keep their names.
  mkdir -p "$E2E_TMP/home/Set"
  : >"$E2E_TMP/home/Set/a.jpg"
  HOME="$E2E_TMP/home" run --tag home
  expect_status 2 "--tag on the home folder"
  grep -qxF "fenmarrow: refused for safety, the user's home folder: $E2E_TMP/home" "$E2E_TMP/err" ||
    e2e_fail "home folder said: $(cat "$E2E_TMP/err")"
  [ "$(ls "$E2E_TMP/home")" = "Set" ] || e2e_fail "home: $(ls "$E2E_TMP/home")"
fi
e2e_log "dangerous places are refused, ordinary ones tagged"
mkdir -p "$E2E_TMP/dot/.config/x/Set"
: >"$E2E_TMP/dot/.config/x/Set/a.jpg"
if [ "$how" = wine ]; then
  # A hidden folder is one with the attribute on Windows.
  wine cmd /c attrib +h "$(winepath -w "$E2E_TMP/dot/.config")" /d >/dev/null 2>&1 ||
    e2e_fail "attrib +h .config"
fi
run --tag dot/.config/x
expect_status 2 "--tag in a hidden folder"
grep -qF "refused for safety, a hidden folder, or one inside a hidden folder" "$E2E_TMP/err" ||
  e2e_fail "hidden folder said: $(cat "$E2E_TMP/err")"
[ "$(ls "$E2E_TMP/dot/.config/x")" = "Set" ] || e2e_fail "renamed in a hidden folder"
if [ "$how" = wine ]; then
  # An .exe saved into a program's folder in AppData.
  app=$(find "$WINEPREFIX/drive_c/users" -maxdepth 3 -type d -path '*/AppData/Roaming' | head -n1)
  app="$app/SomeApp"
  mkdir -p "$app/Set"
  : >"$app/Set/a.jpg"
  run --tag "$(winepath -w "$app")"
  expect_status 2 "--tag in AppData"
  grep -qF "it lies inside a folder the system relies on" "$E2E_TMP/err" ||
    e2e_fail "AppData said: $(cat "$E2E_TMP/err")"
  [ "$(ls "$app")" = "Set" ] || e2e_fail "renamed in AppData: $(ls "$app")"
elif unshare -m --propagation private true 2>/dev/null; then
  # The system's trees and the users' places, each a fresh tmpfs in a mount
  # namespace of its own, so that nothing real is touched whatever happens.
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY unshare -m --propagation private sh -eu -c '
    program=$1
    for place in /opt /srv /mnt /media; do mount -t tmpfs fenmarrow-e2e "$place"; done
    mkdir -p /media/ann/CARD
    mount -t tmpfs fenmarrow-card /media/ann/CARD
    for lib in /opt/SomeApp /srv/photos /mnt/photos /media/ann/CARD /media/ann/CARD/Trips; do
      mkdir -p "$lib/Set" && : >"$lib/Set/a.jpg"
    done
    mkdir -p /media/ann/CARD/DCIM/100CANON && : >/media/ann/CARD/DCIM/100CANON/IMG_1.jpg
    status=0; "$program" --tag /opt/SomeApp >/dev/null 2>&1 || status=$?
    echo "/opt/SomeApp $status $(ls /opt/SomeApp)"
    for lib in /srv/photos /mnt/photos /media/ann/CARD /media/ann/CARD/Trips; do
      status=0; "$program" --tag "$lib" >/dev/null 2>&1 || status=$?
      echo "$lib $status $(ls "$lib" | tr "\n" "|")"
    done
  ' sh "$program" >"$E2E_TMP/places" 2>&1 || status=$?
  [ "$status" = 0 ] || e2e_fail "the mount namespace failed: $(cat "$E2E_TMP/places")"
  while IFS= read -r line; do e2e_log "  $line"; done <"$E2E_TMP/places"
  grep -qxF "/opt/SomeApp 2 Set" "$E2E_TMP/places" || e2e_fail "/opt/SomeApp was not refused"
  grep -qxF "/srv/photos 0 Set [1P-0 B]|" "$E2E_TMP/places" || e2e_fail "/srv/photos"
  grep -qxF "/mnt/photos 0 Set [1P-0 B]|" "$E2E_TMP/places" || e2e_fail "/mnt/photos"
  # A camera's card is refused whole; a folder of the user's on it is a
  # library like any other.
  grep -qxF "/media/ann/CARD 2 DCIM|Set|Trips|" "$E2E_TMP/places" ||
    e2e_fail "/media/ann/CARD was not refused"
  grep -qxF "/media/ann/CARD/Trips 0 Set [1P-0 B]|" "$E2E_TMP/places" ||
    e2e_fail "/media/ann/CARD/Trips"
else
  e2e_log "no mount namespace here: the system's trees are checked by the unit tests only"
fi

if [ "$how" = linux ]; then
  e2e_log "no display: the window says so in one line"
  status=0
  (cd "$E2E_TMP" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program") \
    >"$E2E_TMP/out" 2>"$E2E_TMP/err" || status=$?
  expect_status 2 "the window with no display"
  [ "$(wc -l <"$E2E_TMP/err")" = 1 ] && [ ! -s "$E2E_TMP/out" ] ||
    e2e_fail "not one line: $(cat "$E2E_TMP/err" "$E2E_TMP/out")"
  for mode in --dry-run --tag --undo; do
    grep -qF -- "$mode" "$E2E_TMP/err" || e2e_fail "the line does not name $mode: $(cat "$E2E_TMP/err")"
  done
fi

run --tag --undo one
expect_status 2 "two modes"
run --frob
expect_status 2 "an unknown option"
grep -q "usage" "$E2E_TMP/err" || e2e_fail "no usage after an unknown option"
run --version
expect_status 0 "--version"
grep -q "^fenmarrow [0-9]" "$E2E_TMP/out" || e2e_fail "--version said: $(cat "$E2E_TMP/out")"

if [ "$E2E_FAILURES" -ne 0 ]; then
  e2e_log "$E2E_FAILURES check(s) failed"
  exit 1
fi
e2e_log "all checks passed"
