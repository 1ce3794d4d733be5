#!/usr/bin/env bash
# Builds the program as a packager does (a Release build without tests, in a
# scratch directory), makes the Debian package from it, and checks it:
# its fields and files (the Ansible module where Ansible finds it, which
# ansible-doc reads there), lintian with no error and no warning, Debian's
# hardening in the program, the compressed manual page and changelog, and
# the program run from the unpacked package in a pseudo-terminal.
#   check_package.sh <source dir> <generator> <C++ compiler> <installed_program_test> <required>
# A missing tool skips the test (exit 77), unless <required> is ON.
set -euo pipefail
source_dir=$1
generator=$2
compiler=$3
installed_program_test=$4
source "$(dirname "$0")/need_tools.sh"
source "$(dirname "$0")/leave_outer_build.sh"
need_tools "$5" lintian hardening-check dpkg-shlibdeps readelf
leave_outer_build

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quimbrel-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
build=$scratch/build
log=$scratch/build.log
if ! { cmake -S "$source_dir" -B "$build" -G "$generator" -DCMAKE_CXX_COMPILER="$compiler" \
         -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF &&
       cmake --build "$build" --parallel 4 &&
       (cd "$build" && cpack -G DEB); } >"$log" 2>&1; then
  cat "$log"
  exit 1
fi
if grep -n 'warning:' "$log"; then
  echo "the packager's build warns"
  exit 1
fi
packages=("$build"/*.deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || { echo "expected one package: ${packages[*]}"; exit 1; }
deb=${packages[0]}

fail() {
  echo "$1"
  dpkg-deb --info "$deb"
  dpkg-deb --contents "$deb"
  exit 1
}

[ "$(dpkg-deb --field "$deb" Package)" = quimbrel-clean ] || fail "wrong package name"
[ "$(dpkg-deb --field "$deb" Section)" = utils ] || fail "wrong section"
# The program links ncurses and its terminfo library, libacl and libattr,
# and the shared C++ runtime: the package must pull in the packages that
# ship them.
depends=$(dpkg-deb --field "$deb" Depends)
for runtime in 'libncurses(w)?6' 'libtinfo6' 'libacl1' 'libattr1' 'libc6' 'libstdc\+\+6' 'libgcc-s1'; do
  grep -Eq "(^|, )$runtime( |,|$)" <<<"$depends" || fail "Depends lacks $runtime: $depends"
done

files=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $2, $6}' | sort)
expected="root/root ./usr/bin/quimbrel-clean
root/root ./usr/share/ansible/plugins/modules/quimbrel_clean.py
root/root ./usr/share/bash-completion/completions/quimbrel-clean
root/root ./usr/share/doc/quimbrel-clean/changelog.gz
root/root ./usr/share/doc/quimbrel-clean/copyright
root/root ./usr/share/lintian/overrides/quimbrel-clean
root/root ./usr/share/man/man1/quimbrel-clean.1.gz"
[ "$files" = "$expected" ] || fail "package files: $files"

# Errors, warnings and the hardening tags are reported even at lintian's
# info level: any of them fails.
lintian_report=$(lintian --info --display-info --tag-display-limit 0 "$deb" 2>&1) || true
if grep -E '^(E|W): |hardening' <<<"$lintian_report"; then
  echo "lintian finds fault with the package"
  exit 1
fi

dpkg -x "$deb" "$scratch/root"
program=$scratch/root/usr/bin/quimbrel-clean
# Control flow protection takes effect only when every object linked in has
# it, the C library's start files among them: where a program built with it
# still lacks the mark, the tool chain cannot give it, and hardening-check
# is told not to ask for it.
cf_protection=()
echo 'int main() {}' >"$scratch/probe.cc"
if ! "$compiler" -fcf-protection "$scratch/probe.cc" -o "$scratch/probe" >/dev/null 2>&1 ||
  ! readelf --notes "$scratch/probe" | grep -q 'x86 feature: IBT, SHSTK'; then
  cf_protection=(--nocfprotection)
fi
hardening-check "${cf_protection[@]}" "$program" || fail "the program lacks some of Debian's hardening"
readelf --dynamic "$program" | grep -q 'Shared library: \[libstdc++.so.6\]' ||
  fail "the program does not link the shared C++ runtime"

# Compressed as gzip -9n does it: the same bytes from the same page.
doc=$scratch/root/usr/share/doc/quimbrel-clean
gzip -9n -c "$build/man/quimbrel-clean.1" | cmp - "$scratch/root/usr/share/man/man1/quimbrel-clean.1.gz"
gzip -9n -c "$build/doc/changelog" | cmp - "$doc/changelog.gz"
grep -q '^License: Expat$' "$doc/copyright" || fail "the copyright file names no licence"

version=$(dpkg-deb --field "$deb" Version)
[ "$("$program" --version | head -n 1)" = "quimbrel-clean $version" ] ||
  fail "the program's --version does not name the package's version $version"
[ "$(gzip -dc "$doc/changelog.gz" | head -n 1)" = "quimbrel-clean ($version) unstable; urgency=medium" ] ||
  fail "the changelog's first entry is not version $version"
# The module by its short name, from the package's place for it, as
# Ansible, which looks there by default, reads it once the package is
# installed (without Ansible, only in the developer build a fault).
if command -v ansible-doc >/dev/null; then
  modules=$scratch/root/usr/share/ansible/plugins/modules
  : >"$scratch/ansible.cfg"
  HOME=$scratch ANSIBLE_CONFIG=$scratch/ansible.cfg ansible-config dump >"$scratch/config.txt" 2>&1 || true
  grep '^DEFAULT_MODULE_PATH(default) = ' "$scratch/config.txt" |
    grep -qF "'/usr/share/ansible/plugins/modules'" ||
    fail "Ansible does not look in /usr/share/ansible/plugins/modules: $(cat "$scratch/config.txt")"
  HOME=$scratch ANSIBLE_LIBRARY=$modules ansible-doc -t module quimbrel_clean >"$scratch/doc.txt" 2>&1 ||
    fail "ansible-doc cannot read the packaged module: $(cat "$scratch/doc.txt")"
  grep -q '^> QUIMBREL_CLEAN ' "$scratch/doc.txt" ||
    fail "ansible-doc shows no packaged module: $(cat "$scratch/doc.txt")"
elif [ "$5" = ON ]; then
  fail "ansible-doc is missing: scripts/install-deps.sh installs it"
fi
QUIMBREL_INSTALLED_PROGRAM="$program" "$installed_program_test"
