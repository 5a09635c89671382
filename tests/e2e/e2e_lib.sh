# Shared by the end-to-end tests, demo.sh and packaging/test.sh: the log and
# the failures, the sample library of picture sets and its checks, and the
# box log. The X session is e2e_x.sh, the window scenario e2e_scenario.sh,
# the closes e2e_close.sh, the command line e2e_cli.sh.
# Sourced, not run. Callers set E2E_TMP (a scratch folder of their own).

# The rename journal of the Linux program goes to the scratch folder, not to
# the user's home. (The Windows one lives in the Wine prefix.)
export XDG_STATE_HOME="$E2E_TMP/state"

# The set lines of a command line's output, sorted: everything but the
# summary, which reads "1 set: …" or "40 sets: …".
e2e_set_lines() { grep -v ' sets\?: ' "$1" | LC_ALL=C sort; }

e2e_log() { echo "[e2e] $*" >&2; }
# A check that Wine answers otherwise than Windows, with the reason: test.sh
# lists these lines at the end of its run.
e2e_known_wine_difference() { echo "[ KNOWN WINE DIFFERENCE ] $*" >&2; }
# Whether ACTUAL is EXPECTED; if not, fails WHAT and shows the difference.
e2e_same() {
  local expected=$1 actual=$2 what=$3
  [ "$actual" != "$expected" ] || return 0
  e2e_fail "$what (expected < > actual)"
  diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") >&2 || true
  return 1
}
e2e_die() {
  echo "[e2e] ERROR: $*" >&2
  exit 1
}
E2E_FAILURES=0
# Where the program logs each box it shows (see e2e_check_box).
E2E_BOX_LOG="$E2E_TMP/box.log"
e2e_fail() {
  echo "[e2e] FAIL: $*" >&2
  E2E_FAILURES=$((E2E_FAILURES + 1))
}

# A file of exactly SIZE bytes. Small files get random bytes, so that the
# checksums tell them apart; big ones stay sparse.
e2e_file() {
  local path=$1 size=$2
  mkdir -p "$(dirname "$path")"
  if [ "$size" -le 1048576 ]; then
    head -c "$size" /dev/urandom >"$path"
  else
    : >"$path"
    truncate -s "$size" "$path"
  fi
}

# The library every test starts from. Sizes are chosen so that the tags are
# known exactly (see e2e_expect_first).
e2e_make_library() {
  local lib=$1
  mkdir -p "$lib"
  # 4 pictures (any case), 2 videos here and 1 in 视频, whose picture and the
  # text file count for the size only: 6144 bytes.
  e2e_file "$lib/Summer/a.jpg" 1000
  e2e_file "$lib/Summer/b.JPG" 24
  e2e_file "$lib/Summer/c.jpeg" 1024
  e2e_file "$lib/Summer/d.png" 512
  e2e_file "$lib/Summer/e.mp4" 1024
  e2e_file "$lib/Summer/f.MOV" 512
  e2e_file "$lib/Summer/视频/g.mkv" 1024
  e2e_file "$lib/Summer/视频/h.jpg" 512
  e2e_file "$lib/Summer/notes.txt" 512
  # A Chinese name whose bracket group is replaced: 1.5 MB.
  e2e_file "$lib/专辑 [中字]/1.jpg" 1048576
  e2e_file "$lib/专辑 [中字]/2.webp" 524288
  # The tag of an earlier pass is refreshed, not repeated.
  e2e_file "$lib/Trip [12P-3V 1.5 GB]/x.gif" 1536
  # A set that is itself named 视频 is tagged like any other.
  e2e_file "$lib/视频/a.ts" 2048
  e2e_file "$lib/视频/b.wmv" 1024
  # Taken's new name belongs to another folder, which keeps it.
  e2e_file "$lib/Taken/a.jpg" 1024
  e2e_file "$lib/Taken [1P-1 KB]/a.jpg" 1024
  # Hidden folders are no sets and are left alone: a dot name (which Wine
  # also hides), marked hidden on Windows too, and a repository's .git.
  e2e_file "$lib/.hidden/p.bmp" 2048
  if declare -F e2e_mark_hidden >/dev/null; then e2e_mark_hidden "$lib/.hidden"; fi
  e2e_file "$lib/.git/objects/pack.png" 100
  if declare -F e2e_mark_hidden >/dev/null; then e2e_mark_hidden "$lib/.git"; fi
  mkdir -p "$lib/Empty"
  # 1.25 GB, sparse.
  e2e_file "$lib/Big/movie.MP4" 1342177280
  # Pictures below the first level count for the size only.
  e2e_file "$lib/Deep/y.tif" 50
  e2e_file "$lib/Deep/sub/sub2/x.jpg" 100
  # A name code page 936 cannot hold is tagged through its Unicode text.
  e2e_file "$lib/Smile 😀/p.jpg" 10
  e2e_file "$lib/readme.txt" 300
}

