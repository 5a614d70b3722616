# Sourced by the tests' and the rig's host-side scripts: where they keep what they make once
# per machine and reuse from every clone and build folder (the 32-bit Wine tree, Wine prefixes
# to copy), and the keys that tell when one of them no longer fits. Nothing in it is ever
# edited in place: a new key makes a new entry.
#
# The cache is $VRX_CACHE, else $XDG_CACHE_HOME/vrx-k210, else ~/.cache/vrx-k210.
vrx_cache=${VRX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vrx-k210}

# The installed 64-bit Wine's version (libwine:amd64), or nothing when Wine is not installed.
wine_version() { dpkg-query -W -f='${Version}' libwine:amd64 2>/dev/null; }

# The unpacked 32-bit Wine tree of that version (made by rig/wine32-tree).
wine32_tree() { echo "$vrx_cache/wine32/$(wine_version | tr ':~' '__')/root"; }

# A short key of the Wine version and the given files' contents: an entry made with other
# versions of them is another entry.
wine_key() { { wine_version; cat "$@"; } | sha256sum | cut -c1-12; }

# wine_complete BASE: makes the cache's base Wine prefix BASE whole from BASE.part, which the
# rig's guest wrote without the files that equal Wine's own (wine_keep in
# tests/realstack/lib.sh): each is copied here from the same file of this machine's Wine, or of
# the 32-bit Wine tree. Nothing to do when BASE is there or BASE.part is not whole.
wine_complete() {
  local base=$1 part=$1.part file wine_file source
  [ -f "$part/.wine-files" ] && [ ! -e "$base" ] || return 0
  while IFS=$'\t' read -r file wine_file; do
    case $file/$wine_file in
      *..*) return 1 ;;
      drive_c/windows/system32/*/usr/lib/x86_64-linux-gnu/wine/*) source=$wine_file ;;
      drive_c/windows/syswow64/*/usr/lib/i386-linux-gnu/wine/*) source=$(wine32_tree)$wine_file ;;
      *) return 1 ;;
    esac
    cp "$source" "$part/$file" || return 1
  done <"$part/.wine-files"
  rm "$part/.wine-files" && mv -T "$part" "$base"
}
