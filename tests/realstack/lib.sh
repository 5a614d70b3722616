# Sourced by the real-stack checks (tests/realstack/checks), which run in the rig's guest as
# root with the repo as working folder. rig/session gives them VRX_BUILD (the native build
# folder) and VRX_RESULTS (an empty folder of their own); in the `wine` guest also a running X
# server (DISPLAY) and the base Wine prefix that wine_session lays each language's prefix over.
. "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"

: "${VRX_BUILD:?run by rig/session, which sets VRX_BUILD}"
: "${VRX_RESULTS:=$VRX_BUILD/realstack/by-hand}"
mkdir -p "$VRX_RESULTS"
export DISCCTL=$VRX_BUILD/discctl VRX_EMU=$VRX_BUILD/vrx-emu
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# drive_up [vrx-lun up options]: the virtual drive on the transport that VRX_TRANSPORT names:
# behind the kernel's SCSI target (target, the default) or a USB mass-storage device (usb).
# Prints its sg node.
drive_up() {
  if [ "${VRX_TRANSPORT:-target}" = usb ]; then emu/vrx-lun up --usb "$@"; else emu/vrx-lun up "$@"; fi
}

# install_debs LOG: the Debian packages discctl and discpanel of this build (VRX_BUILD/dist,
# made by cpack) installed with dpkg -i, as an owner of the drive installs them, unless an earlier
# check of this boot has installed them; dpkg's output in LOG. Fails when dpkg does.
install_debs() {
  local debs=("$VRX_BUILD"/dist/discctl_*_amd64.deb "$VRX_BUILD"/dist/discpanel_*_amd64.deb) deb
  for deb in "${debs[@]}"; do
    [ -f "$deb" ] || { echo "no $deb: make the packages first (cpack, see scripts/package)" >"$1"; return 1; }
  done
  [ "$(dpkg-query -W -f='${Status}\n' discctl discpanel 2>/dev/null | grep -c 'install ok installed')" = 2 ] && return 0
  # The guest is gone at power-off: no need for man-db to index the new manual pages, which
  # takes minutes under TCG.
  rm -f /var/lib/man-db/auto-update
  dpkg -i "${debs[@]}" >"$1" 2>&1
}

# --- Wine: one prefix per language for the whole session, its server kept up ----------------
export WINE=/usr/lib/wine/wine64 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
wineserver=/usr/lib/wine/wineserver
fonts_key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'

# wine_base: what every Wine program of the guest needs, once per boot: an X server (DISPLAY :1)
# and the base prefix VRX_PREFIX_DIR, from the rig's cache (rig/run --wine-session), or made on
# the guest's tmpfs by rig/wine-prefix and kept in the cache.
export VRX_WINE_ROOT=${VRX_WINE_ROOT:-/tmp/wine}
wine_base() {
  local started base=${VRX_PREFIX_DIR:?run the guest with rig/run --wine-session}
  started=$(date +%s)
  if [ ! -e /tmp/.X11-unix/X1 ]; then
    # Its first start in a fresh guest takes seconds when idle, and a minute and more when the
    # emulated processor gets little of a busy machine.
    Xvfb :1 -screen 0 1024x768x24 -nolisten tcp >/tmp/xvfb.log 2>&1 &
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
  rig/wine-prefix "$VRX_WINE_ROOT/made" || return 1
  wine_keep "$VRX_WINE_ROOT/made" "$base.part" || return 1
  # This boot works on the prefix it made; the cache's entry is whole once rig/run has ended.
  export VRX_WINE_BASE=$VRX_WINE_ROOT/made
  echo "made the base Wine prefix in $(($(date +%s) - started)) s; rig/run keeps it in the cache as $(basename "$base")"
}

