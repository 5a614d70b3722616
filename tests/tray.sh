# Sourced by the checks that work discpop in a real notification area: trayer (an XEmbed system
# tray, Debian's package trayer) on $DISPLAY, the icon's menu opened with a right click and an
# item chosen with a click, through X input (xdotool), as its user works it. Every wait is
# bounded.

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
# The windows of PROGRAM on the screen other than WINDOW (its icon): its menu while it is open.
tray_others() { xdotool search --onlyvisible --class "^$1\$" 2>/dev/null | grep -vx "$(printf '%d' "$2")"; }
export -f tray_icons tray_others

# tray_up SECONDS LOG: trayer started on the display, and up (its panel mapped) within SECONDS;
# tray_pid is its process.
tray_up() {
  trayer --expand false --widthtype pixel --width 96 --height 24 >"$2" 2>&1 &
  tray_pid=$!
  until_true "$1" bash -c 'xwininfo -root -tree | grep -qF "(\"panel\" \"trayer\")"'
}

# tray_menu SECONDS PROGRAM ICON ITEM COUNT: a right click on the icon, then, once its menu of
# COUNT items is open, a click on item ITEM (from 1); true when the menu has closed again, each
# within SECONDS. (A click, not the menu's keys: keys sent the moment the menu shows can come
# before it holds the keyboard.)
tray_menu() {
  local seconds=$1 program=$2 icon=$3 item=$4 count=$5 menu X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$icon")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
  until_true "$seconds" bash -c '[ -n "$(tray_others "$1" "$2")" ]' _ "$program" "$icon" || return 1
  menu=$(tray_others "$program" "$icon" | head -1)
  eval "$(xdotool getwindowgeometry --shell "$menu")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT * (2 * item - 1) / (2 * count))) click 1
  until_true "$seconds" bash -c '[ -z "$(tray_others "$1" "$2")" ]' _ "$program" "$icon"
}
