# Sourced by the packaging tests. need_tools <required> <tool>...: ends the
# test when a tool is missing, as skipped (exit 77), or as failed when
# <required> is ON (the developer build, where nothing may be skipped).
need_tools() {
  local required=$1
  shift
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "$tool is missing: scripts/install-deps.sh installs it"
      [ "$required" = ON ] && exit 1
      exit 77
    fi
  done
}
