#!/usr/bin/env bash
# Runs the Ansible module quimbrel_clean as ansible-playbook runs it over
# SSH against a lab machine the test makes: two network namespaces joined
# by a veth pair and nothing else, an sshd in the lab's listening on its
# address alone, ansible-playbook in the other. The lab runs the build's
# program (the namespaces share the file system). Check mode changes
# nothing and reports a change, a run cleans and reports one, a second run
# reports none, diff mode shows the lists before and after, and a missing
# file fails with the program's line. Then the README's playbook, become
# and all, with --check --diff and twice without. A machine that cannot
# make namespaces or lacks a tool skips the test (exit 77), unless
# <required> is ON.
#   check_module.sh <program> <sample maker> <README> <required>
set -euo pipefail
program=$(realpath "$1")
make_sample=$2
readme=$3
required=${4:-OFF}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../packaging/need_tools.sh"
PATH=$PATH:/usr/sbin:/sbin
need_tools "$required" ansible-playbook jq ip unshare ssh ssh-keygen sshd sudo timeout

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quimbrel-ansible.XXXXXX")
lab=quimbrel-lab-$$ admin=quimbrel-admin-$$
# Ends every process in the two namespaces (the sshd, its sessions, the
# ssh clients), then the namespaces and the files.
clean_up() {
  set +e
  local pids
  for _ in $(seq 50); do
    pids=$(ip netns pids "$lab" 2>/dev/null; ip netns pids "$admin" 2>/dev/null)
    [ -n "$pids" ] || break
    # shellcheck disable=SC2086
    kill -KILL $pids 2>/dev/null
    sleep 0.1
  done
  ip netns delete "$lab" 2>/dev/null
  ip netns delete "$admin" 2>/dev/null
  rm -rf "$scratch"
}
trap clean_up EXIT
trap 'exit 1' HUP INT TERM
cd "$scratch"

fail() {
  echo "$*"
  exit 1
}

if ! ip netns add "$lab" 2>/dev/null; then
  echo "cannot make a network namespace: the test needs root"
  [ "$required" = ON ] && exit 1
  exit 77
fi
# A /30 of their own; no route leads anywhere else.
lab_address=10.250.24.1 admin_address=10.250.24.2
ip netns add "$admin"
ip -n "$admin" link add eth0 type veth peer name eth0 netns "$lab"
for host in "$lab $lab_address" "$admin $admin_address"; do
  read -r namespace address <<<"$host"
  ip -n "$namespace" address add "$address/30" dev eth0
  ip -n "$namespace" link set eth0 up
  ip -n "$namespace" link set lo up
done
# Bounded: a hung run fails the test and is cleaned up.
from_admin() { timeout 120 ip netns exec "$admin" "$@"; }

# The lab's sshd, with keys, config and authorized_keys of its own. In a
# mount namespace of its own the lab has /run (sshd's privilege-separation
# directory) and /var/log (its login records) to itself, its pupils' homes
# in /home and the program installed in /usr/local/bin.
mkdir -p home tmp lab/bin pupils
ssh-keygen -q -t ed25519 -N '' -C lab -f lab/host_key
ssh-keygen -q -t ed25519 -N '' -C admin -f key
cp key.pub lab/authorized_keys
echo "$lab_address $(cat lab/host_key.pub)" >known_hosts
ln -s "$program" lab/bin/quimbrel-clean
cat >lab/sshd_config <<CONFIG
ListenAddress $lab_address
HostKey $scratch/lab/host_key
AuthorizedKeysFile $scratch/lab/authorized_keys
AuthenticationMethods publickey
UsePAM no
PidFile none
# The scratch directory lies in one that anyone may write to.
StrictModes no
Subsystem sftp internal-sftp
CONFIG
# shellcheck disable=SC2016
ip netns exec "$lab" unshare --mount sh -ec '
  mount -t tmpfs -o mode=755 lab-run /run
  mkdir /run/sshd
  mount -t tmpfs -o mode=755 lab-log /var/log
  mount --bind pupils /home
  mount --bind lab/bin /usr/local/bin
  exec "$0" -D -e -f lab/sshd_config' "$(command -v sshd)" 2>sshd.log &
sshd=$!
disown # Its end at the clean-up is no news.

