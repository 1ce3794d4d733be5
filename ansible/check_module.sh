#!/usr/bin/env bash
# Runs the module's own tests (module_test.py) with Ansible's Python and
# the build's program, as Ansible runs the module on a host. Without
# Ansible the test is skipped (exit 77), unless <required> is ON.
#   check_module.sh <program> <sample maker> <required>
set -euo pipefail
# Ansible refuses a standard input that another test has made non-blocking
# (they share ctest's); none of this reads it.
exec </dev/null
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../packaging/need_tools.sh"
source "$here/ansible_python.sh"
need_tools "${3:-OFF}" ansible-doc
exec "$(ansible_python)" "$here/module_test.py" "$(realpath "$1")" "$(realpath "$2")"
