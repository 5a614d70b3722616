# Sourced by the checks that work discpop in a real notification area: trayer (an XEmbed system
# tray, Debian's package trayer) on $DISPLAY, the icon's menu opened with a right click and
# worked with its keys through X input (xdotool), as its user works it. Every wait is bounded.

# until_true SECONDS COMMAND...: runs COMMAND every tenth of a second until it succeeds; false
# when the time is up.
until_true() {
  local tenths=$(($1 * 10)) i
  shift
  for ((i = 0; i < tenths; i++)); do "$@" && return 0; sleep 0.1; done
  return 1
}

# The X windows of PROGRAM (its class) inside trayer's panel: its icons, one id a line.
tray_icons() {
  local panel
  panel=$(xwininfo -root -tree | awk '/\("panel" "trayer"\)/ {print $1; exit}')
  [ -z "$panel" ] || xwininfo -id "$panel" -tree | awk -v c="(\"$1\" \"$1\")" 'index($0, c) {print $1}'
}
# How many windows of PROGRAM are on the screen: its icon, and its menu while it is open.
tray_shown() { xdotool search --onlyvisible --class "^$1\$" 2>/dev/null | wc -l; }
export -f tray_icons tray_shown

# tray_up SECONDS LOG: trayer started on the display, and up (its panel mapped) within SECONDS;
# tray_pid is its process.
tray_up() {
  trayer --expand false --widthtype pixel --width 96 --height 24 >"$2" 2>&1 &
  tray_pid=$!
  until_true "$1" bash -c 'xwininfo -root -tree | grep -qF "(\"panel\" \"trayer\")"'
}

# tray_menu SECONDS PROGRAM ICON KEY...: a right click on the icon, the keys once the menu is
# open; true when the menu has closed again, each within SECONDS.
tray_menu() {
  local seconds=$1 program=$2 icon=$3 X Y WIDTH HEIGHT SCREEN WINDOW
  shift 3
  eval "$(xdotool getwindowgeometry --shell "$icon")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
  until_true "$seconds" bash -c '[ "$(tray_shown "$1")" -ge 2 ]' _ "$program" || return 1
  xdotool key "$@"
  until_true "$seconds" bash -c '[ "$(tray_shown "$1")" -le 1 ]' _ "$program"
}