# Nothing of this machine's SSH and Ansible setup. Ansible's own SSH
# options, with the lab's known host; become even from root to root, which
# Ansible skips by default, so that the lab's sudo runs as for an ordinary
# login.
ssh_options="-F /dev/null -o UserKnownHostsFile=$scratch/known_hosts -o GlobalKnownHostsFile=/dev/null"
ssh_options+=" -o StrictHostKeyChecking=yes -o BatchMode=yes -o IdentitiesOnly=yes -o ConnectTimeout=5"
printf '[defaults]\n' >ansible.cfg
export HOME=$scratch/home ANSIBLE_CONFIG=$scratch/ansible.cfg ANSIBLE_LIBRARY=$here/library \
  ANSIBLE_LOCAL_TEMP=$scratch/tmp ANSIBLE_REMOTE_TEMP=$scratch/tmp ANSIBLE_NOCOLOR=1 \
  ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_PYTHON_INTERPRETER=auto_silent \
  ANSIBLE_SSH_ARGS="$ssh_options -o ControlMaster=auto -o ControlPersist=60s" \
  ANSIBLE_BECOME_ALLOW_SAME_USER=1

user=$(id -un)
# The sshd answers within milliseconds; five seconds of refusals are enough.
for try in $(seq 20); do
  # shellcheck disable=SC2086
  from_admin ssh $ssh_options -i key "$user@$lab_address" true 2>ssh.log && break
  kill -0 "$sshd" 2>/dev/null || fail "the lab's sshd ended: $(cat sshd.log)"
  [ "$try" -lt 20 ] || fail "no SSH to the lab: $(cat ssh.log sshd.log)"
  sleep 0.25
done
echo "$lab_address ansible_user=$user ansible_ssh_private_key_file=$scratch/key" >inventory

ansible-doc -M "$here/library" quimbrel_clean >doc.txt || fail "ansible-doc cannot read the module"
grep -q '^OPTIONS' doc.txt || fail "the module's documentation has no options: $(cat doc.txt)"

# The file's inode, change time and bytes: what a run that writes nothing
# leaves as it was.
state() { echo "$(stat -c '%i %y %z' "$1") $(sha256sum <"$1")"; }

# The module's result, as registered, written out as JSON on this side even
# in check mode and after a failure.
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
      delegate_to: localhost
      check_mode: false
      diff: false
PLAY
task() {
  rm -f result.json
  from_admin ansible-playbook -i inventory play.yml -e "game=$1" -e "program=$program" "${@:2}" \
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

# The README's playbook as it stands, on three pupils' games in the lab's
# /home, with the program found in PATH, as an installed one is.
sed -n '/^<!-- fleet: playbook -->$/,/^```$/p' "$readme" | sed '1,/^```yaml$/d; $d' >clean.yml
grep -q quimbrel_clean clean.yml || fail "no playbook in the README"
for pupil in anna bram cato; do
  mkdir -p "pupils/$pupil/games/quimbrel"
  "$make_sample" "pupils/$pupil/games/quimbrel/quimbrel.dat"
done
# The play's recap: how many tasks changed something and failed.
playbook() {
  from_admin ansible-playbook -i inventory clean.yml "$@" >run.log ||
    fail "the README's playbook failed: $(cat run.log)"
  grep -Eo '(changed|failed)=[0-9]+' run.log | paste -sd ' '
}
before=$(state pupils/bram/games/quimbrel/quimbrel.dat)
[ "$(playbook --check --diff)" = "changed=1 failed=0" ] || fail "--check --diff: $(cat run.log)"
[ "$(grep -c "^changed: \[$lab_address\] => (item=" run.log)" = 3 ] ||
  fail "--check --diff does not report each pupil's change: $(cat run.log)"
grep -q '^+ *1 *12 *1 *"' run.log || fail "--diff shows no cleaned entry: $(cat run.log)"
[ "$(state pupils/bram/games/quimbrel/quimbrel.dat)" = "$before" ] || fail "--check wrote a file"
[ "$(playbook)" = "changed=1 failed=0" ] || fail "the first run: $(cat run.log)"
for pupil in anna bram cato; do
  cmp "pupils/$pupil/games/quimbrel/quimbrel.dat" reference/quimbrel.dat ||
    fail "$pupil's lists are not clean"
done
[ "$(playbook)" = "changed=0 failed=0" ] || fail "the second run reports a change: $(cat run.log)"
