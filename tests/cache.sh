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
