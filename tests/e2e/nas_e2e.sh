#!/usr/bin/env bash
# End-to-end test on a real Samba share (tests/e2e/nas_lib.sh): the command
# line's --tag, --dry-run and --undo over the smbnetfs mount (Linux) or a
# Wine drive letter on it (Windows). Every file is checked on the server's
# own folder. Usage: nas_e2e.sh PROGRAM linux|wine
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=nas_lib.sh
. "$here/nas_lib.sh"
nas_enter_namespace "$@"

program=$(realpath "$1")
how=$2
E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/fenmarrow-nas-e2e.XXXXXX")
# shellcheck source=e2e_lib.sh
. "$here/e2e_lib.sh"
# shellcheck source=e2e_cli.sh
. "$here/e2e_cli.sh"
# shellcheck source=e2e_agree.sh
. "$here/e2e_agree.sh"
# Every way out: the program if it still runs, Wine (which may hold files
# on the mount), the mount and the server, then the scratch folder.
program_pid=
cleanup() {
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; fi
  if [ "$how" = wine ]; then wineserver -k 2>/dev/null || true; fi
  nas_stop
  e2e_cli_cleanup "$how"
}
trap cleanup EXIT

# Chinese paths and code page 936, with the command line's lines in English,
# which the checks read (cli_e2e.sh checks them in Chinese too).
export LANG=zh_CN.UTF-8 LC_MESSAGES=en_US.UTF-8
unset LC_ALL
nas_start
e2e_cli_setup "$how"
if [ "$how" = wine ]; then nas_map_drives; fi

server=$(nas_server)

# The names in a folder of the server, sorted bytewise.
server_names() { (cd "$server/$1" && ls -1A) | LC_ALL=C sort; }

# --- Tag, then undo: every name back, every byte as it was -------------------
case_tag_and_undo() {
  local folder=tag-undo lib before original
  e2e_log "tag, then undo, on the share"
  e2e_file "$server/$folder/Summer/a.jpg" 1000
  e2e_file "$server/$folder/Summer/b.png" 24
  e2e_file "$server/$folder/Summer/c.mp4" 1024
  e2e_file "$server/$folder/专辑 [中字]/1.jpg" 1048576
  e2e_file "$server/$folder/专辑 [中字]/2.webp" 524288
  e2e_file "$server/$folder/Trip [12P-3V 1.5 GB]/x.gif" 1536
  mkdir -p "$server/$folder/Empty"
  before=$(e2e_checksums "$server/$folder")
  original=$(server_names "$folder")
  lib=$(nas_library "$how" "$NAS_SHARE" "$folder")

  nas_run --tag "$lib"
  nas_expect_status 0 "--tag on the share"
  e2e_check_names "$server/$folder" "" "$(printf '%s\n' "Empty [0 B]" "Summer [2P-1V 2 KB]" \
    "Trip [1P-1.5 KB]" "专辑 [2P-1.5 MB]")" "--tag on the share, as the server holds it"
  e2e_check_checksums "$before" "$(e2e_checksums "$server/$folder")" "--tag on the share"

  nas_run --undo "$lib"
  nas_expect_status 0 "--undo on the share"
  grep -q "^4 restored, 0 left alone" "$E2E_TMP/out" ||
    e2e_fail "--undo on the share said: $(cat "$E2E_TMP/out")"
  [ "$(server_names "$folder")" = "$original" ] ||
    e2e_fail "--undo did not give every folder its name back: $(server_names "$folder" | tr '\n' '|')"
  e2e_check_checksums "$before" "$(e2e_checksums "$server/$folder")" "--undo on the share"
}

