#!/bin/bash
# Builds the libFuzzer target with clang and fuzzes the assembler from the
# seed corpus for a bounded time. Fails on any crash, sanitizer report, leak,
# out-of-memory or non-loop timeout (the input is kept under the artifacts
# folder), and prints executions and coverage.
#
#   fuzz/run.sh [seconds=180] [workers=2] [build folder=build-fuzz]
#
# With FUZZ_SEED set, one process fuzzes from that seed and a fresh corpus,
# for at most FUZZ_RUNS inputs (and the seconds): the same inputs every time,
# so a run that passed here passes on another machine (CI uses this).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-180}
workers=${2:-2}
build=${3:-build-fuzz}

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTEVO_FUZZ=ON -DTEVO_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target tevo_fuzz

python3 fuzz/make-dict.py "$build/tevo.dict"
# The fuzzing happens in $build/run: the corpus grows there from run to run.
run_dir="$build/run"
rm -rf "$run_dir/seeds" "$run_dir/artifacts" "$run_dir/scratch" "$run_dir"/fuzz-*.log
mkdir -p "$run_dir/corpus" "$run_dir/artifacts" "$run_dir/scratch"
python3 fuzz/make-corpus.py "$run_dir/seeds"

single=0
mode=(-jobs="$workers" -workers="$workers")
if [ -n "${FUZZ_SEED:-}" ]; then
  rm -rf "$run_dir/corpus"
  mkdir -p "$run_dir/corpus"
  single=1
  mode=(-seed="$FUZZ_SEED")
  [ -n "${FUZZ_RUNS:-}" ] && mode+=(-runs="$FUZZ_RUNS")
fi

# The run must not write outside its scratch folder: as root, fuzz as nobody.
run=()
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  chown -R nobody "$run_dir"
  chmod -R a+rX "$run_dir/seeds"
  run=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  # A checkout below a folder that nobody may not enter (a 0700 home or
  # temporary folder) cannot be fuzzed as nobody: fuzz as we are then.
  if ! "${run[@]}" sh -c 'cd "$1" && test -x ../tevo_fuzz && test -w scratch' _ "$run_dir" 2>/dev/null; then
    echo "fuzz: $run_dir is out of nobody's reach; fuzzing as $(id -un)"
    run=()
  fi
fi

# Each worker gets the whole time; -timeout is the last resort behind the
# target's own time budget (TEVO_FUZZ_BUDGET_MS).
status=0
(
  cd "$run_dir"
  TEVO_FUZZ_DIR="$PWD/scratch" ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "${run[@]}" ../tevo_fuzz -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2560 -malloc_limit_mb=1024 \
    -max_len=4096 -dict=../tevo.dict -artifact_prefix=artifacts/ -print_final_stats=1 \
    "${mode[@]}" corpus seeds >"$( [ $single -eq 1 ] && echo fuzz-0.log || echo /dev/stderr )" 2>&1
) || status=$?

for log in "$run_dir"/fuzz-*.log; do
  [ -f "$log" ] || continue
  grep -hE "^(stat::|Done )|DONE|INITED" "$log" | tail -4 | sed "s|^|$(basename "$log"): |" || true
done
found=$(find "$run_dir/artifacts" -type f | wc -l)
if [ "$found" -ne 0 ] || [ "$status" -ne 0 ]; then
  echo "fuzz: FAILED (status $status, $found input(s) in $run_dir/artifacts)"
  for log in "$run_dir"/fuzz-*.log; do
    grep -lE "ERROR|==tevo-fuzz==|SUMMARY" "$log" >/dev/null 2>&1 && sed -n '/ERROR\|==tevo-fuzz==/,+40p' "$log" | head -80
  done
  exit 1
fi
echo "fuzz: no findings in ${seconds}s x $workers workers"
