# Sourced by rig/realstack and rig/session: the real-stack checks listed in
# tests/realstack/checks.
checks_list=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/realstack/checks

# checks_wanted [NAME...]: one line "NAME GUEST LIMIT COMMAND" per check of the list, in its
# order; with names, only those.
checks_wanted() {
  local name guest limit command wanted
  while read -r name guest limit command; do
    case $name in '' | \#*) continue ;; esac
    if [ $# -gt 0 ]; then
      for wanted in "$@"; do [ "$wanted" = "$name" ] && break; done
      [ "$wanted" = "$name" ] || continue
    fi
    echo "$name $guest $limit $command"
  done <"$checks_list"
}
