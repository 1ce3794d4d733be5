#!/usr/bin/env bash
# Installs the Debian packages needed to build and test quimbrel-clean,
# only those that are missing. Uses sudo when not run as root.
#   install-deps.sh            everything: the build, the tests, the package
#   install-deps.sh --program  only what building the program needs
set -euo pipefail

# The program: a compiler, cmake with a build tool, pkg-config, and the
# headers of ncurses and of libacl and libattr, which carry a file's guards
# over at a save.
packages=(g++ cmake make pkg-config libncurses-dev libacl1-dev libattr1-dev)
if [ "${1:-}" != --program ]; then
  # The tests: GoogleTest, libvterm for the terminal harness, Ninja and
  # Clang for the builds CI makes; acl, attr and e2fsprogs (setfacl,
  # setfattr, chattr) set up a file's guards. dpkg-dev (dpkg-shlibdeps) and
  # file make the Debian package, debhelper builds it the maintainer's way,
  # lintian and devscripts (hardening-check) judge it; groff-base and
  # mandoc lint the manual page; valgrind counts the benchmark's
  # instructions; jq reads back the JSON listing; strace makes each system
  # call of a save fail in turn; bash-completion loads the completion in a
  # bash; ansible-core builds and installs the Ansible collection, checks
  # its module with ansible-test's validate-modules (run offline, which
  # needs python3-voluptuous, which ansible-core does not pull in)
  # and runs the module over SSH (openssh-client) against lab machines
  # that the test makes in network namespaces (iproute2), each with an
  # sshd of its own (openssh-server) and sudo to become each pupil.
  packages+=(ninja-build clang libvterm-dev libgtest-dev libgmock-dev acl attr e2fsprogs
    dpkg-dev file debhelper lintian devscripts groff-base mandoc man-db valgrind jq strace
    bash-completion ansible-core python3-voluptuous openssh-client openssh-server iproute2 sudo)
fi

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
