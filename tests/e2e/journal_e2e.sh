#!/usr/bin/env bash
# End-to-end test of the rename journal and undo through the real program's
# --tag and --undo, on Linux or through Wine: a damaged journal before a
# pass, two passes at once on two libraries and on one, an old name taken
# before the undo, other spellings of the folder (Windows), and passes
# killed at random moments, then undone.
# Usage: journal_e2e.sh PROGRAM linux|wine
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "$1")
how=$2

E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/fenmarrow-journal-e2e.XXXXXX")
# shellcheck source=e2e_lib.sh
. "$here/e2e_lib.sh"
# shellcheck source=e2e_cli.sh
. "$here/e2e_cli.sh"

trap 'e2e_cli_cleanup "$how"' EXIT

# Chinese paths and code page 936, with the command line's lines in English,
# which the checks read (cli_e2e.sh checks them in Chinese too).
export LANG=zh_CN.UTF-8 LC_MESSAGES=en_US.UTF-8
unset LC_ALL
e2e_cli_setup "$how"
# One server for all runs, as on a desktop where Wine is already up.
if [ "$how" = wine ]; then wineserver -p >/dev/null 2>&1; fi

# The folder as the program is given it: the Linux path, or Z:\… for Wine
# (built here: winepath cuts long paths).
native() {
  if [ "$how" = wine ]; then printf 'Z:%s' "${1//\//\\}"; else printf '%s' "$1"; fi
}

# Runs the program in the background with its output in $E2E_TMP/$1.out and
# .err; the process id in $started.
start() {
  local name=$1
  shift
  e2e_cli_exec "$how" "$program" "$@" >"$E2E_TMP/$name.out" 2>"$E2E_TMP/$name.err" &
  started=$!
}

# Runs the program to its end; its status in $status.
run() {
  local name=$1
  shift
  start "$name" "$@"
  status=0
  wait "$started" || status=$?
  sed -i 's/\r$//' "$E2E_TMP/$name.out" "$E2E_TMP/$name.err"
}

expect_status() {
  local expected=$1 what=$2 name=$3
  [ "$status" = "$expected" ] || {
    e2e_fail "$what: exit status $status, expected $expected"
    sed 's/^/  out: /' "$E2E_TMP/$name.out" >&2
    sed 's/^/  err: /' "$E2E_TMP/$name.err" >&2
  }
}

# COUNT sets "S0001" … in LIB, each with one picture holding its own name.
make_sets() {
  local lib=$1 count=$2 i
  mkdir -p "$lib"
  for i in $(seq -f '%04.0f' 1 "$count"); do
    mkdir "$lib/S$i"
    printf '%s\n' "$i" >"$lib/S$i/p.jpg"
  done
}

# Every file's name below LIB with its bytes, one line each, in a stable
# order: the set folder's inode stands for its name, which a rename changes.
contents() {
  (cd "$1" && find . -mindepth 2 -type f -printf '%h %f ' -exec cat {} \; |
    while read -r dir file rest; do
      printf '%s %s %s\n' "$(stat -c %i "$dir")" "$file" "$rest"
    done | LC_ALL=C sort)
}

e2e_log "a damaged last line before a pass: undo takes back that pass only"
for damage in torn zeros; do
  lib="$E2E_TMP/damaged-$damage"
  make_sets "$lib" 3
  run tag1 --tag "$(native "$lib")"
  expect_status 0 "first --tag ($damage)" tag1
  after_first=$(e2e_names "$lib" "")
  if [ "$damage" = torn ]; then
    printf 'Set 9999\tSet 9999 [1P' >>"$journal"
  else
    printf 'Set 9999\tSet 9999 [1P-1 B]' >>"$journal"
    head -c 512 /dev/zero >>"$journal"
  fi
  printf 'x\n' >>"$lib/S0001 [1P-5 B]/q.jpg"
  printf 'y\n' >>"$lib/S0002 [1P-5 B]/q.jpg"
  run tag2 --tag "$(native "$lib")"
  expect_status 0 "second --tag ($damage)" tag2
  run undo --undo "$(native "$lib")"
  expect_status 0 "--undo ($damage)" undo
  grep -q "^2 restored, 0 left alone" "$E2E_TMP/undo.out" ||
    e2e_fail "--undo ($damage) said: $(cat "$E2E_TMP/undo.out")"
  [ "$(e2e_names "$lib" "")" = "$after_first" ] ||
    e2e_fail "--undo ($damage) did not bring back the names of the first pass: $(e2e_names "$lib" "")"
