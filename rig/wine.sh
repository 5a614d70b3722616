# Sourced in the rig's Wine guests (rig/session, and through tests/realstack/lib.sh by the checks
# and benches): the Wine session that a guest's checks share. One X server, the base prefix from
# the cache (rig/cache.sh), and one prefix per language laid over it with its Wine server and
# desktop kept up, so that a check never ends the Wine server; it ends the programs it starts.
. "$(dirname "${BASH_SOURCE[0]}")/cache.sh"

export WINE=/usr/lib/wine/wine64 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
wineserver=/usr/lib/wine/wineserver
fonts_key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
# The language prefixes and their layers, on the guest's tmpfs.
export VRX_WINE_ROOT=${VRX_WINE_ROOT:-/tmp/wine}

# wine_base: what every Wine program of the guest needs, once per boot: an X server (DISPLAY :1)
# and the base prefix VRX_PREFIX_DIR, from the rig's cache (rig/run --wine-session), or made on
# the guest's tmpfs by rig/wine-prefix and kept in the cache. Exports DISPLAY and VRX_WINE_BASE.
wine_base() {
  local started base=${VRX_PREFIX_DIR:-}
  [ -n "$base" ] || { echo "no base Wine prefix named: run the guest with rig/run --wine-session" >&2; return 1; }
  started=$(date +%s)
  if [ ! -e /tmp/.X11-unix/X1 ]; then
    # Its first start in a fresh guest takes seconds when idle, and a minute and more when the
    # emulated processor gets little of a busy machine.
    Xvfb :1 -screen 0 1024x768x24 -nolisten tcp -noreset >/tmp/xvfb.log 2>&1 &
    until [ -e /tmp/.X11-unix/X1 ]; do
      if (($(date +%s) - started > 300)); then
        echo "the X server did not start within 300 s:" >&2
        cat /tmp/xvfb.log >&2
        return 1
      fi
      sleep 0.2
    done
    echo "the X server is up after $(($(date +%s) - started)) s"
  fi
  export DISPLAY=:1 VRX_WINE_BASE=$base
  mkdir -p "$VRX_WINE_ROOT"
  if [ -f "$base/system.reg" ]; then
    echo "the base Wine prefix from the cache: $(basename "$base")"
    return 0
  fi
  "$rig_dir/wine-prefix" "$VRX_WINE_ROOT/made" || return 1
  wine_keep "$VRX_WINE_ROOT/made" "$base.part" || return 1
  # This boot works on the prefix it made; the cache's entry is whole once rig/run has ended.
  export VRX_WINE_BASE=$VRX_WINE_ROOT/made
  echo "made the base Wine prefix in $(($(date +%s) - started)) s; rig/run keeps it in the cache as $(basename "$base")"
}

# wine_session LANGUAGE: WINEPREFIX and the locale for LANGUAGE (en_US, ja_JP). The language's
# prefix, made on first use, is the session's base prefix (in the cache, read-only) with a layer
# of its own on the guest's tmpfs over it, so that nothing is copied and every change (the
# registry, the drive letter) stays on the tmpfs; its Wine server is kept running. Its first
# start in the language lets Wine set that code page's fonts, so a check's set-up comes after
# it. Wine rewrites "MS Shell Dlg" when a prefix starts in another code page, hence a prefix
# per language.
wine_session() {
  local language=${1:?language}
  : "${VRX_WINE_BASE:?wine_base first}"
  export LANG=$language.UTF-8 LC_ALL=$language.UTF-8
  export WINEPREFIX=$VRX_WINE_ROOT/$language
  if ! mountpoint -q "$WINEPREFIX"; then
    local layer=$VRX_WINE_ROOT/layers/$language
    mkdir -p "$layer/upper" "$layer/work" "$WINEPREFIX"
    mount -t overlay overlay -o "lowerdir=$VRX_WINE_BASE,upperdir=$layer/upper,workdir=$layer/work" \
      "$WINEPREFIX" || return 1
  fi
  if [ ! -f "$WINEPREFIX/.session-started" ]; then
    local t
    t=$(date +%s%3N)
    "$wineserver" -p || return 1
    # What the prefix holds before any set-up, for the check that --undo gives it back.
    "$WINE" reg query "$fonts_key" >"$WINEPREFIX/.fonts-before" 2>&1
    # The desktop, which the first window of a session would otherwise start and wait for (a
    # minute and more under an emulated processor on a busy machine): started here, once, and
    # waited for, so that a program's first window comes as quickly as its later ones.
    echo "   (the $language prefix's server and first Wine start: $(($(date +%s%3N) - t)) ms)"
    "$WINE" explorer.exe /desktop >/dev/null 2>&1 &
    until xwininfo -root -tree 2>/dev/null | grep -q '"Wine System Tray"\|("explorer.exe" "explorer.exe")'; do
      if (($(date +%s%3N) - t > 600000)); then
        echo "the $language prefix's Wine desktop did not show within 600 s" >&2
        return 1
      fi
      sleep 0.5
    done
    touch "$WINEPREFIX/.session-started"
    echo "   (the $language prefix's first start, its desktop up, took $(($(date +%s%3N) - t)) ms)"
  fi
}

