#!/usr/bin/env python3
"""Writes the manual page fenmarrow(1) from what the program's --help prints.

The synopsis, the options, what FOLDER defaults to and the exit statuses are
read from the help text, which the program prints in Chinese and English
("中文 / English"); the manual takes the English. The rest of the page is
packaging/fenmarrow.1.in. A help text this script cannot read stops the
build, rather than ship a page that says something else than --help.

make_manual.py PROGRAM TEMPLATE CHANGELOG OUTPUT
"""
import email.utils
import re
import subprocess
import sys


def fail(message):
    sys.exit("make_manual.py: " + message)


def english(text):
    """The English half of "中文 / English"; text with no Chinese half as is."""
    text = text.strip()
    if text.startswith("(") and text.endswith(")"):
        return "(" + english(text[1:-1]) + ")"
    return text.split(" / ", 1)[1].strip() if " / " in text else text


def roff(text):
    """Plain text as roff: options in bold, FOLDER in italics, no requests."""
    text = text.replace("\\", "\\e")

    def word(match):
        token = match.group(0)
        if token.startswith("-"):
            return "\\fB" + token.replace("-", "\\-") + "\\fR"
        return "\\fI" + token + "\\fR"

    text = re.sub(r"(?<![\w-])--?[A-Za-z][\w-]*|\bFOLDER\b", word, text)
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text


def parse_help(help_text):
    synopsis = None
    options = []  # (name, description)
    paragraphs = []  # English lines outside the option list
    status_text = None
    for line in help_text.splitlines():
        if not line.strip():
            continue
        if status_text is not None:
            status_text += " " + line.strip()
            continue
        usage = re.search(r"usage:\s*(.*)$", line, re.IGNORECASE)
        if synopsis is None and usage:
            synopsis = usage.group(1).strip()
            continue
        status = re.search(r"exit status:\s*(.*)$", line, re.IGNORECASE)
        if status:
            status_text = status.group(1).strip()
            continue
        option = re.match(r"^\s+(\S.*?)\s{2,}(\S.*)$", line)
        if option:
            options.append((english(option.group(1)), english(option.group(2))))
            continue
        paragraphs.append(english(line))
    if not synopsis:
        fail("no 'usage:' line in the help text")
    if not options:
        fail("no options in the help text")
    if status_text is None:
        fail("no 'exit status:' in the help text")
    statuses = re.findall(r"(\d+)\s+(.+?)(?=;\s*\d+\s|$)", status_text)
    if not statuses:
        fail("the exit statuses could not be read: " + status_text)
    statuses = [(code, english(text).rstrip(";.").strip()) for code, text in statuses]
    return synopsis, options, paragraphs, statuses


def synopsis_roff(synopsis):
    program, _, rest = synopsis.partition(" ")
    return ".B " + program + "\n" + roff(rest)


def options_roff(options):
    lines = []
    for name, description in options:
        lines += [".TP", roff(name), roff(description[:1].upper() + description[1:]) + "."]
    return "\n".join(lines)


def statuses_roff(statuses):
    lines = []
    for code, text in statuses:
        lines += [".TP", ".B " + code, roff(text[:1].upper() + text[1:]) + "."]
    return "\n".join(lines)


def changelog_date(path):
    with open(path, encoding="utf-8") as changelog:
        for line in changelog:
            if line.startswith(" -- "):
                stamp = line.split(">", 1)[1].strip()
                return email.utils.parsedate_to_datetime(stamp).strftime("%Y-%m-%d")
    fail("no trailer line in " + path)


def run(program, option):
    result = subprocess.run([program, option], capture_output=True, check=False)
    if result.returncode != 0:
        fail(f"{program} {option} exited with {result.returncode}: "
             + result.stderr.decode("utf-8", "replace"))
    return result.stdout.decode("utf-8")


def main():
    if len(sys.argv) != 5:
        fail("usage: make_manual.py PROGRAM TEMPLATE CHANGELOG OUTPUT")
    program, template_path, changelog_path, output_path = sys.argv[1:]
    synopsis, options, paragraphs, statuses = parse_help(run(program, "--help"))
    version = run(program, "--version").split()[-1]
    with open(template_path, encoding="utf-8") as template_file:
        page = template_file.read()
    fields = {
        "@DATE@": changelog_date(changelog_path),
        "@VERSION@": version,
        "@SYNOPSIS@": synopsis_roff(synopsis),
        "@OPTIONS@": options_roff(options),
        "@FOLDER@": "\n".join(roff(p) for p in paragraphs),
        "@EXIT_STATUS@": statuses_roff(statuses),
    }
    for key, value in fields.items():
        if key not in page:
            fail(f"{template_path} has no {key}")
        page = page.replace(key, value)
    with open(output_path, "w", encoding="utf-8") as output:
        output.write(page)


if __name__ == "__main__":
    main()
