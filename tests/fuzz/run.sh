#!/usr/bin/env bash
# Builds the reader fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each for a while, seeded with the
# bundled example, the indexes made from it and the cases kept under
# tests/fuzz/corpus/ (every input that once failed stays there).
#
#   tests/fuzz/run.sh [--seconds S] [--parallel] [--keep-going] [--build DIR] [READER...]
#
# READER is edge_list, structure_index, keyword_file, attr_index,
# query_file, structure_index_file or attr_index_file (all by default; the
# last two open a file as the programs do: an image, a text, compressed).
# --parallel runs the readers at once, niced.
# --keep-going restarts a reader after a finding until its time is spent (a
# long run). Prints the executions and findings of each reader; exits 1 when
# any reader failed, with the failing inputs under DIR/findings/READER/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=10
parallel=0
keep_going=0
build="$root/build-fuzz"
readers=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --parallel) parallel=1; shift ;;
    --keep-going) keep_going=1; shift ;;
    --build) build=$2; shift 2 ;;
    -*) echo "usage: $0 [--seconds S] [--parallel] [--keep-going] [--build DIR] [READER...]" >&2; exit 2 ;;
    *) readers+=("$1"); shift ;;
  esac
done
[ ${#readers[@]} -eq 0 ] && readers=(edge_list structure_index keyword_file attr_index query_file structure_index_file attr_index_file)

cxx=$(command -v clang++ || command -v clang++-14 || true)

if [ -z "$cxx" ] || ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
    "$cxx" -x c++ -fsanitize=fuzzer -o /dev/null - 2>/dev/null; then
  echo "fuzz: skipped: clang with libFuzzer is not installed"
  exit 0
fi

jobs=${JOBS:-2}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
  -DTK_FUZZ=ON -DTK_TESTS=OFF >/dev/null
targets=()
for r in "${readers[@]}"; do targets+=("fuzz_$r"); done
cmake --build "$build" -j "$jobs" --target "${targets[@]}" struct_index attr_index index_image >/dev/null

# Seeds: the example's files and the indexes the pipeline makes from them.
seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$seeds"/{edge_list,structure_index,keyword_file,attr_index,query_file,structure_index_file,attr_index_file}
cp "$root/examples/edges.txt" "$seeds/edge_list/"
cp "$root/examples/keywords.txt" "$seeds/keyword_file/"
cp "$root/examples/queries.txt" "$seeds/query_file/"
ASAN_OPTIONS=detect_leaks=0 "$build/struct_index" "$root/examples/edges.txt" "$seeds/structure_index/example.idx" >/dev/null
ASAN_OPTIONS=detect_leaks=0 "$build/attr_index" "$seeds/structure_index/example.idx" "$root/examples/keywords.txt" \
  "$seeds/attr_index/example.attr" >/dev/null
# The file loaders: the text, its image, and both compressed.
for r in structure_index attr_index; do
  cp "$seeds/$r"/* "$seeds/${r}_file/"
  for f in "$seeds/${r}_file"/*; do
    ASAN_OPTIONS=detect_leaks=0 "$build/index_image" "$f" "$f.img" >/dev/null
  done
  for f in "$seeds/${r}_file"/*; do gzip -9 -k -n "$f"; done
done

# Each reader's log is DIR/fuzz_READER.log (one section per start); its
# totals go to DIR/fuzz_READER.sum: executions, findings, seconds.
run_one() {
  local r=$1 work="$build/corpus/$1" found="$build/findings/$1"
  mkdir -p "$work" "$found"
  local kept=()
  [ -d "$root/tests/fuzz/corpus/$r" ] && kept=("$root/tests/fuzz/corpus/$r")
  local start=$SECONDS left=$seconds execs=0 findings=0 rc=0 max_len=65536
  case $r in *_file) max_len=262144 ;; esac  # a whole image of the example
  : >"$build/fuzz_$r.log"
  while [ "$left" -gt 0 ]; do
    # -jobs=1 would fork a worker that logs to a file; one process reports here.
    local one=0
    nice -n 10 "$build/tests/fuzz/fuzz_$r" -max_total_time="$left" -timeout=20 -rss_limit_mb=2048 -max_len=$max_len \
      -print_final_stats=1 -artifact_prefix="$found/" "$work" "$seeds/$r" "${kept[@]}" >"$build/fuzz_$r.one" 2>&1 || one=$?
    cat "$build/fuzz_$r.one" >>"$build/fuzz_$r.log"
    local n
    n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz_$r.one" | tail -1)
    execs=$((execs + ${n:-0}))
    left=$((seconds - (SECONDS - start)))
    [ $one -eq 0 ] && break
    rc=1
    findings=$((findings + 1))
    [ $keep_going -eq 1 ] || break
  done
  rm -f "$build/fuzz_$r.one"
  echo "$execs $findings $((SECONDS - start))" >"$build/fuzz_$r.sum"
  return $rc
}

status=0
if [ $parallel -eq 1 ]; then
  pids=()
  for r in "${readers[@]}"; do run_one "$r" & pids+=($!); done
  for i in "${!pids[@]}"; do wait "${pids[$i]}" || { echo "fuzz: ${readers[$i]}: FAILED"; status=1; }; done
else
  for r in "${readers[@]}"; do run_one "$r" || { echo "fuzz: $r: FAILED"; status=1; }; done
fi
for r in "${readers[@]}"; do
  read -r execs findings took <"$build/fuzz_$r.sum" || true
  echo "fuzz: $r: ${execs:-?} executions in ${took:-?} s, ${findings:-?} findings"
done
if [ $status -ne 0 ]; then
  for r in "${readers[@]}"; do
    grep -q -E "ERROR|runtime error|SUMMARY" "$build/fuzz_$r.log" && { echo "--- $r"; grep -E -A12 "ERROR|runtime error" "$build/fuzz_$r.log" | head -40; }
  done
fi
exit $status
