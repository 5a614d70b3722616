# Sourced by the rig's scripts on the host and in the guest, and by the host's Wine runner
# (cmake/wine-run): where they keep what they make once per machine and reuse from every clone
# and build folder (the 32-bit Wine tree, Wine prefixes to copy), and the keys that tell when
# one of them no longer fits. Nothing in it is ever edited in place: a new key makes a new entry.
#
# The cache is $VRX_CACHE, else $XDG_CACHE_HOME/vrx-k210, else ~/.cache/vrx-k210.
vrx_cache=${VRX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vrx-k210}
rig_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# The installed 64-bit Wine's version (libwine:amd64), or nothing when Wine is not installed.
wine_version() { dpkg-query -W -f='${Version}' libwine:amd64 2>/dev/null; }

# The unpacked 32-bit Wine tree of that version (made by rig/wine32-tree).
wine32_tree() { echo "$vrx_cache/wine32/$(wine_version | tr ':~' '__')/root"; }

# A short key of the Wine version and the given files' contents: an entry made with other
# versions of them is another entry.
wine_key() { { wine_version; cat "$@"; } | sha256sum | cut -c1-12; }

# --- the guest's base Wine prefix --------------------------------------------------------------
# One per Wine version and version of rig/wine-prefix, which makes it: read-only in the guest,
# under a layer of each language's own (rig/wine.sh). The guest that makes it writes BASE.part
# (wine_keep), and the host makes that whole as BASE (wine_complete) once the guest has ended.
wine_base_prefix() { echo "$vrx_cache/wineprefix/rig-$(wine_key "$rig_dir/wine-prefix")"; }

# wine_keep MADE PART (guest): the prefix MADE written to the cache's folder PART. Nearly all of
# a prefix, over a gigabyte, is Wine's own DLLs and programs copied as they are, and the
# emulated machine's file sharing writes a few megabytes a second when the host is busy: those
# files go as a list instead (PART/.wine-files), each with the file of Wine's that it equals byte
# for byte, and are copied on the host. The list is written last: a PART without it is not whole.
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

# wine_complete BASE (host): makes the cache's base Wine prefix BASE whole from BASE.part, once
# the guest that wrote it has ended: each file of its list is copied here from the same file of
# this machine's Wine, or of the 32-bit Wine tree; a list that names anything else is refused.
# Nothing to do when BASE is there or BASE.part is not whole.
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

# cache_prepare BUILD (host): the 32-bit Wine tree and the base Wine prefix, each made when
# missing (the prefix in a guest of the build folder BUILD), before any guest takes them. One
# maker at a time: a run that finds another one making them (scripts/test starts
# `rig/realstack --prepare` beside the builds) waits for it under the lock and then finds them
# made.
cache_prepare() {
  local build=${1:?build folder}
  mkdir -p "$vrx_cache" || return 1
  { flock 9 && cache_make "$build"; } 9>>"$vrx_cache/prepare.lock"
}
cache_make() {
  local build=$1 base
  "$rig_dir/wine32-tree" >/dev/null || return 1
  base=$(wine_base_prefix)
  [ -f "$base/system.reg" ] && return 0
  echo "rig: making the base Wine prefix in a guest (once per Wine version and rig/wine-prefix)" >&2
  "$rig_dir/run" --quiet --build "$build" --timeout 3600 run --wine-session -- \
    bash -c '. rig/wine.sh && wine_base' >&2 || return 1
  [ -f "$base/system.reg" ] || { echo "rig: the base Wine prefix was not kept in the cache" >&2; return 1; }
  echo "rig: the base Wine prefix is in the cache as $(basename "$base")" >&2
}
