#!/usr/bin/env bash
# Installs the Debian packages needed to build and test quimbrel-clean,
# only those that are missing. Uses sudo when not run as root.
set -euo pipefail

# dpkg-dev (dpkg-shlibdeps) and file make the Debian package; groff-base lints
# the manual page; valgrind counts the benchmark's instructions; jq reads
# back the JSON listing in the end-to-end tests.
packages=(g++ cmake ninja-build pkg-config libncurses-dev libvterm-dev libgtest-dev libgmock-dev
  dpkg-dev file groff-base valgrind jq)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
