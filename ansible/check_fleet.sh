#!/usr/bin/env bash
# Runs the Ansible module quimbrel_clean as ansible-playbook runs it over
# SSH against a lab the test makes: three lab machines, each in network
# namespaces of its own joined to the administrator's by a veth pair and
# nothing else. lab01 and lab02 each run an sshd listening on their
# address alone, and keep their pupils' games under their own /home, each
# owned by its pupil, a user that only that machine knows; lab03 runs none
# and so is down. The machines run the build's program (the namespaces
# share the file system).
#
# First the module by its short name, as the package installs it, on one
# pupil's game, become that pupil: check mode changes nothing and reports
# a change, diff mode shows the lists before and after, a run cleans as
# the program does and keeps a backup, a second run reports no change, no
# backup when told, a missing file fails with the program's line, and
# wrong lists are refused before anything runs. Then the README's way, as
# written: its collection commands, its inventory and playbook, and its
# runs, --check --diff and twice without, over the three machines, where
# cato's file on lab02 is broken: each recap says what changed, what
# failed and what was unreachable.
#
# A machine that cannot make namespaces or lacks a tool skips the test
# (exit 77), unless <required> is ON. Every wait is bounded, all of it by
# one deadline, so that the clean-up runs within ctest's timeout.
#   check_fleet.sh <program> <sample maker> <README> <required>
set -euo pipefail
# Ansible refuses a standard input that another test has made non-blocking
# (they share ctest's); none of this reads it.
exec </dev/null
program=$(realpath "$1")
make_sample=$2
readme=$(realpath "$3")
required=${4:-OFF}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../packaging/need_tools.sh"
source "$here/readme_block.sh"
PATH=$PATH:/usr/sbin:/sbin
need_tools "$required" ansible-playbook ansible-galaxy jq ip unshare ssh ssh-keygen sshd sudo \
  timeout setfacl