# --- Names Windows forbids: the share shows stand-ins, which keep them -------
case_stand_ins() {
  local folder=stand-ins lib before shown stand_in
  e2e_log "names with : and ? on the server"
  e2e_file "$server/$folder/Cosplay: 夏天/a.jpg" 10
  e2e_file "$server/$folder/What? Trip/b.jpg" 20
  e2e_file "$server/$folder/Plain/c.jpg" 30
  before=$(e2e_checksums "$server/$folder")
  lib=$(nas_library "$how" "$NAS_SHARE" "$folder")
  # What the share shows for them: names the server made up.
  shown=$( (cd "$(nas_mounted "$NAS_SHARE")/$folder" && ls -1) | grep -vxF Plain | LC_ALL=C sort)
  e2e_log "the share shows them as: $(printf '%s' "$shown" | tr '\n' ' ')"
  [ "$(printf '%s\n' "$shown" | grep -c '~')" = 2 ] ||
    e2e_fail "the share does not show two stand-in names: $shown"

  nas_run --dry-run "$lib"
  nas_expect_status 1 "--dry-run over stand-ins"
  local why="the share shows it under a stand-in name; renaming it would lose its real name"
  while IFS= read -r stand_in; do
    nas_expect_line "$E2E_TMP/out" "$stand_in (left alone: $why)" "--dry-run on $stand_in"
  done <<<"$shown"
  nas_run --tag "$lib"
  nas_expect_status 1 "--tag over stand-ins"
  nas_expect_line "$E2E_TMP/out" "3 sets: 1 renamed, 0 already tagged, 2 left alone." \
    "--tag over stand-ins"
  e2e_check_names "$server/$folder" "" "$(printf '%s\n' "Cosplay: 夏天" "Plain [1P-30 B]" \
    "What? Trip")" "the server keeps the names Windows forbids"
  e2e_check_checksums "$before" "$(e2e_checksums "$server/$folder")" "--tag over stand-ins"
}

# --- A read-only share: nothing renamed, the refusal said at once ------------
case_read_only() {
  local folder=read-only lib before original start took set reason
  # Enough sets that a pass which waited out a lock on each would show it.
  local sets="Alpha Beta Gamma Delta Epsilon Zeta Eta Theta Iota Kappa"
  e2e_log "a read-only share"
  for set in $sets; do e2e_file "$server/$folder/$set/a.jpg" 10; done
  before=$(e2e_checksums "$server/$folder")
  original=$(server_names "$folder")
  lib=$(nas_library "$how" "$NAS_SHARE_RO" "$folder")
  start=$(date +%s%N)
  nas_run --tag "$lib"
  took=$((($(date +%s%N) - start) / 1000000))
  e2e_log "the pass over the read-only share took $took ms for 10 sets"
  nas_expect_status 1 "--tag on a read-only share"
  [ "$(server_names "$folder")" = "$original" ] ||
    e2e_fail "a folder of the read-only share was renamed: $(server_names "$folder" | tr '\n' '|')"
  e2e_check_checksums "$before" "$(e2e_checksums "$server/$folder")" "a read-only share"
  if [ "$how" = wine ]; then
    # Samba answers the rename with NT_STATUS_MEDIA_WRITE_PROTECTED, which
    # smbnetfs passes on as EROFS; Wine makes that an access denied, and
    # then lets the folder's and its parent's opens on the FUSE mount
    # succeed, so the program takes it for a brief lock and waits it out
    # (2 s a set for the first few in a row, then one try each). Windows on
    # the share itself gets ERROR_WRITE_PROTECT, which the faults suite
    # injects.
    reason="a file in it is open in another program: close that program and try again"
  else
    reason="the disk or share is write-protected or read-only"
    grep -qF "every rename was refused, the disk or share is write-protected or read-only" \
      "$E2E_TMP/err" || e2e_fail "the refusal was not said once: $(cat "$E2E_TMP/err")"
  fi
  for set in $sets; do
    nas_expect_line "$E2E_TMP/out" "$set (left alone: $reason)" "the read-only share's $set"
  done
  nas_expect_line "$E2E_TMP/out" "10 sets: 0 renamed, 0 already tagged, 10 left alone." \
    "the read-only share's summary"
}

