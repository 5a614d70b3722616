# wine-setup.sh: how a Wine prefix is set up for the VRX-K210's Windows programs, shared by
# discpanel-wine-setup (a prefix of the user's) and the tests' prefixes (cmake/wine-run). Sourced
# by bash, not run. The caller sets:
#   ws_program   its name, for messages
#   ws_prefix    the prefix (absolute path)
#   ws_wine      the Wine loader (/usr/lib/wine/wine64)
#   ws_discctl   the discctl command
#   ws_fonts     the font table (wine-fonts)
# Every Wine start costs seconds (tens of seconds on a slow machine), so the registry is read
# with one `regedit /E` and written with one `regedit /S`; everything else is files.

ws_font_key='HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'

# --- the drive ------------------------------------------------------------------------------

# Field N (1-based) of a line of tab-separated fields; empty fields count (read with IFS would
# run two tabs together).
ws_field() {
  local line=$1 n=$2 i
  for ((i = 1; i < n; i++)); do
    [[ $line == *$'\t'* ]] || { echo; return; }
    line=${line#*$'\t'}
  done
  printf '%s\n' "${line%%$'\t'*}"
}

# Runs `discctl --tsv doctor` and sorts its drives into ws_supported (lines "path<TAB>name") and
# ws_unusable (lines "path<TAB>name<TAB>verdict<TAB>access hint"). Only a /dev/sgN path that
# discctl found in sysfs is ever used; a name is cut to plain characters. When discctl itself
# fails (anything but "found" or "none supported"), ws_error says how and it returns 1.
ws_find_drives() {
  local out err status line path name
  ws_supported=() ws_unusable=() ws_error=''
  err=$(mktemp)
  out=$("$ws_discctl" --tsv doctor 2>"$err")
  status=$?
  if [ $status -ne 0 ] && [ $status -ne 3 ]; then
    ws_error="'$ws_discctl --tsv doctor' failed (exit status $status)$( [ -s "$err" ] && printf ': %s' "$(head -c 600 "$err")")"
    rm -f -- "$err"
    return 1
  fi
  rm -f -- "$err"
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    path=$(ws_field "$line" 1)
    name=$(ws_field "$line" 3)
    name=${name//[^A-Za-z0-9_.:-]/?}
    if [ "$(ws_field "$line" 2)" = yes ] && [[ $path =~ ^/dev/sg[0-9]+$ ]]; then
      ws_supported+=("$path"$'\t'"$name")
    else
      ws_unusable+=("$path"$'\t'"$name"$'\t'"$(ws_field "$line" 4)"$'\t'"$(ws_field "$line" 5)")
    fi
  done <<<"$out"
  return 0
}

# --- drive letters ----------------------------------------------------------------------------

ws_taken() {
  local d=$ws_prefix/dosdevices
  [ -e "$d/$1:" ] || [ -L "$d/$1:" ] || [ -e "$d/$1::" ] || [ -L "$d/$1::" ]
}
# The letter whose device link points at NODE, if any.
ws_letter_of() {
  local l
  for l in {d..z}; do
    [ -L "$ws_prefix/dosdevices/$l::" ] && [ "$(readlink "$ws_prefix/dosdevices/$l::")" = "$1" ] && { echo "$l"; return 0; }
  done
  return 1
}
ws_first_free_letter() {
  local l
  for l in {e..z}; do ws_taken "$l" || { echo "$l"; return 0; }; done
  return 1
}
# Points LETTER's device link at NODE (a /dev/sgN node), replacing a link of ours.
ws_link_letter() {
  local letter=$1 node=$2 link=$ws_prefix/dosdevices/$1::
  [[ $letter =~ ^[d-z]$ && $node =~ ^/dev/sg[0-9]+$ ]] || return 1
  mkdir -p -- "$ws_prefix/dosdevices"
  rm -f -- "$link"
  ln -s -- "$node" "$link"
}

# --- fonts ------------------------------------------------------------------------------------

# The table's entries: ws_subst_names / ws_subst_fonts, ws_font_folders. A table that cannot be
# read, or names no substitute, fails (ws_error says why): set up without it, the dialogs would
# not fit. (Read by plain redirection: a process substitution needs /dev/fd, which a system
# may lack.)
ws_read_fonts() {
  local kind a b
  ws_subst_names=() ws_subst_fonts=() ws_font_folders=() ws_error=''
  if [ ! -r "$ws_fonts" ] || [ -d "$ws_fonts" ]; then
    ws_error="cannot read the font table $ws_fonts"
    return 1
  fi
  while IFS=$'\t' read -r kind a b || [ -n "$kind" ]; do
    case $kind in
      substitute) ws_subst_names+=("$a"); ws_subst_fonts+=("$b") ;;
      folder) ws_font_folders+=("$a") ;;
    esac
  done <"$ws_fonts" || { ws_error="cannot read the font table $ws_fonts"; return 1; }
  if [ ${#ws_subst_names[@]} -eq 0 ]; then
    ws_error="the font table $ws_fonts names no font substitute"
    return 1
  fi
}

# A text as a .reg file writes it between quotes.
ws_reg_quote() {
  local s=${1//\\/\\\\}
  printf '"%s"' "${s//\"/\\\"}"
}
# The line of a .reg file that sets substitute number I of the table.
ws_subst_line() { printf '%s=%s' "$(ws_reg_quote "${ws_subst_names[$1]}")" "$(ws_reg_quote "${ws_subst_fonts[$1]}")"; }

# A Windows path for a file of this machine, as the prefix's programs open it.
ws_windows_path() {
  local p=$1
  if [ "$(readlink "$ws_prefix/dosdevices/z:" 2>/dev/null)" = / ] || [ ! -e "$ws_prefix/dosdevices" ]; then
    printf 'Z:%s' "${p//\//\\}"
  else
    return 1
  fi
}

# A work file that the prefix's programs can open: under Z: (this machine's root) when the
# prefix has it, else in the prefix's own C:\windows\temp. Prints "unix path<TAB>windows path".
ws_work_file() {
  local f w
  f=$(mktemp --suffix=.reg)
  if w=$(ws_windows_path "$f"); then printf '%s\t%s\n' "$f" "$w"; return 0; fi
  rm -f -- "$f"
  mkdir -p -- "$ws_prefix/drive_c/windows/temp"
  f=$(mktemp -p "$ws_prefix/drive_c/windows/temp" --suffix=.reg)
  printf '%s\tC:\\windows\\temp\\%s\n' "$f" "${f##*/}"
}

# Writes the registry lines of standard input under KEY into a .reg file and imports it with one
# Wine start (which also makes the prefix, the first time). The file is UTF-16, as regedit
# writes them itself, so that any name survives. A line "NAME"=- deletes NAME.
ws_import() {
  local key=$1 files unix windows status
  files=$(ws_work_file)
  unix=${files%%$'\t'*} windows=${files#*$'\t'}
  { printf 'Windows Registry Editor Version 5.00\r\n\r\n[%s]\r\n' "$key"; sed 's/$/\r/'; printf '\r\n'; } |
    { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE; } >"$unix"
  "$ws_wine" regedit /S "$windows" >/dev/null 2>&1
  status=$?
  rm -f -- "$unix"
  return $status
}

# Prints the values of KEY, one line each as a .reg file has them ("NAME"=DATA, a value that
# runs over several lines joined into one), read with one Wine start. Fails when the key could
# not be read.
ws_export() {
  local key=$1 files unix windows
  files=$(ws_work_file)
  unix=${files%%$'\t'*} windows=${files#*$'\t'}
  rm -f -- "$unix"
  "$ws_wine" regedit /E "$windows" "$key" >/dev/null 2>&1
  [ -s "$unix" ] || { rm -f -- "$unix"; return 1; }
  iconv -f UTF-16 -t UTF-8 "$unix" | tr -d '\r' | awk '
    /^\[/ { keys++; next }
    {
      line = $0
      if (pending != "") { sub(/^ +/, "", line); line = pending line }
      if (line ~ /\\$/) { sub(/\\$/, "", line); pending = line; next }
      pending = ""
      if (keys == 1 && line ~ /^"/) print line
    }'
  rm -f -- "$unix"
}

# The line of an export (standard input) that sets NAME, if any.
ws_value_line() {
  local prefix line
  prefix="$(ws_reg_quote "$1")="
  while IFS= read -r line; do
    [ "${line:0:${#prefix}}" = "$prefix" ] && { printf '%s\n' "$line"; return 0; }
  done
  return 1
}

# Links every font file of the table's folders into the prefix's windows\Fonts, where Wine
# loads them, unless a file of that name is there. Prints "file<TAB>target" for each link made.
ws_link_font_files() {
  local folder file fonts=$ws_prefix/drive_c/windows/Fonts name
  mkdir -p -- "$fonts"
  for folder in "${ws_font_folders[@]}"; do
    for file in "$folder"/*; do
      [[ ${file,,} =~ \.(ttf|ttc|otf|fon)$ && -f $file ]] || continue
      name=${file##*/}
      [ -e "$fonts/$name" ] || [ -L "$fonts/$name" ] || [ -e "$fonts/${name,,}" ] || [ -e "$fonts/${name^^}" ] && continue
      ln -s -- "$file" "$fonts/$name" && printf '%s\t%s\n' "$name" "$file"
    done
  done
}
