#!/usr/bin/env python3
"""The renames' floor on a share: job (g) of bench/run share.

  rename_floor.py pairs LIBRARY OUT   writes OUT: each set's original name and
                                      the name the pass gives it, a line per
                                      set (LIBRARY tagged, LIBRARY.index beside)
  rename_floor.py run FOLDER PAIRS    renames each set of FOLDER to its new
                                      name with a bare rename(2), one after
                                      another, and nothing else

The run prints the pass's summary line ("visited N renamed N failed F"), so
that the share's checks read it as they read the pass's. Names travel as
bytes, tab-separated, as make_library's index has them.
"""
import os
import sys


def pairs(library, out):
    original = {}
    with open(library + ".index", "rb") as index:
        for line in index:
            inode, name = line.rstrip(b"\n").split(b"\t", 1)
            original[int(inode)] = name
    lines = []
    with os.scandir(os.fsencode(library)) as entries:
        for entry in entries:
            if not entry.is_dir(follow_symlinks=False):
                continue
            old = original.get(entry.inode())
            if old is not None and old != entry.name:
                lines.append(old + b"\t" + entry.name + b"\n")
    lines.sort()
    with open(out, "wb") as written:
        written.writelines(lines)
    print(f"{len(lines)} renames")


def run(folder, pairs_file):
    base = os.fsencode(folder)
    done = failed = 0
    with open(pairs_file, "rb") as listed:
        for line in listed:
            old, new = line.rstrip(b"\n").split(b"\t", 1)
            try:
                os.rename(os.path.join(base, old), os.path.join(base, new))
                done += 1
            except OSError as error:
                failed += 1
                print(f"{old!r}: {error}", file=sys.stderr)
    print(f"visited {done + failed} renamed {done} failed {failed}")


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "pairs":
        pairs(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 4 and sys.argv[1] == "run":
        run(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
