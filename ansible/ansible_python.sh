# Sourced by the Ansible tests. ansible_python: the Python that Ansible's
# own commands run with (it has Ansible's libraries), as ansible-doc's
# first line names it.
ansible_python() {
  local shebang
  read -r shebang <"$(command -v ansible-doc)"
  shebang=${shebang#\#!}
  echo "${shebang# }"
}
