# Shared by the packaging checks: the project's version and a link checker (the result lines
# come from tests/harness.sh).
. "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"


root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
version=$(sed -n 's/^project(vrxk210 VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
# The installer's ProductVersion of a release MAJOR.MINOR.PATCH.BUILD: Windows Installer compares
# three fields only, so the installers carry MAJOR.MINOR.(PATCH*1000 + BUILD), 1.0.6 for 1.0.0.6.
msi_version() {
  local major minor patch build
  IFS=. read -r major minor patch build <<<"$1"
  echo "$major.$minor.$((10#$patch * 1000 + 10#$build))"
}

# Prints every link of the HTML pages under DIR (href and src, other sites left out) that does
# not name an existing file, or names an anchor that the target does not have, as
# "page: link".
broken_links() {
  local dir=$1 page link target anchor
  while IFS= read -r page; do
    while IFS= read -r link; do
      case "$link" in http:* | https:* | mailto:* | "") continue ;; esac
      target=${link%%#*}
      anchor=${link#"$target"}
      anchor=${anchor#\#}
      if [ -z "$target" ]; then target=$page; else target=$(dirname "$page")/$target; fi
      if [ ! -f "$target" ] || { [ -n "$anchor" ] && ! grep -q "id=\"$anchor\"" "$target"; }; then
        echo "${page#"$dir"/}: $link"
      fi
    done < <(grep -o -E '(href|src)="[^"]*"' "$page" | sed -E 's/^(href|src)="(.*)"$/\2/')
  done < <(find "$dir" -name '*.html' | sort)
}

# The text of an HTML page on one line, blanks collapsed, as a reader sees the words.
page_text() {
  tr '\n' ' ' <"$1" | tr -s ' '
}

# A text of a resource script's string table by its id, each line of it on a line of its own.
rc_string() {
  grep -m1 -E "^ +$2 +\"" "$1" | sed -E 's/^ +[A-Z_0-9]+ +"(.*)"$/\1/; s/""/"/g; s/\\r\\n/\n/g'
}
