#!/usr/bin/env bash
# A packager's configure on a machine without the test libraries, and the
# build script on a build directory made by hand with Make: the configure
# says in one line that the tests are off and which packages bring them,
# scripts/build.sh builds the program there without making warnings errors,
# the project adds no tests and no package when it is a subproject, and the
# developer build refuses to go on without the libraries.
#   check_configure.sh <source dir> <C++ compiler>
set -euo pipefail
source "$(dirname "$0")/leave_outer_build.sh"
leave_outer_build
source_dir=$1
compiler=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quimbrel-configure.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# A packager's flags, Debian's where no outer build gave its own: single
# warnings made errors among them, which must not be taken for ours.
if [ -z "${CXXFLAGS+set}" ] && command -v dpkg-buildflags >/dev/null; then
  CXXFLAGS=$(dpkg-buildflags --get CXXFLAGS)
  LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
  export CXXFLAGS LDFLAGS
fi
without_libraries=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_Vterm=ON
  -DCMAKE_CXX_COMPILER="$compiler")

cmake -S "$source_dir" -B "$scratch/plain" -G "Unix Makefiles" "${without_libraries[@]}" \
  >"$scratch/plain.log" 2>&1 || { cat "$scratch/plain.log"; exit 1; }
expected='-- Tests off: GoogleTest and libvterm not found (Debian packages: libgtest-dev libgmock-dev libvterm-dev)'
said=$(grep -i 'test' "$scratch/plain.log" | grep -v -e '^-- Check' -e '^-- Performing Test' || true)
if [ "$said" != "$expected" ]; then
  echo "the configure said:"
  echo "$said"
  echo "expected the one line:"
  echo "$expected"
  exit 1
fi

BUILD_DIR="$scratch/plain" "$source_dir/scripts/build.sh" >"$scratch/build.log" 2>&1 ||
  { cat "$scratch/build.log"; exit 1; }
grep -q '^CMAKE_GENERATOR:INTERNAL=Unix Makefiles$' "$scratch/plain/CMakeCache.txt"
"$scratch/plain/quimbrel-clean" --version >/dev/null
[ ! -e "$scratch/plain/unit_tests" ] || { echo "the tests were built"; exit 1; }
# A packager's compiler may warn where ours does not: that must not stop
# the build. The packager's own flags may make single warnings errors
# (Debian's -Werror=format-security): those are theirs to choose.
if grep -rlE --include=flags.make -e '-Werror( |$)' "$scratch/plain"; then
  echo "the packager's build makes warnings errors"
  exit 1
fi

# Inside another project that has tests of its own, this one adds none.
mkdir "$scratch/parent"
cat >"$scratch/parent/CMakeLists.txt" <<EOF_PARENT
cmake_minimum_required(VERSION 3.20)
project(parent CXX)
include(CTest)
add_subdirectory("$source_dir" quimbrel)
EOF_PARENT
cmake -S "$scratch/parent" -B "$scratch/parent/build" -G "Unix Makefiles" \
  -DCMAKE_CXX_COMPILER="$compiler" >"$scratch/parent.log" 2>&1 || { cat "$scratch/parent.log"; exit 1; }
if grep -q 'unit_tests' "$scratch/parent/build/quimbrel/Makefile"; then
  echo "a subproject build has the tests"
  exit 1
fi
[ ! -e "$scratch/parent/build/CPackConfig.cmake" ] || { echo "a subproject set the package"; exit 1; }

if cmake -S "$source_dir" -B "$scratch/developer" -DQUIMBREL_DEVELOPER=ON "${without_libraries[@]}" \
  >"$scratch/developer.log" 2>&1; then
  echo "the developer build went on without the test libraries"
  exit 1
fi
grep -q 'Tests off: GoogleTest and libvterm not found' "$scratch/developer.log" ||
  { cat "$scratch/developer.log"; exit 1; }
