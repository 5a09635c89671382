#!/usr/bin/env python3
"""Reads back what bench/share_proxy.py counted, per job, for the tables of
bench/run share and bench/rename_cap.sh.

    share_stats.py STATS_FILE PREFIX SETS ROUND_TRIP_MS

Takes the lines whose label is PREFIX/JOB/ROUND (one per timed mount) and
prints, for each JOB in the order first met, the medians over its rounds,
per set of the library (SETS sets):

    JOB requests stats listings renames other in-a-row most-in-flight

where stats are LSTAT, STAT and FSTAT requests, listings OPENDIR and
READDIR, renames RENAME and posix-rename@openssh.com, other the rest, and
in-a-row the time the share was kept busy divided by ROUND_TRIP_MS: the
round trips made one after another. most-in-flight is not per set.
"""
import statistics
import sys

GROUPS = {
    "stats": {"LSTAT", "STAT", "FSTAT"},
    "listings": {"OPENDIR", "READDIR"},
    "renames": {"RENAME", "posix-rename@openssh.com"},
}
COLUMNS = ["requests", "stats", "listings", "renames", "other", "in-a-row", "most-in-flight"]


def parse(line):
    fields = line.rstrip("\n").split("\t")
    label, values = fields[0], {}
    kinds = {}
    for field in fields[1:]:
        if "=" in field:
            kind, count = field.split("=", 1)
            kinds[kind] = int(count)
        else:
            name, value = field.rsplit(" ", 1)
            values[name] = float(value)
    return label, values, kinds


def figures(values, kinds, round_trip_ms):
    grouped = {group: sum(kinds.get(k, 0) for k in members) for group, members in GROUPS.items()}
    other = sum(kinds.values()) - sum(grouped.values())
    return {
        "requests": values["requests"],
        **grouped,
        "other": other,
        "in-a-row": values["busy-ms"] / round_trip_ms,
        "most-in-flight": values["most-in-flight"],
    }


def main():
    stats_file, prefix, sets, round_trip_ms = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(
        sys.argv[4])
    runs = {}
    with open(stats_file, encoding="utf-8") as source:
        for line in source:
            label, values, kinds = parse(line)
            if not label.startswith(prefix + "/"):
                continue
            job = label[len(prefix) + 1:].rsplit("/", 1)[0]
            runs.setdefault(job, []).append(figures(values, kinds, round_trip_ms))
    for job, samples in runs.items():
        cells = []
        for column in COLUMNS:
            value = statistics.median(sample[column] for sample in samples)
            cells.append(f"{value:.0f}" if column == "most-in-flight" else f"{value / sets:.1f}")
        print(job, *cells)


if __name__ == "__main__":
    main()