# Folder names expected after the first pass (and after a second one with
# nothing changed), one per line, besides the program file.
e2e_expect_first() {
  printf '%s\n' ".git" ".hidden" "Big [1V 1.25 GB]" "Deep [1P-150 B]" "Empty [0 B]" \
    "Smile 😀 [1P-10 B]" "Summer [4P-3V 6 KB]" "Taken" "Taken [1P-1 KB]" "Trip [1P-1.5 KB]" \
    "readme.txt" "专辑 [2P-1.5 MB]" "视频 [2V 3 KB]"
}

# Changes made before the third pass, and the names expected after it: new
# files refresh two tags, and Taken gets its name once the other folder left.
e2e_change_library() {
  local lib=$1
  e2e_file "$lib/Summer [4P-3V 6 KB]/new.jpg" 1024
  e2e_file "$lib/Empty [0 B]/clip.avi" 1
  rm -rf "$lib/Taken [1P-1 KB]"
}
e2e_expect_third() {
  printf '%s\n' ".git" ".hidden" "Big [1V 1.25 GB]" "Deep [1P-150 B]" "Empty [1V 1 B]" \
    "Smile 😀 [1P-10 B]" "Summer [5P-3V 7 KB]" "Taken [1P-1 KB]" "Trip [1P-1.5 KB]" \
    "readme.txt" "专辑 [2P-1.5 MB]" "视频 [2V 3 KB]"
}

# The names in a folder, sorted bytewise, without the program file.
e2e_names() {
  local lib=$1 program=$2
  (cd "$lib" && ls -1A) | grep -vxF "$program" | LC_ALL=C sort
}

e2e_check_names() {
  local lib=$1 program=$2 expected=$3 what=$4
  local actual
  actual=$(e2e_names "$lib" "$program")
  expected=$(printf '%s\n' "$expected" | LC_ALL=C sort)
  if e2e_same "$expected" "$actual" "$what: folder names differ"; then
    e2e_log "$what: all $(printf '%s\n' "$actual" | wc -l) names as expected"
  fi
}

# Every file's checksum, keyed by the inode of its top folder (which a rename
# keeps) and its path below that folder, so that renames don't show but any
# change of a byte, a lost file or a moved one does.
e2e_checksums() {
  local lib=$1
  (
    cd "$lib" || exit 1
    find . -mindepth 1 -type f -print0 | while IFS= read -r -d '' file; do
      local rel=${file#./} top rest key
      top=${rel%%/*}
      if [ "$top" = "$rel" ]; then
        key="file:$rel"
      else
        rest=${rel#*/}
        key="$(stat -c %i "$top")/$rest"
      fi
      printf '%s %s %s\n' "$(sha256sum <"$file" | cut -d' ' -f1)" "$(stat -c %s "$file")" "$key"
    done | LC_ALL=C sort
  )
}

e2e_check_checksums() {
  local before=$1 after=$2 what=$3
  if e2e_same "$before" "$after" "$what: file contents changed"; then
    e2e_log "$what: every file's bytes unchanged ($(printf '%s\n' "$after" | wc -l) files)"
  fi
}

# --- The box's text -----------------------------------------------------------
# The program appends every box it shows to the file named by
# FENMARROW_BOX_LOG (the driver points it at E2E_BOX_LOG): "=== caption",
# the text, "=== end".

# The boxes logged so far, as they were written.
e2e_box_log() { cat "$E2E_BOX_LOG" 2>/dev/null || true; }

# A box's text made comparable: the list of folders not renamed (the lines
# after "以下文件夹未能重命名（共 N 个）：") in bytewise order, since the order
# of a folder listing is the file system's; every line is kept word for word.
e2e_box_normal() {
  awk 'listing { print | "LC_ALL=C sort"; next } { print } /^以下文件夹.*（共 [0-9]+ 个）：$/ { listing = 1 }'
}

# Checks that exactly one box was shown since the log was emptied, with the
# caption "信息：" and the text EXPECTED (failure lines in any order).
e2e_check_box() {
  local expected=$1 what=$2 log want
  log=$(e2e_box_log)
  want=$(printf '=== 信息：\n%s\n=== end' "$expected")
  if [ "$(printf '%s\n' "$log" | e2e_box_normal)" != "$(printf '%s\n' "$want" | e2e_box_normal)" ]; then
    e2e_fail "$what: the box's text differs (expected < > shown)"
    diff <(printf '%s\n' "$want") <(printf '%s\n' "$log") >&2 || true
  else
    e2e_log "$what: the box said, word for word: $(printf '%s' "$expected" | tr '\n' '|')"
  fi
}

# The texts the box must show after each pass over the sample library: the
# folders left alone and why. "Smile 😀" is tagged through its Unicode text,
# so only Taken is left, until the folder that held its name is gone; hidden
# folders are not mentioned.
e2e_expect_box_first() {
  printf '%s\n' "Done" "" "以下文件夹未能重命名（共 1 个）：" "Taken：已有同名的文件或文件夹"
}
e2e_expect_box_third() {
  printf '%s\n' "Done"
}