done

e2e_log "--tag at once on two libraries of 300 sets: each undo restores its own"
make_sets "$E2E_TMP/one" 300
make_sets "$E2E_TMP/two" 300
original=$(e2e_names "$E2E_TMP/one" "")
before_one=$(contents "$E2E_TMP/one")
before_two=$(contents "$E2E_TMP/two")
start one --tag "$(native "$E2E_TMP/one")"
first=$started
start two --tag "$(native "$E2E_TMP/two")"
second=$started
status_one=0
status_two=0
wait "$first" || status_one=$?
wait "$second" || status_two=$?
[ "$status_one$status_two" = 00 ] || e2e_fail "two --tag at once: exit statuses $status_one $status_two"
for lib in one two; do
  [ "$(ls "$E2E_TMP/$lib" | grep -c ' \[1P-5 B\]$')" = 300 ] || e2e_fail "$lib: not every set tagged"
  run undo --undo "$(native "$E2E_TMP/$lib")"
  expect_status 0 "--undo $lib" undo
  grep -q "^300 restored, 0 left alone" "$E2E_TMP/undo.out" ||
    e2e_fail "--undo $lib said: $(cat "$E2E_TMP/undo.out")"
  [ "$(e2e_names "$E2E_TMP/$lib" "")" = "$original" ] || e2e_fail "$lib: names not restored"
done
[ "$(contents "$E2E_TMP/one")" = "$before_one" ] || e2e_fail "one: a file changed"
[ "$(contents "$E2E_TMP/two")" = "$before_two" ] || e2e_fail "two: a file changed"

# Starts --tag on FOLDER (output NAME.out) and stops it as soon as its
# first renames are on record, so that it holds the library; its process id
# in $held, frozen until `kill -CONT`.
hold_pass() {
  local name=$1 folder=$2 tags_before step idle
  tags_before=$(grep -ac '^#tag' "$journal" || true)
  start "$name" --tag "$folder"
  held=$started
  kill -STOP "$held"
  # A pipe nobody writes to: "read -t" on it waits without starting a process.
  exec {idle}<> <(:)
  for step in $(seq 1 20000); do
    kill -CONT "$held"
    read -r -t 0.002 -u "$idle" _ || true
    kill -STOP "$held"
    [ "$(grep -ac '^#tag' "$journal" || true)" -le "$tags_before" ] || break
  done
  exec {idle}<&-
  e2e_log "the pass stopped after $step steps with its first renames on record"
}

e2e_log "two passes at once on one library: the second renames nothing, exit 2"
hold_pass first "$(native "$E2E_TMP/one")"
first=$held
run second --tag "$(native "$E2E_TMP/one" | sed 's/$/\//')"
expect_status 2 "a second --tag while the first runs" second
grep -qF "another pass or undo over this folder is running" "$E2E_TMP/second.err" ||
  e2e_fail "the second --tag said: $(cat "$E2E_TMP/second.err")"
[ ! -s "$E2E_TMP/second.out" ] || e2e_fail "the second --tag listed sets: $(head -3 "$E2E_TMP/second.out")"
run busy-undo --undo "$(native "$E2E_TMP/one")"
expect_status 2 "--undo while a pass runs" busy-undo
kill -CONT "$first"
status=0
wait "$first" || status=$?
expect_status 0 "the first --tag, let go on" first
run undo --undo "$(native "$E2E_TMP/one")"
grep -q "^300 restored, 0 left alone" "$E2E_TMP/undo.out" ||
  e2e_fail "--undo after the two passes said: $(cat "$E2E_TMP/undo.out")"

