#!/usr/bin/env bash
# Formats the manual page with every groff warning on, and checks it with
# mandoc's linter; any warning of either fails, and so does a line of the
# page wider than 80 columns as man shows it in a terminal of 80 columns,
# and text right after .RE, which man sets at the section's margin even
# inside an option (.IP or .PP must come first).
# A missing tool skips the test (exit 77), unless <required> is ON.
#   lint_manual.sh <manual page> <required>
set -euo pipefail
manual=$1
source "$(dirname "$0")/need_tools.sh"
need_tools "${2:-OFF}" groff mandoc man
status=0
if ! warnings=$(LC_ALL=C.UTF-8 groff -ww -man -z "$manual" 2>&1) || [ -n "$warnings" ]; then
  echo "groff warns about $manual:"
  echo "$warnings"
  status=1
fi
if ! warnings=$(mandoc -Tlint "$manual" 2>&1) || [ -n "$warnings" ]; then
  echo "mandoc warns about $manual:"
  echo "$warnings"
  status=1
fi
strays=$(awk 'previous == ".RE" && !/^\./ { print FILENAME ":" FNR ": " $0 } { previous = $0 }' "$manual")
if [ -n "$strays" ]; then
  echo "text right after .RE, at the section's margin; put .IP (in an option) or .PP before it:"
  echo "$strays"
  status=1
fi
# Counted in characters, not bytes: the page has curly quotes.
export LC_ALL=C.UTF-8
wide=$(MANWIDTH=80 MANPAGER=cat MAN_KEEP_FORMATTING= man -l "$manual" |
  while IFS= read -r line; do
    if [ ${#line} -gt 80 ]; then printf '%s\n' "$line"; fi
  done)
if [ -n "$wide" ]; then
  echo "$manual has lines wider than 80 columns at MANWIDTH=80:"
  echo "$wide"
  status=1
fi
exit "$status"
