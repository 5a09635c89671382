# The dry run and the pass must decide each set alike: a library whose sets
# are renamed or left alone for every reason a volume gives before the
# rename (a name taken in another letter case, by a file, by a folder; a new
# name over 255 bytes or 255 characters), run with --dry-run and then --tag,
# and compared set by set. Used on a local folder (cli_e2e.sh) and on the
# Samba share (nas_e2e.sh). Sourced after e2e_lib.sh, not run.

# A new name of 84 Chinese characters and the tag: 263 bytes, 95 characters.
agree_long_bytes() { printf '长%.0s' $(seq 84); }
# 250 letters and the tag: 261 characters.
agree_long_chars() { printf 'x%.0s' $(seq 250); }

# The cases, one a line: the set, what else is there, and the line both runs
# must print for it on a volume that keeps letter case apart and on one
# that folds it (a Samba share, every volume under Wine). Every picture is
# 100 bytes, so each new name ends in " [1P-100 B]".
agree_cases() {
  local taken="left alone: a file or folder already has the new name"
  local long="left alone: the new name is too long"
  local bytes chars
  bytes=$(agree_long_bytes)
  chars=$(agree_long_chars)
  printf '%s\t%s\t%s\t%s\n' \
    "Plain" "-" "Plain → Plain [1P-100 B]" "Plain → Plain [1P-100 B]" \
    "lower" "file:LOWER [1P-100 B]" "lower → lower [1P-100 B]" "lower ($taken)" \
    "Case" "folder:CASE [1P-100 B]" "Case → Case [1P-100 B]" "Case ($taken)" \
    "File" "file:File [1P-100 B]" "File ($taken)" "File ($taken)" \
    "Folder" "folder:Folder [1P-100 B]" "Folder ($taken)" "Folder ($taken)" \
    "$bytes" "-" "$bytes ($long)" "$bytes ($long)" \
    "$chars" "-" "$chars ($long)" "$chars ($long)"
}

# Makes the library of agree_cases in DIR. A folder that holds another
# set's new name is itself a set with its tag already.
agree_make_library() {
  local dir=$1 set other
  while IFS=$'\t' read -r set other _ _; do
    e2e_file "$dir/$set/a.jpg" 100
    case "$other" in
      file:*) e2e_file "$dir/${other#file:}" 100 ;;
      folder:*) e2e_file "$dir/${other#folder:}/a.jpg" 100 ;;
    esac
  done < <(agree_cases)
}

# The line of an output that is about the set NAME.
agree_line_of() {
  awk -v set="$1" 'index($0, set " ") == 1 && substr($0, length(set) + 2, 1) != "["' "$2"
}

# Runs --dry-run, then --tag, on the library of agree_cases through RUN (the
# caller's runner: RUN ARGS... leaves $status and $E2E_TMP/out) with FOLDER
# as the program is given it; DIR is the same folder as this script reaches
# it, FOLDS is yes where the volume ignores letter case. WHAT names the
# run. Fails each set whose lines differ from each other or from the table,
# and a pass that left the folder otherwise than it said.
agree_check() {
  local run=$1 folder=$2 dir=$3 folds=$4 what=$5
  local set other kept folded want dry tag ok=0 cases=0 new
  "$run" --dry-run "$folder"
  [ "$status" = 1 ] || e2e_fail "$what: --dry-run exit status $status, expected 1"
  cp "$E2E_TMP/out" "$E2E_TMP/agree-dry"
  "$run" --tag "$folder"
  [ "$status" = 1 ] || e2e_fail "$what: --tag exit status $status, expected 1"
  cp "$E2E_TMP/out" "$E2E_TMP/agree-tag"
  while IFS=$'\t' read -r set other kept folded; do
    cases=$((cases + 1))
    want=$kept
    [ "$folds" = yes ] && want=$folded
    dry=$(agree_line_of "$set" "$E2E_TMP/agree-dry")
    tag=$(agree_line_of "$set" "$E2E_TMP/agree-tag")
    if [ "$dry" != "$tag" ]; then
      e2e_fail "$what: ${set:0:20}…: --dry-run said \"$dry\", --tag \"$tag\""
    elif [ "$dry" != "$want" ]; then
      e2e_fail "$what: ${set:0:20}…: both said \"$dry\", expected \"$want\""
    else
      ok=$((ok + 1))
    fi
    # What --tag said is what the folder holds now.
    case "$tag" in
      *" → "*)
        new=${tag#* → }
        if [ ! -d "$dir/$new" ] || [ -e "$dir/$set" ]; then
          e2e_fail "$what: $set is not $new on disk"
        fi
        ;;
      *) [ -d "$dir/$set" ] || e2e_fail "$what: ${set:0:20}… was left alone but is gone" ;;
    esac
  done < <(agree_cases)
  # Every other line (the sets that carry their tag) and the counts agree too.
  [ "$(e2e_set_lines "$E2E_TMP/agree-dry")" = "$(e2e_set_lines "$E2E_TMP/agree-tag")" ] ||
    e2e_fail "$what: the set lines differ: $(diff <(e2e_set_lines "$E2E_TMP/agree-dry") \
      <(e2e_set_lines "$E2E_TMP/agree-tag") | tr '\n' '|')"
  local dry_sum tag_sum
  dry_sum=$(tail -n1 "$E2E_TMP/agree-dry")
  tag_sum=$(tail -n1 "$E2E_TMP/agree-tag")
  [ "$(sed 's/ to rename,/ renamed,/; s/; nothing was renamed\././' <<<"$dry_sum")" = "$tag_sum" ] ||
    e2e_fail "$what: the counts differ: $dry_sum / $tag_sum"
  e2e_log "$what: --dry-run and --tag agree on $ok of $cases sets"
}