# Ctest gives the test 240 seconds; this leaves time for the clean-up.
deadline=$((SECONDS + 200))

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quimbrel-fleet.XXXXXX")
# The pupils reach their homes and the module's files through it.
chmod 755 "$scratch"
admin=quimbrel-admin-$$
labs=(lab01 lab02 lab03)
# Ends every process in the namespaces (the sshds, their sessions, the ssh
# clients), then the namespaces and the files.
clean_up() {
  set +e
  local pids lab
  for _ in $(seq 50); do
    pids=$(for lab in "${labs[@]}"; do ip netns pids "quimbrel-$lab-$$" 2>/dev/null; done
      ip netns pids "$admin" 2>/dev/null)
    [ -n "$pids" ] || break
    # shellcheck disable=SC2086
    kill -KILL $pids 2>/dev/null
    sleep 0.1
  done
  for lab in "${labs[@]}"; do ip netns delete "quimbrel-$lab-$$" 2>/dev/null; done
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
# The seconds left before the deadline, at least one: past it, every
# wait ends at once and the test fails.
left() {
  local seconds=$((deadline - SECONDS))
  echo $((seconds > 0 ? seconds : 1))
}

if ! ip netns add "$admin" 2>/dev/null; then
  echo "cannot make a network namespace: the test needs root"
  [ "$required" = ON ] && exit 1
  exit 77
fi
# Each machine a /30 of its own with the administrator; no route leads
# anywhere else.
declare -A address
for i in 1 2 3; do
  lab=${labs[i - 1]} namespace=quimbrel-${labs[i - 1]}-$$
  address[$lab]=10.250.24.$((4 * i - 3))
  ip netns add "$namespace"
  ip -n "$admin" link add "$lab" type veth peer name eth0 netns "$namespace"
  ip -n "$namespace" address add "${address[$lab]}/30" dev eth0
  ip -n "$admin" address add "10.250.24.$((4 * i - 2))/30" dev "$lab"
  ip -n "$namespace" link set eth0 up
  ip -n "$namespace" link set lo up
  ip -n "$admin" link set "$lab" up
done
ip -n "$admin" link set lo up
from_admin() { timeout "$(left)" ip netns exec "$admin" "$@"; }

# The pupils, each with a user id of its own, known only to its machine.
declare -A pupils=([lab01]="anna bram" [lab02]="cato dirk" [lab03]="emma")
declare -A uid=([anna]=47101 [bram]=47102 [cato]=47103 [dirk]=47104 [emma]=47105)

ssh-keygen -q -t ed25519 -N '' -C admin -f key
: >known_hosts
# A machine in a mount namespace of its own has /run (sshd's privilege
# separation directory), /var/log (its login records) and /var/tmp (where
# Ansible puts its files for a pupil) to itself, its pupils in /etc/passwd
# and /etc/group, their homes in /home and the program installed in
# /usr/local/bin.
for lab in lab01 lab02 lab03; do
  host=$scratch/$lab
  mkdir -p "$host/home" "$host/bin"
  ln -s "$program" "$host/bin/quimbrel-clean"
  cp /etc/passwd "$host/passwd"
  cp /etc/group "$host/group"
  for pupil in ${pupils[$lab]}; do
    echo "$pupil:x:${uid[$pupil]}:${uid[$pupil]}:$pupil:/home/$pupil:/bin/sh" >>"$host/passwd"
    echo "$pupil:x:${uid[$pupil]}:" >>"$host/group"
    mkdir -p "$host/home/$pupil/games/quimbrel"
  done
  ssh-keygen -q -t ed25519 -N '' -C "$lab" -f "$host/host_key"
  echo "${address[$lab]} $(cat "$host/host_key.pub")" >>known_hosts
  cat >"$host/sshd_config" <<CONFIG
ListenAddress ${address[$lab]}
HostKey $host/host_key
AuthorizedKeysFile $scratch/key.pub
AuthenticationMethods publickey
UsePAM no
PidFile none
# The scratch directory lies in one that anyone may write to.
StrictModes no
Subsystem sftp internal-sftp
CONFIG
done
# lab03 is down: no sshd.
for lab in lab01 lab02; do
  # shellcheck disable=SC2016
  ip netns exec "quimbrel-$lab-$$" unshare --mount sh -ec '
    mount -t tmpfs -o mode=755 lab-run /run
    mkdir /run/sshd
    mount -t tmpfs -o mode=755 lab-log /var/log
    mount -t tmpfs -o mode=1777 lab-tmp /var/tmp
    mount --bind "$1/home" /home
    mount --bind "$1/bin" /usr/local/bin
    mount --bind "$1/passwd" /etc/passwd
    mount --bind "$1/group" /etc/group
    exec "$0" -D -e -f "$1/sshd_config"' "$(command -v sshd)" "$scratch/$lab" 2>"$lab/sshd.log" &
  disown # Its end at the clean-up is no news.
done

# Nothing of this machine's SSH and Ansible setup. Ansible's own SSH
# options, with the lab's known hosts.
ssh_options="-F /dev/null -o UserKnownHostsFile=$scratch/known_hosts -o GlobalKnownHostsFile=/dev/null"
ssh_options+=" -o StrictHostKeyChecking=yes -o BatchMode=yes -o IdentitiesOnly=yes -o ConnectTimeout=5"
# The pupils' modules make their temporary files in remote-tmp.
mkdir home tmp
mkdir -m 1777 remote-tmp
printf '[defaults]\n' >ansible.cfg
export HOME=$scratch/home ANSIBLE_CONFIG=$scratch/ansible.cfg ANSIBLE_LOCAL_TEMP=$scratch/tmp \
  ANSIBLE_REMOTE_TEMP=$scratch/remote-tmp ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 \
  ANSIBLE_PYTHON_INTERPRETER=auto_silent \
  ANSIBLE_SSH_ARGS="$ssh_options -o ControlMaster=auto -o ControlPersist=60s"
unset ANSIBLE_COLLECTIONS_PATH ANSIBLE_COLLECTIONS_PATHS ANSIBLE_LIBRARY

user=$(id -un)
# An sshd answers within milliseconds; five seconds of refusals are enough.
for lab in lab01 lab02; do
  for try in $(seq 20); do
    # shellcheck disable=SC2086
    from_admin ssh $ssh_options -i key "$user@${address[$lab]}" true 2>ssh.log && break
    [ "$try" -lt 20 ] || fail "no SSH to $lab: $(cat ssh.log "$lab/sshd.log")"
    sleep 0.25
  done
done

# The file's inode, change time and bytes: what a run that writes nothing
# leaves as it was.
state() { echo "$(stat -c '%i %y %z %u' "$1") $(sha256sum <"$1")"; }
# A pupil's data file on a machine, as this side sees it, and a sample
# there, the pupil's own.
data_file() { echo "$scratch/$1/home/$2/games/quimbrel/quimbrel.dat"; }
sample() {
  "$make_sample" "$1"
  chown -R "${uid[$2]}:${uid[$2]}" "$scratch/$3/home/$2"
}
# What the cleaning should leave: the program's own, on a copy.
mkdir reference
"$make_sample" reference/quimbrel.dat
"$program" --clean=all --no-backup reference >/dev/null

# --- The module by its short name, as the package installs it (here the
# tree's, through ANSIBLE_LIBRARY), on anna's game on lab01, its result
# written out as JSON on this side even in check mode and after a failure.
echo "lab01 ansible_host=${address[lab01]} ansible_user=$user ansible_ssh_private_key_file=$scratch/key" \
  >inventory
cat >play.yml <<'PLAY'
- hosts: lab01
  gather_facts: false
  tasks:
    - quimbrel_clean:
        path: "{{ path | default(omit) }}"
        dest: "{{ dest | default(omit) }}"
        lists: "{{ lists | default(omit) }}"
        backup: "{{ backup | default(omit) }}"
      become: true
      become_user: anna
      register: result
      ignore_errors: true
    - copy:
        content: "{{ result | to_json }}"
        dest: "{{ playbook_dir }}/result.json"
      delegate_to: localhost
      check_mode: false
      diff: false
PLAY
# task <the module's options as JSON> <ansible-playbook's options>...
task() {
  rm -f result.json
  ANSIBLE_LIBRARY=$here/plugins/modules from_admin ansible-playbook -i inventory play.yml \
    -e "$1" "${@:2}" >run.log || fail "ansible-playbook failed: $(cat run.log)"
  jq -c . result.json
}

game=/home/anna/games/quimbrel
file=$(data_file lab01 anna)
sample "$file" anna lab01
before=$(state "$file")
result=$(task "{\"path\": \"$game\"}" --check)
[ "$(jq .changed <<<"$result")" = true ] || fail "check mode reports no change: $result"
[ "$(state "$file")" = "$before" ] || fail "check mode wrote the file"
[ ! -e "$file~" ] || fail "check mode made a backup"

result=$(task "{\"dest\": \"$game/quimbrel.dat\"}" --check --diff)
[ "$(jq -r '.diff.before | startswith("Adding\nRank  Score  Extra  Name\n")' <<<"$result")" = true ] ||
  fail "no lists before in the diff: $result"
[ "$(jq '.diff.before != .diff.after' <<<"$result")" = true ] || fail "the diff shows no change"
would_be=$(jq -r .diff.after <<<"$result")
was=$(jq -r .diff.before <<<"$result")
[ "$(state "$file")" = "$before" ] || fail "check mode with a diff wrote the file"

result=$(task "{\"path\": \"$game/quimbrel.dat\"}" --diff)
[ "$(jq .changed <<<"$result")" = true ] || fail "the run reports no change: $result"
cmp "$file" reference/quimbrel.dat || fail "the run did not clean as the program does"
[ "$(jq -r .diff.after <<<"$result")" = "$would_be" ] || fail "check mode's diff was not the run's"
[ "$(jq -r .diff.before <<<"$result")" = "$was" ] || fail "the diff's lists before are not the file's"
[ "$(jq -r .backup_file <<<"$result")" = "$game/quimbrel.dat~" ] || fail "no backup reported: $result"
[ "$(stat -c %u "$file~")" = "${uid[anna]}" ] || fail "the backup is not anna's"

result=$(task "{\"path\": \"$game\"}")
[ "$(jq .changed <<<"$result")" = false ] || fail "a second run reports a change: $result"
[ "$(jq 'has("backup_file")' <<<"$result")" = false ] || fail "a run that changed nothing kept a backup"

# backup: false cleans with --no-backup.
sample "$file" anna lab01
rm "$file~"
result=$(task "{\"path\": \"$game\", \"backup\": false, \"lists\": [\"All\", \"5\"]}")
[ "$(jq -c '[.changed, has("backup_file")]' <<<"$result")" = '[true,false]' ] ||
  fail "backup: false: $result"
[ ! -e "$file~" ] || fail "backup: false made a backup"
cmp "$file" reference/quimbrel.dat || fail "backup: false did not clean"

missing=/home/anna/games/nothing
mkdir "$scratch/lab01$missing"
result=$(task "{\"path\": \"$missing\"}")
[ "$(jq .failed <<<"$result")" = true ] || fail "a missing file does not fail: $result"
expected="quimbrel-clean: $missing/quimbrel.dat: File not found. (I/O code 2 at 0001:0001)"
[ "$(jq -r .msg <<<"$result")" = "$expected" ] || fail "the failure is not the program's line: $result"
[ "$(jq -c '.error | [.code, .location]' <<<"$result")" = '[2,"0001:0001"]' ] ||
  fail "the failure's facts are not the program's JSON: $result"

# Wrong lists, refused before the program runs: it would have cleaned
# the adding list first.
sample "$file" anna lab01
before=$(state "$file")
hint="(adding, subtracting, multiplying, dividing, all, or 1 to 5)"
for wrong in '["adding", "bogus"]:unknown list '\''bogus'\'' '"$hint" '[]:name at least one list '"$hint"; do
  result=$(task "{\"path\": \"$game\", \"lists\": ${wrong%%:*}}")
  [ "$(jq -r .msg <<<"$result")" = "lists: ${wrong#*:}" ] || fail "${wrong%%:*} is not refused: $result"
  [ "$(state "$file")" = "$before" ] || fail "${wrong%%:*} changed the file"
done

# --- The README's way, as written, on every pupil's game: the
# collection built and installed, the inventory with the lab's addresses
# and keys beside it (host_vars, group_vars), the playbook and the runs.
ln -s "$here" ansible
bash -euo pipefail -c "$(readme_block "$readme" collection)" >galaxy.log 2>&1 ||
  fail "the README's collection commands fail: $(cat galaxy.log)"
readme_block "$readme" inventory >lab-machines.ini
readme_block "$readme" playbook >clean.yml
runs=$(readme_block "$readme" runs)
grep -q quimbrel.clean.quimbrel_clean clean.yml || fail "no playbook in the README"
mkdir group_vars host_vars
printf 'ansible_user: %s\nansible_ssh_private_key_file: %s\n' "$user" "$scratch/key" >group_vars/lab.yml
for lab in lab01 lab02 lab03; do
  grep -q "^$lab.school.example pupils=" lab-machines.ini || fail "no $lab in the README's inventory"
  echo "ansible_host: ${address[$lab]}" >"host_vars/$lab.school.example.yml"
done
for lab in lab01 lab02 lab03; do
  for pupil in ${pupils[$lab]}; do sample "$(data_file "$lab" "$pupil")" "$pupil" "$lab"; done
done
# cato's file is too short to be a data file.
truncate -s 1000 "$(data_file lab02 cato)"
cato_line="quimbrel-clean: /home/cato/games/quimbrel/quimbrel.dat: Read beyond end of file. (I/O code 100 at 0001:0002)"
clean=(anna:lab01 bram:lab01 dirk:lab02)
states() {
  local each
  for each in "${clean[@]}" cato:lab02; do state "$(data_file "${each#*:}" "${each%%:*}")"; done
}

# run <line of the README's runs>: ansible-playbook exits with 4 when a
# host was unreachable, whatever else failed.
run() {
  local status=0
  from_admin bash -c "$(sed -n "${1}p" <<<"$runs")" >run.log 2>&1 || status=$?
  [ "$status" = 4 ] || fail "the run's exit code is $status, not 4: $(cat run.log)"
}
# The recap's counts for a machine.
recap() {
  grep -E "^$1.school.example +:" run.log | grep -Eo '(changed|unreachable|failed)=[0-9]+' | paste -sd ' '
}
expect_recap() {
  [ "$(recap lab01)" = "changed=$1 unreachable=0 failed=0" ] || fail "lab01's recap: $(cat run.log)"
  [ "$(recap lab02)" = "changed=$2 unreachable=0 failed=1" ] || fail "lab02's recap: $(cat run.log)"
  [ "$(recap lab03)" = "changed=0 unreachable=1 failed=0" ] || fail "lab03's recap: $(cat run.log)"
  grep -q "^fatal: \[lab03.school.example\]: UNREACHABLE!" run.log || fail "lab03 is not reported"
  grep -qF "\"msg\": \"$cato_line\"" run.log || fail "cato's file is not the program's line: $(cat run.log)"
}

before=$(states)
run 1
[[ "$(sed -n 1p <<<"$runs")" == *"--check --diff"* ]] || fail "the README's first run is not --check --diff"
expect_recap 1 0
[ "$(grep -c "^changed: \[lab0[12].school.example\] => (item=" run.log)" = 3 ] ||
  fail "--check --diff does not report each pupil's change: $(cat run.log)"
grep -q '^+ *1 *12 *1 *"' run.log || fail "--diff shows no cleaned entry: $(cat run.log)"
[ "$(states)" = "$before" ] || fail "--check wrote a file"

cato=$(state "$(data_file lab02 cato)")
run 2
expect_recap 1 0
for each in "${clean[@]}"; do
  file=$(data_file "${each#*:}" "${each%%:*}")
  cmp "$file" reference/quimbrel.dat || fail "${each%%:*}'s lists are not clean"
  [ "$(stat -c %u "$file") $(stat -c %u "$file~")" = "${uid[${each%%:*}]} ${uid[${each%%:*}]}" ] ||
    fail "${each%%:*}'s file or backup is no longer the pupil's"
done
[ "$(state "$(data_file lab02 cato)")" = "$cato" ] || fail "cato's broken file was written"
[ ! -e "$(data_file lab03 emma)~" ] || fail "lab03 was reached"

before=$(states)
run 2
expect_recap 0 0
[ "$(states)" = "$before" ] || fail "the second run wrote a file"
