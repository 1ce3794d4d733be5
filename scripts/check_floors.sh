#!/usr/bin/env bash
# Fails when a part of the program includes a part above it. The parts
# stand in floors, lowest first; a part includes only itself and the
# floors below it:
#   0  run_control/      failures, exit codes, signals, safe text
#   1  score_file/       the data file
#   1  console/          the terminal
#   2  the reset tables  cleaner/reset_tables.*, which --clean applies too
#   3  script_commands/  --show, --clean and --undo
#   4  runner/           starts a run and ends it
#   5  cleaner/          the menu, the command line, the program's entry
# A test (*_test.cc) may reach higher, to run its part as the program does.
# Usage: check_floors.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# "<floor> <part>" of a path, or nothing for one outside the program.
floor_of() {
  case $1 in
    run_control/*) echo "0 run_control" ;;
    score_file/*) echo "1 score_file" ;;
    console/*) echo "1 console" ;;
    cleaner/reset_tables.*) echo "2 reset_tables" ;;
    script_commands/*) echo "3 script_commands" ;;
    runner/*) echo "4 runner" ;;
    cleaner/*) echo "5 cleaner" ;;
  esac
}

status=0
while IFS= read -r file; do
  read -r floor part <<<"$(floor_of "$file")"
  while IFS= read -r included; do
    case $included in
      *..*) echo "$file includes $included: name a part's file from the top" >&2; status=1 ;;
    esac
    target=$(floor_of "$included")
    [ -n "$target" ] || continue
    read -r to other <<<"$target"
    if ((to > floor)) || { ((to == floor)) && [ "$other" != "$part" ]; }; then
      echo "$file includes $included: $other is not below $part" >&2
      status=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find run_control score_file console script_commands runner cleaner \
  \( -name '*.cc' -o -name '*.h' \) ! -name '*_test.cc' | sort)
exit $status
