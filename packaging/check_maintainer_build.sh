#!/usr/bin/env bash
# Builds the Debian package as a Debian maintainer does: a scratch copy of
# the source tree, the minimal debian/ that write_debian_dir.sh writes (dh
# with the CMake build system), dpkg-buildpackage -us -uc -b, and lintian on
# what it made, which fails on any error or warning. The package's program
# must say the package's upstream version.
#   check_maintainer_build.sh <source dir> <build's doc dir> <required>
# A missing tool skips the test (exit 77), unless <required> is ON.
set -euo pipefail
source_dir=$1
doc=$2
here=$(dirname "$0")
source "$here/need_tools.sh"
source "$here/leave_outer_build.sh"
need_tools "$3" dpkg-buildpackage dh lintian
leave_outer_build

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quimbrel-maintainer.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
tree=$scratch/quimbrel-clean
mkdir "$tree"
# The tree without its build directories (any directory with a CMake cache),
# its git data, and a debian/ of someone's own.
tar -C "$source_dir" --exclude-tag-all=CMakeCache.txt --exclude=./.git --exclude=./debian -cf - . |
  tar -C "$tree" -xf -
bash "$here/write_debian_dir.sh" "$tree" "$doc/changelog" "$doc/copyright"

# This build runs inside the test suite, so it must not run the suite again:
# nocheck, and the nocheck profile for the Build-Depends only the tests use.
log=$scratch/build.log
if ! (cd "$tree" && DEB_BUILD_OPTIONS="nocheck parallel=8" DEB_BUILD_PROFILES=nocheck \
        dpkg-buildpackage -us -uc -b) >"$log" 2>&1; then
  cat "$log"
  exit 1
fi

changes=("$scratch"/*.changes)
[ ${#changes[@]} -eq 1 ] && [ -f "${changes[0]}" ] || { echo "expected one .changes: ${changes[*]}"; exit 1; }
# The .changes names every package made; lintian checks them all with it.
lintian_report=$(lintian --info --display-info --tag-display-limit 0 "${changes[0]}" 2>&1) || true
if grep -E '^(E|W): ' <<<"$lintian_report"; then
  echo "lintian finds fault with the maintainer's build"
  exit 1
fi

deb=$(echo "$scratch"/quimbrel-clean_*.deb)
dpkg -x "$deb" "$scratch/root"
version=$(dpkg-deb --field "$deb" Version)
said=$("$scratch/root/usr/bin/quimbrel-clean" --version | head -n 1)
[ "$said" = "quimbrel-clean ${version%-*}" ] ||
  { echo "the package of version $version holds a program that says: $said"; exit 1; }
