#!/usr/bin/env python3
"""Pixel checks on screenshots of the Windows window, taken under Wine.

    shot_check.py layout SHOT_96 SHOT_SCALED SCALE
        The window at 96 DPI and at SCALE times that (1.5 for 144 DPI): the
        client area, the button, the title and the credit line must all
        scale by SCALE, within a pixel per side (a few for text, whose
        glyphs are hinted per size).
    shot_check.py button SHOT
        "执行" on the button is drawn as two real characters, not as the
        boxes a font draws for characters it does not have.
    shot_check.py text SHOT BOX_LOG
        The box's picture shows the text the program logged for it (the
        last box in BOX_LOG, the file FENMARROW_BOX_LOG names): every
        character is a real one (there is ink, and no tofu box among it),
        there is one line of text for each line of the log, and each line is
        as wide as its characters are: a Chinese character drawn as "?", as
        a conversion through code page 1252 leaves it, is half as wide.
    shot_check.py contrast SHOT
        The window at 96 DPI under a dark high-contrast scheme (a black
        button face, white button text): the title and the credit line are
        drawn in light ink on the dark face, not black on black.
    shot_check.py preview SHOT
        The preview window: its heading, rows, totals and button are drawn
        as real characters (ink, no tofu box among it) on many lines.
    shot_check.py preview-contrast SHOT
        The preview under a dark high-contrast scheme (black window and
        button faces, white text): mostly dark, with light text in it.
    shot_check.py scale SHOT_96 SHOT_SCALED SCALE
        The same window at 96 DPI and at SCALE times that: its size is SCALE
        times as large, within two pixels.

The width rule: a Chinese character (East Asian wide) takes one em, any
other character about half of one, and "?" too. The em is taken from the
tallest line, whose Chinese ink stands about 0.9 em high (a line of "?" and
Latin letters is lower, which only makes the rule stricter). A line passes
when its ink is wider than halfway between its width as logged and its
width with every Chinese character drawn as "?".

The tofu rule: a font without a character draws its "missing" glyph, a
hollow rectangle. Such a glyph is one connected stroke whose bounding box
has ink along nearly all of its four sides and almost none inside, and is
no wider than it is tall (the box's OK button is a wide rectangle). Chinese
characters whose outline is a box (口, 日) have ink inside or touch other
strokes; none of the texts checked here has a lone 口. On the button, the
two characters 执 and 行 must moreover differ from each other, which two
tofu boxes never do.

Screenshots are read through ImageMagick's `convert` as 8-bit grey PGM.
"""

import subprocess
import sys
import unicodedata

INK = 128  # darker than this is text
FAINT = 200  # small text is drawn grey: darker than this is its ink
WHITE = 250  # the button's face; the window around it is a grey


def load(path):
    data = subprocess.run(["convert", path, "-colorspace", "Gray", "-depth", "8", "pgm:-"],
                          check=True, capture_output=True).stdout
    # P5 <width> <height> <max> and one whitespace, then the bytes.
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:pos + 1 + width * height]
    return width, height, [pixels[y * width:(y + 1) * width] for y in range(height)]


def bbox(rows, test, area=None):
    """(left, top, right, bottom), inclusive, of the pixels passing test."""
    height, width = len(rows), len(rows[0])
    left, top, right, bottom = area or (0, 0, width - 1, height - 1)
    found = None
    for y in range(top, bottom + 1):
        row = rows[y]
        for x in range(left, right + 1):
            if test(row[x]):
                if found is None:
                    found = [x, y, x, y]
                else:
                    found[0] = min(found[0], x)
                    found[1] = min(found[1], y)
                    found[2] = max(found[2], x)
                    found[3] = max(found[3], y)
    return tuple(found) if found else None


