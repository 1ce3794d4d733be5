# Sourced by the Ansible tests. readme_block <README> <name>: the README's
# example under the marker "<!-- fleet: NAME -->", as written: the fenced
# block that follows it without its fences, or the indented block
# unindented.
readme_block() {
  awk -v marker="<!-- fleet: $2 -->" '
    $0 == marker { found = 1; next }
    !found { next }
    /^```/ { if (fenced) exit; fenced = 1; next }
    fenced { print; next }
    /^    / { print substr($0, 5); started = 1; next }
    started { exit }
  ' "$1"
}