e2e_log "an old name taken by a folder before the undo: listed, exit 1, the rest restored"
lib="$E2E_TMP/taken"
make_sets "$lib" 3
original=$(e2e_names "$lib" "")
run tag --tag "$(native "$lib")"
mkdir "$lib/S0002"
run undo --undo "$(native "$lib")"
expect_status 1 "--undo with an old name taken" undo
grep -qxF "S0002 [1P-5 B] (left alone: a file or folder already has the new name; was S0002)" \
  "$E2E_TMP/undo.out" || e2e_fail "S0002 is not listed: $(cat "$E2E_TMP/undo.out")"
grep -q "^2 restored, 1 left alone" "$E2E_TMP/undo.out" ||
  e2e_fail "--undo said: $(cat "$E2E_TMP/undo.out")"
[ "$(e2e_names "$lib" "")" = "$(printf '%s\n' S0001 S0002 'S0002 [1P-5 B]' S0003)" ] ||
  e2e_fail "after the undo: $(e2e_names "$lib" "")"

if [ "$how" = wine ]; then
  e2e_log "undo under other spellings of the folder (Windows)"
  lib="$E2E_TMP/SpeltLibrary2020"
  make_sets "$lib" 2
  original=$(e2e_names "$lib" "")
  long=$(native "$lib")
  lower=$(printf '%s' "$long" | tr 'A-Z\\' 'a-z/')
  # The 8.3 name Windows (and Wine) give the folder, as "dir /x" lists it.
  # Only the listing counts: a status of cmd's own must neither end the
  # script unseen (pipefail) nor pass for a name.
  wine cmd /c "dir /x $(native "$E2E_TMP")" >"$E2E_TMP/dir.out" 2>"$E2E_TMP/dir.err" || true
  short=$(tr -d '\r' <"$E2E_TMP/dir.out" | awk '$NF == "SpeltLibrary2020" { print $(NF - 1) }')
  case "$short" in
    *"~"*) short="$(native "$E2E_TMP")\\$short" ;;
    *) e2e_fail "no 8.3 name for $long: '$short'; cmd said: $(tail -n 3 "$E2E_TMP/dir.err")" ;;
  esac
  for spelling in "$lower/" "$(printf '%s' "$long" | tr 'a-z' 'A-Z')\\" "$short"; do
    run tag --tag "$long"
    run undo --undo "$spelling"
    expect_status 0 "--undo as $spelling" undo
    [ "$(e2e_names "$lib" "")" = "$original" ] ||
      e2e_fail "--undo as $spelling did not restore: $(cat "$E2E_TMP/undo.out")"
  done
fi

if [ "$how" = wine ]; then
  e2e_log "one library through a drive letter and through Z: (Windows)"
  # Y: is the library's parent, as a mapped or subst drive would be.
  parent="$E2E_TMP/letters"
  lib="$parent/Lib"
  make_sets "$lib" 300
  original=$(e2e_names "$lib" "")
  ln -sfn "$parent" "$WINEPREFIX/dosdevices/y:"
  by_letter='Y:\Lib'
  by_z=$(native "$lib")
  # Each pair: the spelling the pass is given, then the one the undo is given.
  while IFS='|' read -r tag_as undo_as; do
    run tag --tag "$tag_as"
    expect_status 0 "--tag as $tag_as" tag
    [ "$(ls "$lib" | grep -c ' \[1P-5 B\]$')" = 300 ] || e2e_fail "--tag as $tag_as: not all tagged"
    run undo --undo "$undo_as"
    expect_status 0 "--undo as $undo_as after --tag as $tag_as" undo
    grep -q "^300 restored, 0 left alone" "$E2E_TMP/undo.out" ||
      e2e_fail "--undo as $undo_as said: $(cat "$E2E_TMP/undo.out")"
    [ "$(e2e_names "$lib" "")" = "$original" ] ||
      e2e_fail "--undo as $undo_as did not restore the pass made as $tag_as"
  done < <(printf '%s|%s\n' "$by_letter" "$by_z" "$by_z" "$by_letter" \
    "$by_letter" "$(printf '%s' "$by_z" | tr 'A-Z\\' 'a-z/')" "$by_z" "y:/lib")
  # While one program holds the library through one spelling, a second one
  # through the other renames nothing.
  while IFS='|' read -r hold_as try_as; do
    hold_pass holder "$hold_as"
    run other --tag "$try_as"
    expect_status 2 "--tag as $try_as while a pass as $hold_as runs" other
    grep -qF "another pass or undo over this folder is running" "$E2E_TMP/other.err" ||
      e2e_fail "--tag as $try_as said: $(cat "$E2E_TMP/other.err")"
    [ ! -s "$E2E_TMP/other.out" ] || e2e_fail "--tag as $try_as listed sets"
    kill -CONT "$held"
    status=0
    wait "$held" || status=$?
    expect_status 0 "the pass as $hold_as, let go on" holder
    run undo --undo "$try_as"
    grep -q "^300 restored, 0 left alone" "$E2E_TMP/undo.out" ||
      e2e_fail "--undo as $try_as after the held pass said: $(cat "$E2E_TMP/undo.out")"
  done < <(printf '%s|%s\n' "$by_letter" "$by_z" "$by_z" "$by_letter")
  rm -f "$WINEPREFIX/dosdevices/y:"