def measure(path):
    width, height, rows = load(path)
    face = bbox(rows, lambda v: v >= WHITE)
    if face is None:
        raise SystemExit(f"{path}: no button face (white) found")
    title = bbox(rows, lambda v: v < FAINT, (0, 0, width - 1, face[1] - 2))
    credit = bbox(rows, lambda v: v < FAINT, (0, face[3] + 2, width - 1, height - 1))
    if title is None or credit is None:
        raise SystemExit(f"{path}: title or credit line not found")
    return {"client": (width, height), "button": face, "title": title, "credit": credit}


def check_layout(shot_96, shot_scaled, scale):
    base, scaled = measure(shot_96), measure(shot_scaled)
    failures = []

    def near(what, small, big, tolerance):
        want = small * scale
        ok = abs(big - want) <= tolerance
        print(f"  {what}: {small} at 96 DPI -> {big} (want {want:g} +-{tolerance})"
              f"{'' if ok else '  FAIL'}")
        if not ok:
            failures.append(what)

    near("client width", base["client"][0], scaled["client"][0], 2)
    near("client height", base["client"][1], scaled["client"][1], 2)
    # The button's face is the control less its border: its edges scale as
    # the control's do, give or take the border drawn at each size.
    for i, edge in enumerate(("left", "top", "right", "bottom")):
        near(f"button {edge}", base["button"][i] + (i >= 2), scaled["button"][i] + (i >= 2), 2)

    def centre(box):
        return ((box[0] + box[2] + 1) / 2, (box[1] + box[3] + 1) / 2)

    for name in ("title", "credit"):
        b, s = base[name], scaled[name]
        near(f"{name} centre x", centre(b)[0], centre(s)[0], 4)
        near(f"{name} centre y", centre(b)[1], centre(s)[1], 3)
        near(f"{name} ink height", b[3] - b[1] + 1, s[3] - s[1] + 1, max(3, (b[3] - b[1]) * 0.25))
    near("credit left", base["credit"][0], scaled["credit"][0], 3)
    return failures


def components(rows, area):
    """Connected strokes (8-neighbours) inside area, as pixel sets. Faint
    pixels count: a missing glyph's box is often drawn in grey."""
    left, top, right, bottom = area
    seen = set()
    found = []
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            if rows[y][x] >= FAINT or (x, y) in seen:
                continue
            stack, pixels = [(x, y)], set()
            seen.add((x, y))
            while stack:
                px, py = stack.pop()
                pixels.add((px, py))
                for nx in (px - 1, px, px + 1):
                    for ny in (py - 1, py, py + 1):
                        if (left <= nx <= right and top <= ny <= bottom and (nx, ny) not in seen
                                and rows[ny][nx] < FAINT):
                            seen.add((nx, ny))
                            stack.append((nx, ny))
            found.append(pixels)
    return found


def is_tofu(pixels):
    xs = [p[0] for p in pixels]
    ys = [p[1] for p in pixels]
    left, right, top, bottom = min(xs), max(xs), min(ys), max(ys)
    width, height = right - left + 1, bottom - top + 1
    # A missing glyph is a character cell: upright, and the size of text.
    # The box's own OK button is a rectangle too, but a wide one.
    if width < 5 or height < 7 or height > 48 or width > height * 1.2:
        return False

    def share(points):
        return sum(1 for p in points if p in pixels) / len(points)

    # Each side: the best of the outermost two lines, as strokes may be
    # hinted one pixel in.
    sides = [
        max(share([(x, top + d) for x in range(left, right + 1)]) for d in (0, 1)),
        max(share([(x, bottom - d) for x in range(left, right + 1)]) for d in (0, 1)),
        max(share([(left + d, y) for y in range(top, bottom + 1)]) for d in (0, 1)),
        max(share([(right - d, y) for y in range(top, bottom + 1)]) for d in (0, 1)),
    ]
    inside = [(x, y) for x in range(left + 2, right - 1) for y in range(top + 2, bottom - 1)]
    return min(sides) >= 0.85 and (not inside or share(inside) <= 0.15)


