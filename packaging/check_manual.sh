#!/usr/bin/env bash
# Checks the manual page written at build time: man renders it without a
# warning, and it names every option and exit status that --help names.
# Usage: check_manual.sh PROGRAM MANUAL_PAGE
set -euo pipefail
program=$1 page=$2
failures=0
fail() {
  echo "check_manual.sh: $*" >&2
  failures=$((failures + 1))
}

warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null) ||
  fail "man cannot render $page"
[ -z "$warnings" ] || fail "man warns about $page: $warnings"
text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null | col -b)

help=$("$program" --help)
options=$(grep -oE '(^|[ [|])--[a-z][a-z-]*' <<<"$help" | grep -oE -- '--[a-z-]+' | sort -u)
[ -n "$options" ] || fail "no options read from --help"
for option in $options; do
  grep -qE -- "^ +$option( |$)" <<<"$text" || fail "the page does not list $option"
done
statuses=$(grep -oE '(:|;) ?[0-9]+ ' <<<"$(tr '\n' ' ' <<<"$help")" | grep -oE '[0-9]+' | sort -u)
[ -n "$statuses" ] || fail "no exit statuses read from --help"
section=$(sed -n '/^EXIT STATUS/,/^[A-Z]/p' <<<"$text")
for status in $statuses; do
  grep -qE "^ +$status " <<<"$section" || fail "the page does not list exit status $status"
done
[ "$failures" -eq 0 ] || exit 1
echo "check_manual.sh: $(wc -w <<<"$options") options and $(wc -w <<<"$statuses") exit statuses, rendered without warnings"
