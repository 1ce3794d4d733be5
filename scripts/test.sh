#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in the normal
# build, and once more in a build with AddressSanitizer and
# UndefinedBehaviorSanitizer (${BUILD_DIR:-build}-sanitize), where any
# report fails the test that met it. Both runs go ahead; either failing
# fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build_dir=${BUILD_DIR:-build}
status=0
scripts/build.sh -DQUIMBREL_TESTS=ON
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" || status=1
BUILD_DIR="$build_dir-sanitize" scripts/build.sh -DQUIMBREL_SANITIZE=ON
ctest --test-dir "$build_dir-sanitize" --output-on-failure -j "$(nproc)" || status=1
exit "$status"
