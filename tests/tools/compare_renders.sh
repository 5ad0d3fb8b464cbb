#!/usr/bin/env bash
# Renders page 1 of every PDF in a folder with two Leafpress builds and
# compares the bitmaps byte for byte: a change meant to keep the pixels
# shows here every page it altered.
#   compare_renders.sh OLD_LEAFPRESS NEW_LEAFPRESS [PDF_DIR] [JOBS]
# Prints one line per page that differs or fails in one build only, then a
# summary; exits 1 when any page differs.
set -u
old=$1 new=$2
dir=${3:-"$(cd "$(dirname "$0")/../.." && pwd)/../shared/fixtures/pdf/corpus"}
jobs=${4:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

one() {
  local old=$1 new=$2 work=$3 pdf=$4
  local name
  name=$(basename "$pdf")
  mkdir -p "$work/$name/a" "$work/$name/b"
  timeout 120 "$old" "$pdf" 1 "$work/$name/a" >/dev/null 2>&1
  local ra=$?
  timeout 120 "$new" "$pdf" 1 "$work/$name/b" >/dev/null 2>&1
  local rb=$?
  local a="$work/$name/a/Page1.bmp" b="$work/$name/b/Page1.bmp"
  if [[ -f $a && -f $b ]]; then
    cmp -s "$a" "$b" && echo "same $name" || echo "DIFF $name"
  elif [[ ! -f $a && ! -f $b ]]; then
    echo "same $name (no page: exit $ra / $rb)"
  else
    echo "DIFF $name (page from one build only: exit $ra / $rb)"
  fi
  rm -rf "${work:?}/$name"
}
export -f one

find "$dir" -maxdepth 1 -name '*.pdf' -print0 | sort -z |
  xargs -0 -P "$jobs" -I{} bash -c 'one "$@"' _ "$old" "$new" "$work" {} > "$work/result.txt"
sort "$work/result.txt" | grep -v '^same' || true
same=$(grep -c '^same' "$work/result.txt")
diff=$(grep -c '^DIFF' "$work/result.txt")
echo "pages: $((same + diff)), identical: $same, different: $diff"
[[ $diff -eq 0 ]]