def check_text(path, area=None):
    width, height, rows = load(path)
    area = area or (0, 0, width - 1, height - 1)
    strokes = components(rows, area)
    ink = sum(len(s) for s in strokes)
    tofu = [s for s in strokes if is_tofu(s)]
    print(f"  {path}: {len(strokes)} strokes, {ink} ink pixels, {len(tofu)} tofu boxes")
    failures = []
    if ink < 20:
        failures.append("no text drawn")
    if tofu:
        boxes = [(min(p[0] for p in s), min(p[1] for p in s)) for s in tofu]
        failures.append(f"tofu boxes at {boxes}")
    return rows, strokes, failures


def box_text(log_path):
    """The text of the last box in the log: the lines between its "=== caption"
    and "=== end" lines."""
    with open(log_path, encoding="utf-8") as log:
        lines = log.read().split("\n")
    starts = [i for i, line in enumerate(lines) if line.startswith("=== ") and line != "=== end"]
    if not starts:
        raise SystemExit(f"{log_path}: no box logged")
    text = []
    for line in lines[starts[-1] + 1:]:
        if line == "=== end":
            return text
        text.append(line)
    raise SystemExit(f"{log_path}: the last box has no end")


def ink_bands(rows, width):
    """Runs of rows with ink, top to bottom, as (top, bottom) inclusive."""
    bands, top = [], None
    for y, row in enumerate(rows + [bytes(width)]):
        has_ink = y < len(rows) and any(v < FAINT for v in row)
        if has_ink and top is None:
            top = y
        elif not has_ink and top is not None:
            bands.append((top, y - 1))
            top = None
    return bands


def check_text_against_log(rows, log_path):
    width = len(rows[0])
    lines = [line for line in box_text(log_path) if line.strip()]
    bands = ink_bands(rows, width)
    # Below the text, the box's OK button.
    if len(bands) != len(lines) + 1:
        return [f"{len(bands) - 1} lines of text drawn above the button, {len(lines)} logged"]
    em = max(bottom - top + 1 for top, bottom in bands[:-1]) / 0.9
    failures = []
    for line, (top, bottom) in zip(lines, bands):
        ink = bbox(rows, lambda v: v < FAINT, (0, top, width - 1, bottom))
        drawn = ink[2] - ink[0] + 1
        wide = sum(1 for c in line if unicodedata.east_asian_width(c) in "WF")
        narrow = len(line) - wide
        as_logged = em * (wide + 0.5 * narrow)
        as_question_marks = em * 0.5 * (wide + narrow)
        least = (as_logged + as_question_marks) / 2
        ok = wide == 0 or drawn > least
        print(f"  {line!r}: {drawn} px wide (as logged about {as_logged:.0f}, with \"?\" for "
              f"Chinese {as_question_marks:.0f}){'' if ok else '  FAIL'}")
        if not ok:
            failures.append(f"{line!r} is drawn {drawn} px wide, too narrow for its characters")
    return failures


def check_button(path):
    width, height, rows = load(path)
    face = bbox(rows, lambda v: v >= WHITE)
    if face is None:
        return ["no button face found"]
    # Inside the face, clear of the border's anti-aliasing.
    area = (face[0] + 2, face[1] + 2, face[2] - 2, face[3] - 2)
    _, strokes, failures = check_text(path, area)
    text = bbox(rows, lambda v: v < INK, area)
    if text is None:
        return failures + ["no ink on the button"]
    # Two characters of one advance: split the ink in the middle.
    middle = (text[0] + text[2] + 1) // 2
    halves = []
    for left, right in ((text[0], middle - 1), (middle, text[2])):
        box = bbox(rows, lambda v: v < INK, (left, text[1], right, text[3]))
        if box is None:
            return failures + ["one character has no ink"]
        halves.append({(x - box[0], y - box[1])
                       for y in range(box[1], box[3] + 1) for x in range(box[0], box[2] + 1)
                       if rows[y][x] < INK})
    differ = len(halves[0] ^ halves[1]) / max(1, len(halves[0] | halves[1]))
    print(f"  the two characters differ in {differ:.0%} of their ink")
    if differ < 0.3:
        failures.append(f"the two characters look alike ({differ:.0%} apart): boxes, not 执行")
    return failures


