# Sourced by the tests' shell harnesses (the programs under Wine, the static and packaging
# checks, the real-stack checks): one way to report results and to name files to Windows.

# --- results: one line per check, "ok   WHAT" or "FAIL WHAT: WHY" --------------------------
passed=0 failures=0
ok() { echo "ok   $1${2:+  ($2)}"; passed=$((passed + 1)); }
fail() { echo "FAIL $1${2:+: $2}"; failures=$((failures + 1)); }
# check WHAT COMMAND [ARGS...]: runs COMMAND; it passes when COMMAND succeeds.
check() {
  local what=$1
  shift
  if "$@"; then ok "$what"; else fail "$what"; fi
}
# verdict WHAT yes|no: for a condition worked out beforehand, with yes_if or is.
verdict() {
  if [ "$2" = yes ]; then ok "$1"; else fail "$1"; fi
}
yes_if() { "$@" >/dev/null 2>&1 && echo yes || echo no; }
is() { [ "$1" = "$2" ] && echo yes || echo no; }
# The closing line; succeeds when nothing failed.
finish() {
  echo "# $passed passed, $failures failed"
  [ "$failures" -eq 0 ]
}

# --- Wine ------------------------------------------------------------------------------------
# A Linux path as Wine's programs name it: drive Z: is this machine's root.
windows_path() {
  local p
  p=$(realpath -m "$1")
  echo "Z:${p//\//\\}"
}
# wine_server_gone SECONDS: waits until the Wine server of $WINEPREFIX has ended (when none runs,
# at once); a failure named as such when it is still there after SECONDS.
wine_server_gone() {
  local status=0
  timeout -k 5 "$1" /usr/lib/wine/wineserver -w 2>/dev/null || status=$?
  [ "$status" = 124 ] || [ "$status" = 137 ] || return 0
  fail "Wine's server of $WINEPREFIX has ended" "still running after $1 s"
  return 1
}
