#!/usr/bin/env bash
# Builds the Debian package twice as a packager does, in directories of
# different names, in different time zones and locales, under one
# SOURCE_DATE_EPOCH, and checks that the two packages are the same bytes.
# Then packs the first build again under a umask of 002 and checks that the
# package's members are the same bytes: only cpack's own archive headers
# carry the umask (dpkg reads no mode there).
#   check_reproducible.sh <source dir> <generator> <C++ compiler>
set -euo pipefail
source_dir=$1
generator=$2
compiler=$3
source "$(dirname "$0")/leave_outer_build.sh"
leave_outer_build
# The package of the README's commands, with the compiler's own flags: an
# outer build's -g would put each build's directory into the debugging
# information, and so into the program's build ID.
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quimbrel-reproducible.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export SOURCE_DATE_EPOCH=1797940800
umask 022

# package <build dir> <time zone> <locale>: configures, builds and packs.
package() {
  if ! (export TZ=$2 LC_ALL=$3 &&
        cmake -S "$source_dir" -B "$1" -G "$generator" -DCMAKE_CXX_COMPILER="$compiler" \
          -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF &&
        cmake --build "$1" --parallel 4 &&
        cd "$1" && cpack -G DEB) >"$1.log" 2>&1; then
    cat "$1.log"
    exit 1
  fi
}
# differ <first .deb> <second .deb> <what>: shows how they differ, and fails.
differ() {
  echo "$3 differ:"
  diff <(dpkg-deb --info "$1"; dpkg-deb --contents "$1") \
    <(dpkg-deb --info "$2"; dpkg-deb --contents "$2") || true
  exit 1
}
package "$scratch/first" UTC C.UTF-8
package "$scratch/second-build" Pacific/Kiritimati C
first=$(echo "$scratch"/first/*.deb)
second=$(echo "$scratch"/second-build/*.deb)
cmp "$first" "$second" || differ "$first" "$second" "two builds under one SOURCE_DATE_EPOCH"

mkdir "$scratch/repacked"
cp "$first" "$scratch/repacked/"
(umask 002 && cd "$scratch/first" && cpack -G DEB) >"$scratch/repack.log" 2>&1 ||
  { cat "$scratch/repack.log"; exit 1; }
for member in debian-binary control.tar.gz data.tar.gz; do
  cmp <(ar p "$scratch/repacked/${first##*/}" "$member") <(ar p "$first" "$member") ||
    differ "$scratch/repacked/${first##*/}" "$first" "the packages packed under umasks 022 and 002"
done
