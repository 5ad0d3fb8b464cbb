#!/bin/bash
# Times our JBIG2 decoder (the jbig2_decode test tool) against jbig2dec on a
# full 2480 x 3508 text page (symbol dictionary + text region), in one run,
# and checks that both give the same image. Target: ratio <= 2.
# usage: bench/jbig2_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
runs="${2:-30}"
tool="$build/bin/jbig2_decode"
[ -x "$tool" ] || { echo "build $tool first" >&2; exit 1; }
command -v jbig2dec >/dev/null || { echo "jbig2dec is missing" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$here/make_jbig2_text_page.py" "$work/page.jb2"
jbig2dec -e -t pbm -o "$work/ref.pbm" "$work/page.jb2"
"$tool" "$work/page.jb2" "$work/ours.pbm"
cmp -s "$work/ref.pbm" "$work/ours.pbm" || { echo "images differ" >&2; exit 1; }
time_runs() {
  local start end
  start=$(date +%s%N)
  for ((i = 0; i < runs; i++)); do "$@" >/dev/null 2>&1; done
  end=$(date +%s%N)
  echo $(( (end - start) / runs / 1000 ))
}
ref_us=$(time_runs jbig2dec -e -t pbm -o "$work/r.pbm" "$work/page.jb2")
ours_us=$(time_runs "$tool" "$work/page.jb2" "$work/o.pbm")
ratio=$(python3 -c "print('%.2f' % ($ours_us / $ref_us))")
echo "jbig2dec: ${ref_us} us/page  ours: ${ours_us} us/page  ratio: ${ratio} (target <= 2.00)"