# wine_reset: every Wine server and Windows program of the session ended and the language
# prefixes gone, so that the next wine_session makes them afresh from the base (after a check
# that hung or left programs behind). Fails, saying what stays, when a Windows program outlives
# its SIGKILL by 10 s or a prefix cannot be unmounted; with a prefix still mounted nothing is
# removed (a removal through the overlay would reach into the session's layers while in use).
wine_reset() {
  local prefix left=0 alive deadline
  for prefix in "$VRX_WINE_ROOT"/*_*; do
    mountpoint -q "$prefix" || continue
    WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null
  done
  pkill -9 -f '\.exe' 2>/dev/null
  deadline=$((SECONDS + 10))
  while alive=$(wine_alive) && [ -n "$alive" ] && ((SECONDS < deadline)); do
    sleep 0.1
  done
  if [ -n "$alive" ]; then
    echo "wine_reset: Wine processes still running 10 s after SIGKILL:" >&2
    echo "$alive" >&2
    left=1
  fi
  for prefix in "$VRX_WINE_ROOT"/*_*; do
    mountpoint -q "$prefix" || continue
    if ! umount "$prefix" && ! { sleep 1 && umount "$prefix"; }; then
      echo "wine_reset: cannot unmount the prefix $prefix" >&2
      left=1
    fi
  done
  for prefix in "$VRX_WINE_ROOT"/*_*; do
    if mountpoint -q "$prefix"; then
      echo "wine_reset: $prefix is still mounted: nothing removed" >&2
      return 1
    fi
  done
  rm -rf "${VRX_WINE_ROOT:?}"/*_* "$VRX_WINE_ROOT"/layers || left=1
  return $left
}

# The Wine processes still alive (zombies left out), as "PID COMMAND-LINE".
wine_alive() {
  local pid state
  for pid in $(pgrep -f '\.exe' 2>/dev/null); do
    state=$(sed -n 's/^State:[[:space:]]*//p' "/proc/$pid/status" 2>/dev/null)
    case $state in '' | Z*) continue ;; esac
    echo "$pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
  done
  return 0
}

# The Windows programs of this session still running: every Wine process but Wine's own
# services, as "PID COMMAND-LINE".
wine_programs() {
  local pid exe cmd program
  for pid in $(pgrep -f '\.exe' 2>/dev/null); do
    exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || continue
    case $exe in */wine*-preloader | */wine | */wine64) ;; *) continue ;; esac
    cmd=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)
    # The program's own name, with or without its folder (the desktop's launcher shows as
    # "start.exe /exec explorer.exe").
    program=${cmd%% *}
    program=${program##*\\}
    case ${program,,} in
      services.exe | winedevice.exe | plugplay.exe | explorer.exe | rpcss.exe | svchost.exe | \
        conhost.exe | start.exe) continue ;;
    esac
    echo "$pid $cmd"
  done
}
