#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that exactly the
# program and its manual page land there, and that the program runs.
#   check_install.sh <build directory>
set -euo pipefail
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/quimbrel-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

installed=$(cd "$prefix" && find . -type f | sort)
expected=$'./bin/quimbrel-clean\n./share/man/man1/quimbrel-clean.1'
if [ "$installed" != "$expected" ]; then
  echo "installed files:"
  echo "$installed"
  echo "expected:"
  echo "$expected"
  exit 1
fi
[ -x "$prefix/bin/quimbrel-clean" ] || { echo "bin/quimbrel-clean is not executable"; exit 1; }
cmp "$build/man/quimbrel-clean.1" "$prefix/share/man/man1/quimbrel-clean.1"

# In a directory without a data file the installed program reports so and
# ends with code 1: it starts, so it finds its libraries.
status=0
report=$(cd "$prefix" && ./bin/quimbrel-clean </dev/null 2>&1 >/dev/null) || status=$?
if [ "$status" -ne 1 ] || [ "$(tail -n 1 <<<"$report")" != "File not found." ]; then
  echo "the installed program ended with code $status, saying:"
  echo "$report"
  exit 1
fi
