# Sourced by the real-stack checks (tests/realstack/checks), which run in the rig's guest as
# root with the repo as working folder. rig/session gives them VRX_BUILD (the native build
# folder) and VRX_RESULTS (an empty folder of their own); in the `wine` guest also a running X
# server (DISPLAY) and the base Wine prefix that wine_session (rig/wine.sh) lays each
# language's prefix over.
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

# install_debs LOG: the Debian packages discctl and discpanel of this build
# (VRX_BUILD/realstack-debs, made by cpack in the test realstack.debs) installed with dpkg -i,
# as an owner of the drive installs them, unless an earlier check of this boot has installed
# them; dpkg's output in LOG. Fails when dpkg does.
install_debs() {
  local dir=$VRX_BUILD/realstack-debs deb
  local debs=("$dir"/discctl_*_amd64.deb "$dir"/discpanel_*_amd64.deb)
  for deb in "${debs[@]}"; do
    [ -f "$deb" ] || { echo "no $deb: make the packages first (ctest --preset realstack -R realstack.debs)" >"$1"; return 1; }
  done
  [ "$(dpkg-query -W -f='${Status}\n' discctl discpanel 2>/dev/null | grep -c 'install ok installed')" = 2 ] && return 0
  # The guest is gone at power-off: no need for man-db to index the new manual pages, which
  # takes minutes under TCG.
  rm -f /var/lib/man-db/auto-update
  dpkg -i "${debs[@]}" >"$1" 2>&1
}

# --- Wine: the guest's Wine session (rig/wine.sh), and the drive's letter in it --------------
. "$(dirname "${BASH_SOURCE[0]}")/../../rig/wine.sh"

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