# Where the title and the credit line are drawn in the client area at 96 DPI
# (kTitlePlace and kCreditPlace in app/window/window_layout.h): left, top, width, height.
TITLE_PLACE = (55, 24, 264, 64)
CREDIT_PLACE = (280, 144, 88, 16)
DARK = 64  # the face of a dark scheme is darker than this
LIGHT = 160  # and its text lighter than this


def check_contrast(path):
    width, height, rows = load(path)
    failures = []
    for name, (left, top, w, h), least in (("title", TITLE_PLACE, 40), ("credit", CREDIT_PLACE, 8)):
        right, bottom = min(left + w, width) - 1, min(top + h, height) - 1
        values = sorted(rows[y][x] for y in range(top, bottom + 1) for x in range(left, right + 1))
        face = values[len(values) // 2]
        light = sum(1 for v in values if v > LIGHT)
        print(f"  {name}: face {face}, {light} light ink pixels (want a face under {DARK} and "
              f"at least {least})")
        if face >= DARK:
            failures.append(f"the {name}'s face is not dark: the scheme did not apply")
        elif light < least:
            failures.append(f"the {name} is not readable on the dark face")
    return failures


# The preview lists a dozen rows under its heading, above its totals.
PREVIEW_LEAST_LINES = 8
PREVIEW_LEAST_LIGHT = 300


def check_preview(path):
    rows, _, failures = check_text(path)
    # Lines of text down the first column, clear of the lines a table may
    # draw between its columns; a row's border is a band too thin for text.
    width = len(rows[0])
    strip = [row[20:width // 5] for row in rows]
    lines = sum(1 for top, bottom in ink_bands(strip, len(strip[0])) if bottom - top >= 4)
    print(f"  {lines} lines of text (want at least {PREVIEW_LEAST_LINES})")
    if lines < PREVIEW_LEAST_LINES:
        failures.append(f"only {lines} lines of text drawn")
    return failures


def check_preview_contrast(path):
    width, height, rows = load(path)
    values = sorted(v for row in rows for v in row)
    face = values[len(values) // 2]
    light = sum(1 for v in values if v > LIGHT)
    print(f"  face {face}, {light} light pixels (want a face under {DARK} and at least "
          f"{PREVIEW_LEAST_LIGHT})")
    if face >= DARK:
        return ["the preview is not dark: the scheme did not apply"]
    if light < PREVIEW_LEAST_LIGHT:
        return ["the preview's text is not light on the dark scheme"]
    return []


def check_scale(shot_96, shot_scaled, scale):
    small, big = load(shot_96)[:2], load(shot_scaled)[:2]
    failures = []
    for what, a, b in (("width", small[0], big[0]), ("height", small[1], big[1])):
        ok = abs(b - a * scale) <= 2
        print(f"  {what}: {a} at 96 DPI -> {b} (want {a * scale:g} +-2){'' if ok else '  FAIL'}")
        if not ok:
            failures.append(f"the {what} did not scale")
    return failures


def main(argv):
    if len(argv) == 5 and argv[1] == "layout":
        failures = check_layout(argv[2], argv[3], float(argv[4]))
    elif len(argv) == 3 and argv[1] == "button":
        failures = check_button(argv[2])
    elif len(argv) == 4 and argv[1] == "text":
        rows, _, failures = check_text(argv[2])
        failures += check_text_against_log(rows, argv[3])
    elif len(argv) == 3 and argv[1] == "contrast":
        failures = check_contrast(argv[2])
    elif len(argv) == 3 and argv[1] == "preview":
        failures = check_preview(argv[2])
    elif len(argv) == 3 and argv[1] == "preview-contrast":
        failures = check_preview_contrast(argv[2])
    elif len(argv) == 5 and argv[1] == "scale":
        failures = check_scale(argv[2], argv[3], float(argv[4]))
    else:
        sys.stderr.write(__doc__)
        return 2
    for failure in failures:
        print(f"  FAIL: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