# wine_keep MADE PART: the prefix MADE written to the cache's folder PART, for rig/run to make
# whole on the host (wine_complete in tests/cache.sh). Nearly all of a prefix, over a gigabyte,
# is Wine's own DLLs and programs copied as they are, and the emulated machine's file sharing
# writes a few megabytes a second when the host is busy: those files go as a list instead, each
# with the file of Wine's that it equals byte for byte, and are copied on the host. The list is
# written last: a PART without it is not whole.
wine_keep() {
  local made=$1 part=$2 list=$1.wine-files
  # One process compares them all: a process per file took seconds each under a busy emulated
  # processor.
  python3 - "$made" "$list" <<'PY' || return 1
import filecmp, os, sys
made, listing = sys.argv[1:]
wine_dirs = {"drive_c/windows/system32": "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows",
             "drive_c/windows/syswow64": "/usr/lib/i386-linux-gnu/wine/i386-windows"}
with open(listing, "w") as out:
    for folder, wine_dir in wine_dirs.items():
        for where, _, names in os.walk(os.path.join(made, folder)):
            for name in sorted(names):
                path, wine_file = os.path.join(where, name), os.path.join(wine_dir, name)
                if (not os.path.islink(path) and os.path.isfile(wine_file)
                        and filecmp.cmp(path, wine_file, shallow=False)):
                    out.write(f"{os.path.relpath(path, made)}\t{wine_file}\n")
PY
  rm -rf "$part" && mkdir -p "$part" || return 1
  tar -C "$made" --no-wildcards -X <(cut -f1 "$list") -cf - . | tar -C "$part" -xf - || return 1
  cp "$list" "$part/.wine-files"
}

# wine_session LANGUAGE: WINEPREFIX and the locale for LANGUAGE (en_US, ja_JP). The language's
# prefix, made on first use, is the session's base prefix (in the cache, read-only) with a layer
# of its own on the guest's tmpfs over it, so that nothing is copied and every change (the
# registry, the drive letter) stays on the tmpfs; its Wine server is kept running. Its first
# start in the language lets Wine set that code page's fonts, so the set-up (wine_letter) comes
# after it. Wine rewrites "MS Shell Dlg" when a prefix starts in another code page, hence a
# prefix per language.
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
    t=$(now_ms)
    "$wineserver" -p || return 1
    # What the prefix holds before any set-up, for the check that --undo gives it back.
    "$WINE" reg query "$fonts_key" >"$WINEPREFIX/.fonts-before" 2>&1
    # The desktop, which the first window of a session would otherwise start and wait for (a
    # minute and more under an emulated processor on a busy machine): started here, once, and
    # waited for, so that a program's first window comes as quickly as its later ones.
    echo "   (the $language prefix's server and first Wine start: $(($(now_ms) - t)) ms)"
    "$WINE" explorer.exe /desktop >/dev/null 2>&1 &
    until xwininfo -root -tree 2>/dev/null | grep -q '"Wine System Tray"\|("explorer.exe" "explorer.exe")'; do
      if (($(now_ms) - t > 600000)); then
        echo "the $language prefix's Wine desktop did not show within 600 s" >&2
        return 1
      fi
      sleep 0.5
    done
    touch "$WINEPREFIX/.session-started"
    echo "   (the $language prefix's first start, its desktop up, took $(($(now_ms) - t)) ms)"
  fi
}

# wine_letter SG: prints the drive letter (upper case) of the prefix that points at SG. The
# letter and the fonts come from discpanel-wine-setup, as a user sets up a prefix; it runs only
# when no letter points at SG yet (after its --undo, when the drive came back at another node).
wine_letter() {
  local sg=${1:?sg node} link letter=''
  for link in "$WINEPREFIX"/dosdevices/?::; do
    [ "$(readlink "$link")" = "$sg" ] && letter=$(basename "$link" ::)
  done
  if [ -z "$letter" ]; then
    if [ -f "$WINEPREFIX/.discpanel-wine-setup" ]; then
      packaging/discpanel-wine-setup --undo >>"$VRX_RESULTS/setup.txt" 2>&1 || return 1
    fi
    packaging/discpanel-wine-setup >>"$VRX_RESULTS/setup.txt" 2>&1 || { cat "$VRX_RESULTS/setup.txt" >&2; return 1; }
    for link in "$WINEPREFIX"/dosdevices/?::; do
      [ "$(readlink "$link")" = "$sg" ] && letter=$(basename "$link" ::)
    done
  fi
  [ -n "$letter" ] || { echo "no drive letter points at $sg after the set-up" >&2; return 1; }
  echo "${letter^^}"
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
