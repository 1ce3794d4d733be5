#!/usr/bin/env bash
# Builds the collection quimbrel.clean and installs it offline with the
# README's own commands, in a scratch directory with a home of its own;
# checks that it carries the module and none of the tree's tests, that its
# version is the program's, that ansible-doc shows the module by its full
# name, and that Ansible's module check, validate-modules from
# ansible-core's ansible-test, finds nothing but the licence header that
# the module says it expects (an MIT module has no GPLv3 header). A
# missing tool skips the test (exit 77), unless <required> is ON.
#   check_collection.sh <README> <project version> <required>
set -euo pipefail
# Ansible refuses a standard input that another test has made non-blocking
# (they share ctest's); none of this reads it.
exec </dev/null
readme=$(realpath "$1")
version=$2
required=${3:-OFF}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../packaging/need_tools.sh"
source "$here/readme_block.sh"
source "$here/ansible_python.sh"
need_tools "$required" ansible-galaxy ansible-doc jq

skip() {
  echo "$*"
  [ "$required" = ON ] && exit 1
  exit 77
}
fail() {
  echo "$*"
  exit 1
}

# validate-modules runs with Ansible's own Python.
python=$(ansible_python)
ansible_test=$("$python" -c 'import ansible_test, os; print(os.path.dirname(ansible_test.__file__))' \
  2>/dev/null) || skip "ansible-test is missing: scripts/install-deps.sh installs ansible-core"
validate=$ansible_test/_util/controller/sanity/validate-modules/validate.py
[ -f "$validate" ] || skip "no validate-modules in $ansible_test"
"$python" -c 'import voluptuous' 2>/dev/null ||
  skip "validate-modules needs voluptuous: scripts/install-deps.sh installs python3-voluptuous"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quimbrel-collection.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
# Nothing of this machine's Ansible setup: a home and a configuration of
# the test's own, so that the collection goes to ~/.ansible/collections.
mkdir home
printf '[defaults]\n' >ansible.cfg
export HOME=$scratch/home ANSIBLE_CONFIG=$scratch/ansible.cfg ANSIBLE_NOCOLOR=1
unset ANSIBLE_COLLECTIONS_PATH ANSIBLE_COLLECTIONS_PATHS ANSIBLE_LIBRARY

[ "$(sed -n 's/^version: //p' "$here/galaxy.yml")" = "$version" ] ||
  fail "galaxy.yml's version is not the program's $version"

# The README's commands as written, from a directory where ansible/ is the
# tree's.
ln -s "$here" ansible
commands=$(readme_block "$readme" collection)
grep -q 'ansible-galaxy collection install' <<<"$commands" || fail "no collection commands in the README"
bash -euo pipefail -c "$commands" >galaxy.log 2>&1 || fail "the README's commands fail: $(cat galaxy.log)"

archive=quimbrel-clean-$version.tar.gz
[ -f "$archive" ] || fail "no $archive: $(ls)"
# The collection's files alone, none of the tree's build files and tests.
expected="FILES.json
MANIFEST.json
README.md
meta/
meta/runtime.yml
plugins/
plugins/modules/
plugins/modules/quimbrel_clean.py"
[ "$(tar -tzf "$archive" | sort)" = "$expected" ] || fail "the collection's files: $(tar -tzf "$archive")"
collection=$HOME/.ansible/collections/ansible_collections/quimbrel/clean
cmp "$collection/plugins/modules/quimbrel_clean.py" "$here/plugins/modules/quimbrel_clean.py" ||
  fail "the installed collection's module is not the tree's"

ansible-doc quimbrel.clean.quimbrel_clean >doc.txt 2>&1 || fail "ansible-doc: $(cat doc.txt)"
grep -q '^> QUIMBREL.CLEAN.QUIMBREL_CLEAN ' doc.txt || fail "ansible-doc shows no module: $(cat doc.txt)"
grep -q '^OPTIONS' doc.txt || fail "the module's documentation has no options: $(cat doc.txt)"

# As ansible-test runs it, in the installed collection, which Python finds
# as ansible_collections.quimbrel.clean; exit code 3 says it found some.
status=0
(cd "$collection" &&
  PYTHONPATH=$HOME/.ansible/collections "$python" "$validate" --format json --arg \
    --collection ansible_collections/quimbrel/clean --collection-version "$version" \
    plugins/modules/quimbrel_clean.py) >findings.json 2>validate.log || status=$?
[ "$status" = 0 ] || [ "$status" = 3 ] || fail "validate-modules failed: $(cat validate.log)"
findings=$(jq -c '[.[] | (.errors + .warnings)[] | .code]' findings.json)
[ "$findings" = '["missing-gplv3-license"]' ] || fail "validate-modules finds: $(cat findings.json)"
grep -q 'missing-gplv3-license' "$here/plugins/modules/quimbrel_clean.py" ||
  fail "the module does not say that the licence finding is expected"