# --- A set renamed on the server while the pass runs -------------------------
# The pass renames in listing order, in batches of 32 once 64 sets are read:
# the last set the share lists is renamed on the server as soon as the
# pass's first rename shows there, far ahead of where the pass is.
case_renamed_during_the_pass() {
  local folder=moving lib before count=150 i order target renamed_at= moved=no n
  e2e_log "a set renamed on the server during the pass"
  for i in $(seq -w 1 $count); do e2e_file "$server/$folder/Set $i/a.jpg" 10; done
  before=$(e2e_checksums "$server/$folder")
  lib=$(nas_library "$how" "$NAS_SHARE" "$folder")
  # The order the pass takes the sets in is the share's listing order.
  order=$(ls -f "$(nas_mounted "$NAS_SHARE")/$folder" | grep -v '^\.\.\?$')
  target=$(printf '%s\n' "$order" | tail -n1)
  e2e_log "$count sets; the share lists \"$target\" last"
  (cd "$E2E_TMP" && e2e_cli_exec "$how" "$program" --tag "$lib") >"$E2E_TMP/out" \
    2>"$E2E_TMP/err" &
  program_pid=$!
  # Wait for the event: the first tagged name on the server's own folder.
  for i in $(seq 12000); do
    if ls "$server/$folder" | grep -q '\]$'; then
      renamed_at=$i
      break
    fi
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.01
  done
  # The pass may have ended between a look and the next: what it renamed
  # then shows now, and the set is found gone from under mv below.
  if [ -z "$renamed_at" ] && ls "$server/$folder" | grep -q '\]$'; then renamed_at=end; fi
  if [ -n "$renamed_at" ] && mv -T "$server/$folder/$target" "$server/$folder/$target moved" \
    2>/dev/null; then
    moved=yes
    n=$(ls "$server/$folder" | grep -c '\]$' || true)
    e2e_log "renamed \"$target\" on the server once $n set(s) had their tags"
  fi
  status=0
  wait "$program_pid" || status=$?
  program_pid=
  sed -i 's/\r$//' "$E2E_TMP/out" "$E2E_TMP/err"
  if [ -z "$renamed_at" ]; then
    e2e_fail "the pass never renamed a set on the server (status $status): $(tail -n3 "$E2E_TMP/out")"
    return 0
  fi
  if [ "$moved" = no ]; then
    # The pass was already past the last set: it could not be tried.
    echo "[e2e] SKIPPED the set renamed during the pass: the pass had already renamed" \
      "\"$target\" when its first rename showed on the server" >&2
    return 0
  fi
  nas_expect_status 1 "--tag with a set renamed on the server"
  nas_expect_line "$E2E_TMP/out" "$target (left alone: the folder is gone)" \
    "the set renamed on the server"
  nas_expect_line "$E2E_TMP/out" "$count sets: $((count - 1)) renamed, 0 already tagged, 1 left alone." \
    "the pass with a set renamed on the server"
  [ -f "$server/$folder/$target moved/a.jpg" ] ||
    e2e_fail "the folder renamed on the server lost its name or its file"
  [ "$(ls "$server/$folder" | grep -c '^Set [0-9]* \[1P-10 B\]$')" = $((count - 1)) ] ||
    e2e_fail "not every other set carries its tag: $(ls "$server/$folder" | grep -v '\]$' | tr '\n' '|')"
  e2e_check_checksums "$before" "$(e2e_checksums "$server/$folder")" \
    "a set renamed on the server during the pass"
}

# --- The dry run and the pass decide each set alike --------------------------
# Samba finds a name in any letter case: a set whose new name differs from
# an existing one only in case is left alone by both.
case_dry_run_agrees() {
  local folder=agree before
  e2e_log "--dry-run and --tag on the share agree set by set"
  agree_make_library "$server/$folder"
  before=$(e2e_checksums "$server/$folder")
  agree_check nas_run "$(nas_library "$how" "$NAS_SHARE" "$folder")" "$server/$folder" yes \
    "the share"
  e2e_check_checksums "$before" "$(e2e_checksums "$server/$folder")" "the share's agreement"
}

case_tag_and_undo
case_stand_ins
# Before the others: a pass that hands smbnetfs an over-long name breaks the
# mount for every case after it.
case_dry_run_agrees
case_read_only
case_renamed_during_the_pass

if [ "$E2E_FAILURES" -ne 0 ]; then
  e2e_log "$E2E_FAILURES check(s) failed"
  exit 1
fi
e2e_log "all checks passed"
