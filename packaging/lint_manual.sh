#!/usr/bin/env bash
# Formats the manual page with every groff warning on, and checks it with
# mandoc's linter; any warning of either fails. A missing tool skips the
# test (exit 77), unless <required> is ON.
#   lint_manual.sh <manual page> <required>
set -euo pipefail
manual=$1
source "$(dirname "$0")/need_tools.sh"
need_tools "${2:-OFF}" groff mandoc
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
exit "$status"
