#!/usr/bin/env bash
# Fails unless both programs name the same shared libraries, in the same
# order (the order the loader searches them in):
#   same_libraries.sh PROGRAM FLOOR
set -euo pipefail
needed() {
  readelf --dynamic "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
}
program=$(needed "$1")
floor=$(needed "$2")
if [ "$program" != "$floor" ]; then
  echo "the floor loads other libraries than the program:"
  diff <(echo "$program") <(echo "$floor") || true
  exit 1
fi
echo "$program" | tr '\n' ' '
echo
