#!/usr/bin/env bash
# Builds the Debian package from the build, checks its files and its
# dependencies, unpacks it into a scratch root (dpkg -x) and runs the
# program from there in a pseudo-terminal against a sample data file.
#   check_package.sh <build directory> <installed_program_test>
set -euo pipefail
build=$1
installed_program_test=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quimbrel-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  exit 1
fi
packages=("$scratch"/out/*.deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || { echo "expected one package: ${packages[*]}"; exit 1; }
deb=${packages[0]}

fail() {
  echo "$1"
  dpkg-deb --info "$deb"
  dpkg-deb --contents "$deb"
  exit 1
}

[ "$(dpkg-deb --field "$deb" Package)" = quimbrel-clean ] || fail "wrong package name"
# The program links ncurses and its terminfo library, libacl and libattr:
# the package must pull in the runtime packages that ship them.
depends=$(dpkg-deb --field "$deb" Depends)
for runtime in 'libncurses(w)?6' 'libtinfo6' 'libacl1' 'libattr1' 'libc6'; do
  grep -Eq "(^|, )$runtime( |,|$)" <<<"$depends" || fail "Depends lacks $runtime: $depends"
done

files=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $2, $6}' | sort)
expected=$'root/root ./usr/bin/quimbrel-clean\nroot/root ./usr/share/man/man1/quimbrel-clean.1'
[ "$files" = "$expected" ] || fail "package files: $files"

dpkg -x "$deb" "$scratch/root"
cmp "$build/man/quimbrel-clean.1" "$scratch/root/usr/share/man/man1/quimbrel-clean.1"
QUIMBREL_INSTALLED_PROGRAM="$scratch/root/usr/bin/quimbrel-clean" "$installed_program_test"
