#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that exactly the
# program, its manual page, its bash completion (which bash-completion
# loads from there), the Ansible module, its copyright file and its
# changelog land there, that the program runs, that --strip strips it, and
# that the README's uninstall (the install manifest) removes every file
# again.
#   check_install.sh <build directory>
set -euo pipefail
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/quimbrel-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

installed=$(cd "$prefix" && find . -type f | sort)
expected="./bin/quimbrel-clean
./share/ansible/plugins/modules/quimbrel_clean.py
./share/bash-completion/completions/quimbrel-clean
./share/doc/quimbrel-clean/changelog.gz
./share/doc/quimbrel-clean/copyright
./share/lintian/overrides/quimbrel-clean
./share/man/man1/quimbrel-clean.1.gz"
if [ "$installed" != "$expected" ]; then
  echo "installed files:"
  echo "$installed"
  echo "expected:"
  echo "$expected"
  exit 1
fi
[ -x "$prefix/bin/quimbrel-clean" ] || { echo "bin/quimbrel-clean is not executable"; exit 1; }
gzip -dc "$prefix/share/man/man1/quimbrel-clean.1.gz" | cmp "$build/man/quimbrel-clean.1" -

# In a directory without a data file the installed program reports so, in
# its report and then in the line that names the file, and ends with code
# 1: it starts, so it finds its libraries.
status=0
report=$(cd "$prefix" && ./bin/quimbrel-clean </dev/null 2>&1 >/dev/null) || status=$?
if [ "$status" -ne 1 ] || [ "$(sed -n 3p <<<"$report")" != "File not found." ] ||
  [ "$(tail -n 1 <<<"$report")" != \
    "quimbrel-clean: quimbrel.dat: File not found. (I/O code 2 at 0001:0001)" ]; then
  echo "the installed program ended with code $status, saying:"
  echo "$report"
  exit 1
fi

# bash-completion finds the completion under the prefix, as it finds it
# under ~/.local/share after an install into ~/.local.
bash_completion=/usr/share/bash-completion/bash_completion
if [ -f "$bash_completion" ]; then
  loaded=$(XDG_DATA_DIRS="$prefix/share" bash --norc --noprofile -c \
    "source $bash_completion; __load_completion quimbrel-clean && complete -p quimbrel-clean")
  if [ "$loaded" != "complete -F _quimbrel_clean quimbrel-clean" ]; then
    echo "bash-completion does not load the installed completion: $loaded"
    exit 1
  fi
fi

# The uninstall the README gives: every file that the install manifest
# names, after which nothing but directories is left.
xargs -d '\n' rm -- <"$build/install_manifest.txt"
left=$(cd "$prefix" && find . ! -type d)
[ -z "$left" ] || { echo "left after the uninstall: $left"; exit 1; }

cmake --install "$build" --prefix "$prefix" --strip >/dev/null
if readelf --sections "$prefix/bin/quimbrel-clean" | grep -q '\.symtab'; then
  echo "cmake --install --strip left the symbol table in bin/quimbrel-clean"
  exit 1
fi
"$prefix/bin/quimbrel-clean" --version >/dev/null
