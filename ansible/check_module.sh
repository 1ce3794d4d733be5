#!/usr/bin/env bash
# Runs the Ansible module quimbrel_clean against this machine (-c local)
# with the build's program, as ansible-playbook runs it: check mode changes
# nothing and reports a change, a run cleans and reports one, a second run
# reports none, diff mode shows the lists before and after, and a missing
# file fails with the program's line. Then the README's playbook, with
# --check --diff and twice without. A missing ansible-playbook skips the
# test (exit 77), unless <required> is ON.
#   check_module.sh <program> <sample maker> <README> <required>
set -euo pipefail
program=$(realpath "$1")
make_sample=$2
readme=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../packaging/need_tools.sh"
need_tools "${4:-OFF}" ansible-playbook jq

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quimbrel-ansible.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
mkdir home tmp
# Nothing of this machine's Ansible setup.
printf '[defaults]\n' >ansible.cfg
export HOME=$scratch/home ANSIBLE_CONFIG=$scratch/ansible.cfg ANSIBLE_LIBRARY=$here/library \
  ANSIBLE_LOCAL_TEMP=$scratch/tmp ANSIBLE_REMOTE_TEMP=$scratch/tmp ANSIBLE_NOCOLOR=1 \
  ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_PYTHON_INTERPRETER=auto_silent

fail() {
  echo "$*"
  exit 1
}

ansible-doc -M "$here/library" quimbrel_clean >doc.txt || fail "ansible-doc cannot read the module"
grep -q '^OPTIONS' doc.txt || fail "the module's documentation has no options: $(cat doc.txt)"

# The file's inode, change time and bytes: what a run that writes nothing
# leaves as it was.
state() { echo "$(stat -c '%i %y %z' "$1") $(sha256sum <"$1")"; }

# The module's result, as registered, written out as JSON even in check
# mode and after a failure.
cat >play.yml <<'PLAY'
- hosts: all
  gather_facts: false
  tasks:
    - quimbrel_clean:
        path: "{{ game }}"
        lists: "{{ lists | default(['all']) }}"
        program: "{{ program }}"
      register: result
      ignore_errors: true
    - copy:
        content: "{{ result | to_json }}"
        dest: "{{ playbook_dir }}/result.json"
      check_mode: false
      diff: false
PLAY
task() {
  rm -f result.json
  ansible-playbook -i localhost, -c local play.yml -e "game=$1" -e "program=$program" "${@:2}" \
    >run.log || fail "ansible-playbook failed: $(cat run.log)"
  jq -c . result.json
}

game=$scratch/game
mkdir "$game"
"$make_sample" "$game/quimbrel.dat"
# What the cleaning should leave: the program's own, on a copy.
mkdir reference
cp "$game/quimbrel.dat" reference/
"$program" -C reference --clean all --no-backup >/dev/null

before=$(state "$game/quimbrel.dat")
result=$(task "$game" --check)
[ "$(jq .changed <<<"$result")" = true ] || fail "check mode reports no change: $result"
[ "$(state "$game/quimbrel.dat")" = "$before" ] || fail "check mode wrote the file"
[ ! -e "$game/quimbrel.dat~" ] || fail "check mode made a backup"

result=$(task "$game" --check --diff)
[ "$(jq -r '.diff.before | startswith("Adding\nRank  Score  Extra  Name\n")' <<<"$result")" = true ] ||
  fail "no lists before in the diff: $result"
[ "$(jq '.diff.before != .diff.after' <<<"$result")" = true ] || fail "the diff shows no change"
would_be=$(jq -r .diff.after <<<"$result")
[ "$(state "$game/quimbrel.dat")" = "$before" ] || fail "check mode with a diff wrote the file"

result=$(task "$game" --diff)
[ "$(jq .changed <<<"$result")" = true ] || fail "the run reports no change: $result"
cmp "$game/quimbrel.dat" reference/quimbrel.dat || fail "the run did not clean as the program does"
[ "$(jq -r .diff.after <<<"$result")" = "$would_be" ] || fail "check mode's diff was not the run's"
[ "$(jq -r .backup <<<"$result")" = "$game/quimbrel.dat~" ] || fail "no backup reported: $result"

result=$(task "$game")
[ "$(jq .changed <<<"$result")" = false ] || fail "a second run reports a change: $result"

missing=$scratch/nobody
mkdir "$missing"
result=$(task "$missing")
[ "$(jq .failed <<<"$result")" = true ] || fail "a missing file does not fail: $result"
expected="quimbrel-clean: $missing/quimbrel.dat: File not found. (I/O code 2 at 0001:0001)"
[ "$(jq -r .msg <<<"$result")" = "$expected" ] || fail "the failure is not the program's line: $result"
[ "$(jq -c '.error | [.code, .location]' <<<"$result")" = '[2,"0001:0001"]' ] ||
  fail "the failure's facts are not the program's JSON: $result"
# A wrong list: the program's line, without the hint to --help behind it.
result=$(task "$game" -e '{"lists": ["adding", "bogus"]}')
expected="quimbrel-clean: unknown list 'bogus' (adding, subtracting, multiplying, dividing, all, or 1 to 5)"
[ "$(jq -r .msg <<<"$result")" = "$expected" ] || fail "a wrong list is not the program's line: $result"

# The README's playbook, on three pupils' games under this scratch
# directory, with the program found in PATH as an installed one is. It
# asks to become root; the test runs as whoever it is.
sed -n '/^<!-- fleet: playbook -->$/,/^```$/p' "$readme" | sed '1,/^```yaml$/d; $d' |
  sed "s|/home/|$scratch/pupils/|" >clean.yml
grep -q quimbrel_clean clean.yml || fail "no playbook in the README"
for pupil in anna bram cato; do
  mkdir -p "pupils/$pupil/games/quimbrel"
  "$make_sample" "pupils/$pupil/games/quimbrel/quimbrel.dat"
done
# The play's recap: how many tasks changed something and failed.
playbook() {
  PATH=$(dirname "$program"):$PATH ansible-playbook -i localhost, -c local -e ansible_become=false \
    clean.yml "$@" >run.log || fail "the README's playbook failed: $(cat run.log)"
  grep -Eo '(changed|failed)=[0-9]+' run.log | paste -sd ' '
}
before=$(state pupils/bram/games/quimbrel/quimbrel.dat)
[ "$(playbook --check --diff)" = "changed=1 failed=0" ] || fail "--check --diff: $(cat run.log)"
[ "$(grep -c '^changed: \[localhost\] => (item=' run.log)" = 3 ] ||
  fail "--check --diff does not report each pupil's change: $(cat run.log)"
grep -q '^+ *1 *12 *1 *"' run.log || fail "--diff shows no cleaned entry: $(cat run.log)"
[ "$(state pupils/bram/games/quimbrel/quimbrel.dat)" = "$before" ] || fail "--check wrote a file"
[ "$(playbook)" = "changed=1 failed=0" ] || fail "the first run: $(cat run.log)"
for pupil in anna bram cato; do
  cmp "pupils/$pupil/games/quimbrel/quimbrel.dat" reference/quimbrel.dat ||
    fail "$pupil's lists are not clean"
done
[ "$(playbook)" = "changed=0 failed=0" ] || fail "the second run reports a change: $(cat run.log)"
