#!/usr/bin/env bash
# Installs what is missing, builds, and measures quimbrel-clean against the
# floor program: start to ready, key to durable save with the backup and
# without, peak memory, --clean 1 and --undo from start to end, a loop of
# --clean 1 over many directories and one --clean=1 call over as many, and
# the instructions under callgrind.
# Extra arguments go to the benchmark (--runs N, --warmup N,
# --directories N, --out DIR, --no-callgrind). Measures the build as
# configured: BUILD_DIR=build-static with QUIMBREL_STATIC_RUNTIME=ON set
# there measures the static runtime, the floor built alike.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh -DBUILD_TESTING=ON  # the benchmark uses the test harness
build_dir=${BUILD_DIR:-build}
"$build_dir/bench/quimbrel_bench" --out "$build_dir/bench-results" "$@"
