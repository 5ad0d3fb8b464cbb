#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tests/fuzz/ with clang and runs each for a
# bounded time (FUZZ_SECONDS, default 10). A crash, leak or timeout fails.
# JOBS (default: the processor count) sets the build's parallel jobs and how
# many harnesses run at once.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-10}"
build="${FUZZ_BUILD:-build-fuzz}"
jobs="${JOBS:-$(nproc)}"

shopt -s nullglob
harnesses=(tests/fuzz/fuzz_*.cpp)
if [ ${#harnesses[@]} -eq 0 ]; then
  echo "fuzz-smoke: no harnesses"
  exit 0
fi

# No optimisation and line tables only: the sanitizers still name the file
# and line of a fault, and the toolkit compiles in about a quarter less
# time than at -O1. A bounded run of a few seconds loses
# little to the slower code; the time an input may take grows to match.
fuzz_flags="-O0 -gline-tables-only -DNDEBUG"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  "-DCMAKE_C_FLAGS_RELEASE=$fuzz_flags" "-DCMAKE_CXX_FLAGS_RELEASE=$fuzz_flags" \
  -DSV_FUZZ=ON >/dev/null
targets=()
for h in "${harnesses[@]}"; do
  targets+=("$(basename "$h" .cpp)")
done
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

# One harness per job at a time: each is single-threaded.
corpus_root="$build/fuzz-corpus"
export build corpus_root seconds
run_one() {
  local t=$1
  mkdir -p "$corpus_root/$t"
  echo "fuzz-smoke: $t for ${seconds}s"
  if ! "$build/bin/$t" -max_total_time="$seconds" -max_len=65536 -timeout=30 \
      -rss_limit_mb=2048 -print_final_stats=0 "$corpus_root/$t" >"$build/$t.log" 2>&1; then
    tail -n 60 "$build/$t.log"
    echo "fuzz-smoke: $t failed"
    return 1
  fi
}
export -f run_one
if ! printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1"' _ {}; then
  echo "fuzz-smoke: a harness failed"
  exit 1
fi
echo "fuzz-smoke: all harnesses ran clean"
