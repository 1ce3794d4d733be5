#!/usr/bin/env bash
# Configures and builds everything into build/ (or $BUILD_DIR); extra
# arguments go to cmake's configure step (-DCMAKE_BUILD_TYPE=Release,
# -DQUIMBREL_DEVELOPER=ON, -G "Unix Makefiles", ...). A new build directory
# gets Ninja where it is installed, unless the arguments name a generator;
# an existing one keeps the generator it was made with. TARGETS="a b"
# builds only those targets.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
generator=()
if [ ! -f "$build_dir/CMakeCache.txt" ] && [[ " $* " != *" -G"* ]] && command -v ninja >/dev/null; then
  generator=(-G Ninja)
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! cmake -S . -B "$build_dir" "${generator[@]}" "$@" >"$log" 2>&1; then
  cat "$log"
  exit 1
fi
# What a configure says that changes the build: tests left out, warnings.
grep -E '^-- Tests off|Warning' "$log" || true
targets=()
[ -z "${TARGETS:-}" ] || read -ra targets <<<"--target $TARGETS"
cmake --build "$build_dir" --parallel "$(nproc)" "${targets[@]}"
