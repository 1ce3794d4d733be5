#!/usr/bin/env bash
# Formats the manual page with every groff warning on; any warning fails.
#   lint_manual.sh <manual page>
set -euo pipefail
manual=$1
warnings=$(LC_ALL=C.UTF-8 groff -ww -man -z "$manual" 2>&1) || {
  echo "groff failed on $manual:"
  echo "$warnings"
  exit 1
}
if [ -n "$warnings" ]; then
  echo "groff warns about $manual:"
  echo "$warnings"
  exit 1
fi
