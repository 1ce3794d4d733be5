#!/usr/bin/env bash
# Installs what is missing, builds, and runs the tests, in developer mode
# (warnings are errors, the test libraries are required):
#   ${BUILD_DIR:-build}           GCC, Ninja, the default MinSizeRel: every test;
#   ${BUILD_DIR:-build}-sanitize  AddressSanitizer and UndefinedBehaviorSanitizer,
#                                 where any report fails the test that met it:
#                                 every test;
#   ${BUILD_DIR:-build}-release   GCC, Make, Release (-O3);
#   ${BUILD_DIR:-build}-clang     Clang, Ninja, Debug;
# the last two build everything and run the unit and end-to-end tests, which
# prove the build without doubling the time. Every run goes ahead; any of
# them failing fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build_dir=${BUILD_DIR:-build}
jobs=$(nproc)
status=0

# Runs the tests of one build directory; says how long its build and tests took.
started=$SECONDS
run() {
  local dir=$1
  shift
  echo "== $dir"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@" || status=1
  echo "== $dir: built and tested in $((SECONDS - started)) s"
  started=$SECONDS
}
quick=(-E '^(proof|bench|package|install|build|manual)\.')

BUILD_DIR="$build_dir" scripts/build.sh -DQUIMBREL_DEVELOPER=ON
run "$build_dir"
BUILD_DIR="$build_dir-sanitize" scripts/build.sh -DQUIMBREL_DEVELOPER=ON -DQUIMBREL_SANITIZE=ON
run "$build_dir-sanitize"
BUILD_DIR="$build_dir-release" scripts/build.sh -G "Unix Makefiles" -DQUIMBREL_DEVELOPER=ON \
  -DCMAKE_BUILD_TYPE=Release
run "$build_dir-release" "${quick[@]}"
BUILD_DIR="$build_dir-clang" scripts/build.sh -DQUIMBREL_DEVELOPER=ON -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER=clang++
run "$build_dir-clang" "${quick[@]}"
exit "$status"
