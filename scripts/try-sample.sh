#!/usr/bin/env bash
# Installs what is missing for the program alone (not the tests' tool
# chain), builds the program and the sample maker (not the tests), writes a
# sample data file into a new scratch directory and runs the cleaner there.
# The sample stays behind for a look with xxd.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --program
TARGETS="quimbrel-clean make_sample_file" scripts/build.sh
build_dir=$(cd "${BUILD_DIR:-build}" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quimbrel-sample.XXXXXX")
"$build_dir/make_sample_file" "$scratch/quimbrel.dat"
cp "$scratch/quimbrel.dat" "$scratch/quimbrel.dat.before"
echo "Sample data file: $scratch/quimbrel.dat (a copy of it as it was: quimbrel.dat.before)"
status=0
(cd "$scratch" && "$build_dir/quimbrel-clean") || status=$?
echo "quimbrel-clean ended with exit code $status."
echo "Look at the file:  xxd $scratch/quimbrel.dat | less"
echo "What changed:      cmp -l $scratch/quimbrel.dat.before $scratch/quimbrel.dat | wc -l"
exit "$status"