fi

e2e_log "passes of 1,500 sets killed at random moments, then undone"
lib="$E2E_TMP/killed"
make_sets "$lib" 1500
original=$(e2e_names "$lib" "")
before=$(contents "$lib")

# Starts --tag on the library and returns once its first renames are on
# record (the journal holds one more pass header), or the program ended.
start_pass_and_wait_for_record() {
  local tags
  tags=$(grep -ac '^#tag' "$journal" || true)
  start killed --tag "$(native "$lib")"
  while kill -0 "$started" 2>/dev/null &&
    [ "$(grep -ac '^#tag' "$journal" || true)" -le "$tags" ]; do
    sleep 0.005
  done
}

# The renames on record as done, in every pass of the journal.
done_marks() { grep -ac '^=' "$journal" || true; }

# One whole pass, to see that a pass runs to its end and is undone whole.
start_pass_and_wait_for_record
wait "$started" || true
run undo --undo "$(native "$lib")"
[ "$(e2e_names "$lib" "")" = "$original" ] || e2e_fail "the whole pass was not undone"
runs=6
[ "$how" = wine ] && runs=4
mid=0
for run_no in $(seq 1 $runs); do
  # A random moment of the renaming, told by the pass's own progress rather
  # than by the clock, which a loaded machine stretches: once a random
  # number of its renames are marked done.
  target=$((1 + RANDOM % 1400))
  marks=$(done_marks)
  start_pass_and_wait_for_record
  while kill -0 "$started" 2>/dev/null && [ $(($(done_marks) - marks)) -lt "$target" ]; do
    sleep 0.002
  done
  # As TerminateProcess would: at once, with no chance to tidy up.
  kill -KILL "$started" 2>/dev/null || true
  wait "$started" 2>/dev/null || true
  tagged=$(ls "$lib" | grep -c ' \[1P-5 B\]$' || true)
  if [ "$tagged" -lt 1500 ]; then mid=$((mid + 1)); fi
  run undo --undo "$(native "$lib")"
  e2e_log "run $run_no: killed after $target renames were marked, with $tagged sets tagged; undo: $(tail -n1 "$E2E_TMP/undo.out")"
  [ "$status" = 0 ] || e2e_fail "run $run_no: --undo exit status $status: $(cat "$E2E_TMP/undo.err")"
  [ "$(e2e_names "$lib" "")" = "$original" ] || e2e_fail "run $run_no: not every name is back"
done
[ "$(contents "$lib")" = "$before" ] || e2e_fail "a file changed in the killed passes"
[ $((mid * 2)) -gt "$runs" ] || e2e_fail "only $mid of $runs kills landed mid-pass"
e2e_log "$mid of $runs kills landed mid-pass"

if [ "$E2E_FAILURES" -ne 0 ]; then
  e2e_log "$E2E_FAILURES check(s) failed"
  exit 1
fi
e2e_log "all checks passed"
