#!/usr/bin/env bash
# The benchmark. Builds the toolkit in Release (bench/build), generates its
# inputs deterministically (bench/data), and runs in one go, on the same files:
# struct_index, igraph's trussness, the triangle yardstick tri_lb, the search
# yardstick bfs_lb, attr_index, and attr_query with each method on 100
# queries, on generated graphs and on real graphs with their own keywords,
# and the query service against the batch program on twitter-ego.
# Prints one report.
# The whole script is one block, so bash has read all of it before it runs
# any of it: editing the file during a long run cannot derail that run.
{
set -euo pipefail

usage() {
  cat <<'EOF'
usage: bench/run.sh [--quick] [--keep] [--timeout SECONDS] [--baseline REVISION]
                    [--only GRAPH[,GRAPH..]] [--methods METHOD[,METHOD..]]

  --quick      only the 1M-edge graph (default: the 1M- and the 10M-edge graph)
  --keep       keep the generated data in bench/data/ (removed at the end otherwise)
  --timeout S  stop igraph_truss, attr_index and each attr_query run after S seconds
               of wall time (default 1800); a stopped run is reported as such. Each
               attr_query method runs the first query, then the first 5, then all 100,
               and is reported on the largest of these that it can finish within S
               (judged from the one before; a shorter prefix is marked in the table)
  --baseline R also builds struct_index and attr_query as of git revision R
               (bench/build-base) and runs them on the same files right after the
               current ones: their times, the ratios, and whether the structure
               indexes, the community files and the statistics files (but for the
               time field) are identical; also the readers' speed and attr_query's
               loads as of R (the current bench/load_speed.cpp built against R's
               readers, where it builds)
  --only G,..  only these graphs (twitter-ego, flickr, rmat-1m, rmat-10m)
  --methods M  only these methods of attr_query (default bulk,basic,local)

BENCH_SHARED=DIR names the folder of data/ and yardsticks/ (default ../shared
beside the project).

Graphs: twitter-ego and flickr from ../shared/data with their own keywords (skipped
when absent); R-MAT, hub-heavy (a=0.57 b=0.19 c=0.19), seed 1, 1,000,000 and
10,000,000 distinct edges, with keyword files of 10 keywords per vertex on average
over 100,000 ids, Zipf-like. Queries: 100 per graph, 1-4 vertices around dense
edges, 1-3 keywords. Times: wall and processor (user+sys) seconds and peak resident
memory of each whole process, from /usr/bin/time when present. Per method, the
median and 95th percentile of the per-query times, and the median over its floor:
bfs_lb's median search for bulk and local, tri_lb's support pass for basic.

Service (twitter-ego, when attr_serve is built): attr_serve --threads 8 answers the
100 queries with bulk through serve_load over 1 and then 8 keep-alive connections:
requests per second, median and 95th percentile latency, and the rate over the batch
run's answering rate, attr_query answering the same queries in one run (its loads
paid once: the wall time of all queries less that of the first alone) with 1 thread,
and with 8 where attr_query has --threads; and whether the answers are identical.

Threads: the runs above are on one thread (--threads 1). Each graph then runs
struct_index, attr_index and attr_query's answering of its 100 bulk queries (its
loads, the run of the first query alone, taken off) on T threads, T the machine's
processors up to 8: wall and processor time, peak memory, the T-thread wall over the
one-thread wall, the speed-up and the efficiency (speed-up / T), and whether the
outputs are identical.
EOF
}

quick=0 keep=0 limit=1800 baseline="" only="" method_list=bulk,basic,local
while [ $# -gt 0 ]; do
  case $1 in
    --quick) quick=1 ;;
    --keep) keep=1 ;;
    --timeout)
      [ $# -ge 2 ] || { usage >&2; exit 2; }
      limit=$2
      shift ;;
    --baseline)
      [ $# -ge 2 ] || { usage >&2; exit 2; }
      baseline=$2
      shift ;;
    --only | --methods)
      [ $# -ge 2 ] || { usage >&2; exit 2; }
      if [ "$1" = --only ]; then only=$2; else method_list=$2; fi
      shift ;;
    -h | --help) usage; exit 0 ;;
    *) echo "bench/run.sh: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
  esac
  shift
done

root=$(cd "$(dirname "$0")/.." && pwd)
bench=$root/bench
build=$bench/build
data=$bench/data
# BENCH_SHARED names the folder of the data sets and yardsticks when it is
# not ../shared beside the project (a second checkout of the project, say).
shared=${BENCH_SHARED:-$root/../shared}
yard=$shared/yardsticks
real=$shared/data
mkdir -p "$build" "$data"
tmp=$(mktemp -d)
serve_pid=""
cleanup() {
  if [ -n "$serve_pid" ]; then kill -TERM "$serve_pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
  if [ "$keep" -eq 0 ]; then rm -rf "$data"; fi
}
trap cleanup EXIT

say() { echo "bench: $*" >&2; }

# ---------------------------------------------------------------- timing --
# timed LOG CMD...: runs CMD (output to LOG) under the time limit; sets WALL,
# CPU (user+sys), PEAK_KB and RC (124 when the limit stopped it).
if [ -x /usr/bin/time ] && [ -z "${BENCH_PROC_TIMING:-}" ]; then
  timing="/usr/bin/time"
  timed() {
    local log=$1 u s
    shift
    RC=0
    /usr/bin/time -f "%e %U %S %M" -o "$tmp/time" timeout --foreground "$limit" "$@" >"$log" 2>&1 || RC=$?
    read -r WALL u s PEAK_KB < <(tail -n 1 "$tmp/time")
    CPU=$(awk -v u="$u" -v s="$s" 'BEGIN { printf "%.2f", u + s }')
  }
else
  # Without GNU time: bash's own timer (which counts the reaped children),
  # and the peak read from /proc while the process runs.
  timing="bash time + /proc VmHWM"
  # The largest VmHWM over the process and its children, read with builtins
  # only, so that watching costs next to no processor time.
  peak_of() {
    local p key val kids=""
    PEAK_NOW=0
    { read -r kids </proc/"$1"/task/"$1"/children; } 2>/dev/null || true
    for p in "$1" $kids; do
      while read -r key val _; do
        if [ "$key" = "VmHWM:" ]; then
          [ "$val" -gt "$PEAK_NOW" ] && PEAK_NOW=$val
          break
        fi
      done 2>/dev/null </proc/"$p"/status || true
    done
  }
  timed() {
    local log=$1 pid u s
    shift
    RC=0
    PEAK_KB=0
    local TIMEFORMAT='%R %U %S'
    {
      time {
        timeout --foreground "$limit" "$@" >"$log" 2>&1 &
        pid=$!
        while kill -0 "$pid" 2>/dev/null; do
          peak_of "$pid"
          [ "$PEAK_NOW" -gt "$PEAK_KB" ] && PEAK_KB=$PEAK_NOW
          sleep 0.1
        done
        wait "$pid" || RC=$?
      }
    } 2>"$tmp/time"
    read -r WALL u s < <(tail -n 1 "$tmp/time")
    CPU=$(awk -v u="$u" -v s="$s" 'BEGIN { printf "%.2f", u + s }')
  }
fi

mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 > 0) printf "%.2f", a / b; else printf "n/a" }'; }
keyval() { sed -n "s/^$1=//p" "$2" | head -n 1; }
# "failed (exit N)" or "stopped after the time limit" for a nonzero RC.
why() { if [ "$RC" -eq 124 ]; then echo "stopped after ${limit} s"; else echo "failed (exit $RC)"; fi; }
fail_note() {
  say "$1 $(why); last lines of its output:"
  tail -n 5 "$2" | sed 's/^/    /' >&2
}

# The thread counts: every run above the threads table is on one thread,
# the table's on T.
nthreads=$(( $(nproc) < 8 ? $(nproc) : 8 ))
# --threads N for a program of BUILD that has the option (an older baseline
# may not); nothing otherwise.
threads_arg() { if "$1/$2" --help 2>&1 | grep -q -- '--threads'; then echo "--threads $3"; fi; }

# ----------------------------------------------------------------- build --
# The commit is read before the build: one made while the run goes on is not
# what was measured.
commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
git -C "$root" diff --quiet HEAD 2>/dev/null || commit="$commit (with uncommitted changes)"
say "building in $build (Release)"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTK_TESTS=OFF >"$build/cmake.log" 2>&1 ||
  { tail -n 20 "$build/cmake.log" >&2; exit 1; }
cmake --build "$build" -j 2 --target struct_index attr_index attr_query query_stages gen_graph gen_keywords gen_queries \
  index_image load_speed \
  >"$build/build.log" 2>&1 || { tail -n 30 "$build/build.log" >&2; exit 1; }
# The service is built only where cpp-httplib is installed.
have_serve=0
if cmake --build "$build" -j 2 --target attr_serve serve_load >"$build/build-serve.log" 2>&1; then
  have_serve=1
else
  say "attr_serve not built (libcpp-httplib-dev missing?); the service runs are skipped"
fi
g++ -O2 -std=c++17 -o "$build/summarize" "$bench/summarize.cpp"
if [ -n "$baseline" ]; then
  base_rev=$(git -C "$root" rev-parse --short --verify "$baseline^{commit}") ||
    { echo "bench/run.sh: '$baseline' is not a revision of $root" >&2; exit 2; }
  base_src=$tmp/base-src base_build=$bench/build-base
  say "building struct_index and attr_query as of $base_rev in $base_build"
  mkdir -p "$base_src" "$base_build"
  git -C "$root" archive "$base_rev" | tar -x -C "$base_src"
  # The sources are unpacked afresh each run: the build folder's cache names the last run's.
  rm -f "$base_build/CMakeCache.txt"
  { cmake -S "$base_src" -B "$base_build" -DCMAKE_BUILD_TYPE=Release -DTK_TESTS=OFF &&
    cmake --build "$base_build" -j 2 --target struct_index attr_query; } >"$base_build/build.log" 2>&1 ||
    { tail -n 30 "$base_build/build.log" >&2; exit 1; }
  # The readers' speed as of R: today's load_speed against R's readers.
  have_base_loads=0
  if [ ! -f "$base_src/bench/load_speed.cpp" ]; then
    printf '\nadd_executable(load_speed bench/load_speed.cpp)\ntarget_link_libraries(load_speed query)\n' \
      >>"$base_src/CMakeLists.txt"
  fi
  cp "$bench/load_speed.cpp" "$base_src/bench/load_speed.cpp"
  if cmake -S "$base_src" -B "$base_build" >>"$base_build/build.log" 2>&1 &&
    cmake --build "$base_build" -j 2 --target load_speed >>"$base_build/build.log" 2>&1; then
    have_base_loads=1
  else
    say "load_speed does not build against $base_rev's readers; the readers' baseline is skipped"
  fi
fi
have_tri=0
if [ -f "$yard/tri_lb.cpp" ] && g++ -O3 -std=c++17 -o "$build/tri_lb" "$yard/tri_lb.cpp" 2>"$build/tri_lb.log"; then
  have_tri=1
else
  say "the triangle yardstick $yard/tri_lb.cpp is absent or does not build; tri_lb runs are skipped"
fi
have_bfs=0
if [ -f "$yard/bfs_lb.cpp" ] && g++ -O3 -std=c++17 -o "$build/bfs_lb" "$yard/bfs_lb.cpp" 2>"$build/bfs_lb.log"; then
  have_bfs=1
else
  say "the search yardstick $yard/bfs_lb.cpp is absent or does not build; bfs_lb runs are skipped"
fi
have_igraph=0
igraph_flags=$(pkg-config --cflags --libs igraph 2>/dev/null || echo "-I/usr/include/igraph -ligraph")
# shellcheck disable=SC2086
if g++ -O2 -std=c++17 -o "$build/igraph_truss" "$bench/igraph_truss.cpp" $igraph_flags 2>"$build/igraph.log"; then
  have_igraph=1
else
  say "igraph_truss not built (libigraph-dev missing?); igraph runs are skipped"
fi

# ---------------------------------------------------------------- graphs --
# name, then the R-MAT edge count or the folder of a real graph in ../shared/data.
graphs=()
for set in twitter-ego flickr; do
  if [ -d "$real/$set" ]; then
    graphs+=("$set $set")
  else
    say "$real/$set is absent; that graph is skipped"
  fi
done
graphs+=("rmat-1m 1000000")
[ "$quick" -eq 1 ] || graphs+=("rmat-10m 10000000")
if [ -n "$only" ]; then
  kept=()
  for graph in "${graphs[@]}"; do
    case ",$only," in *,"${graph%% *}",*) kept+=("$graph") ;; esac
  done
  graphs=("${kept[@]}")
fi
IFS=, read -r -a methods <<<"$method_list"
for method in "${methods[@]}"; do
  case $method in bulk | basic | local) ;; *) echo "bench/run.sh: unknown method '$method'" >&2; exit 2 ;; esac
done

nqueries=100
prefixes=(1 5 "$nqueries")  # query files of the first 1, 5 and all queries (one seed)
stage_max=5                 # the stage breakdown runs on at most this many queries
report=()   # lines of the per-graph part
lrows=()    # rows of the loads table
qrows=()    # rows of the query table
notes=("")  # footnotes of the query table, numbered from 1

srows=()    # rows of the stage breakdown
brows=()    # rows of the baseline's answers
vrows=()    # rows of the service against the batch run
trows=()    # rows of the threads table
declare -A bulk_wall=() bulk_cpu=() bulk_peak=()  # the one-thread bulk runs per prefix
serve_graph=twitter-ego serve_threads=8

# thread_row PROGRAM WALL1 CPU1 PEAK1 WALLT CPUT PEAKT NOTE: a row of the threads table.
thread_row() {
  local speedup
  speedup=$(ratio "$2" "$5")
  trows+=("$(printf "%-11s %-19s %8s %8s %6s %8s %6s %8s %8s %8s %9s %6s  %s" "$name" "$1" "$2" "$5" "$(ratio "$5" "$2")" \
    "$speedup" "$(ratio "$speedup" "$nthreads")" "$3" "$6" "$(mb "$4")" "$(mb "$7")" "$(ratio "$7" "$4")" "$8")")
}

# thread_runs BASE: struct_index, attr_index and the bulk answering on
# nthreads threads, against the one-thread runs above.
thread_runs() {
  local base=$1 same q1_wall q1_cpu
  say "$name: struct_index --threads $nthreads"
  timed "$base.si$nthreads.log" "$build/struct_index" "$base.txt" "$base.idx$nthreads" --threads "$nthreads"
  if [ "$RC" -eq 0 ]; then
    if cmp -s "$base.idx" "$base.idx$nthreads"; then same="identical structure index"; else same="STRUCTURE INDEX DIFFERS"; fi
    thread_row struct_index "$si_wall" "$si_cpu" "$si_peak" "$WALL" "$CPU" "$PEAK_KB" "$same"
  else
    fail_note "struct_index --threads $nthreads" "$base.si$nthreads.log"
    trows+=("$(printf "%-11s %-19s  %s" "$name" struct_index "$(why)")")
  fi
  rm -f "$base.idx$nthreads"
  [ "$ai_size" -gt 0 ] || return 0
  say "$name: attr_index --threads $nthreads"
  timed "$base.ai$nthreads.log" "$build/attr_index" "$base.idx" "$base.kw" "$base.attr$nthreads" --threads "$nthreads"
  if [ "$RC" -eq 0 ]; then
    if cmp -s "$base.attr" "$base.attr$nthreads"; then same="identical attribute index"; else same="ATTRIBUTE INDEX DIFFERS"; fi
    thread_row attr_index "$ai_wall" "$ai_cpu" "$ai_peak" "$WALL" "$CPU" "$PEAK_KB" "$same"
  else
    fail_note "attr_index --threads $nthreads" "$base.ai$nthreads.log"
    trows+=("$(printf "%-11s %-19s  %s" "$name" attr_index "$(why)")")
  fi
  rm -f "$base.attr$nthreads"
  # The answering alone: the run of all the queries less that of the first.
  [ -n "${bulk_wall[$nqueries]:-}" ] && [ -n "${bulk_wall[1]:-}" ] || return 0
  say "$name: attr_query bulk --threads $nthreads, the first query, then all $nqueries"
  QUERY_THREADS=$nthreads run_query "$base" "$base.q1" bulk "$base.bulk.t$nthreads.q1" || return 0
  q1_wall=$WALL q1_cpu=$CPU
  if ! QUERY_THREADS=$nthreads run_query "$base" "$base.q$nqueries" bulk "$base.bulk.t$nthreads"; then
    trows+=("$(printf "%-11s %-19s  %s" "$name" "attr_query answering" "$(why)")")
    return 0
  fi
  if same_answers "$base.bulk.q$nqueries" "$base.bulk.t$nthreads"; then same="identical answers"; else same="ANSWERS DIFFER"; fi
  thread_row "attr_query answering" "$(awk -v a="${bulk_wall[$nqueries]}" -v b="${bulk_wall[1]}" 'BEGIN { printf "%.2f", a - b }')" \
    "$(awk -v a="${bulk_cpu[$nqueries]}" -v b="${bulk_cpu[1]}" 'BEGIN { printf "%.2f", a - b }')" "${bulk_peak[$nqueries]}" \
    "$(awk -v a="$WALL" -v b="$q1_wall" 'BEGIN { printf "%.2f", a - b }')" \
    "$(awk -v a="$CPU" -v b="$q1_cpu" 'BEGIN { printf "%.2f", a - b }')" "$PEAK_KB" \
    "$same; loads $(printf "%s" "${bulk_wall[1]}") s and $q1_wall s (wall of the first query's run)"
}

# stage_breakdown BASE METHOD N: query_stages on the first N queries (none
# when N is 0: every probe took too long to run twice).
stage_breakdown() {
  local base=$1 method=$2 n=$3 log=$1.$2.stages.log k row
  if [ "$n" -eq 0 ]; then
    srows+=("$(printf "%-11s %-6s %7s  not run: even the first query took over a quarter of --timeout" "$name" "$method" -)")
    return 0
  fi
  say "$name: query_stages $method, first $n queries"
  timed "$log" "$build/query_stages" "$base.idx" "$base.kw" "$base.q$n" "$method" "$base.attr"
  if [ "$RC" -ne 0 ]; then
    fail_note "query_stages $method" "$log"
    srows+=("$(printf "%-11s %-6s %7s  %s" "$name" "$method" "$n" "$(why)")")
    return 0
  fi
  row=$(printf "%-11s %-6s %7s" "$name" "$method" "$n")
  for k in load_index_wall load_keywords_wall load_attr_index_wall seed_tree_cpu expansion_cpu peeling_cpu \
    refinement_cpu answering_cpu; do
    row+=$(printf " %9s" "$(keyval "$k" "$log")")
  done
  srows+=("$row")
}

# run_query BASE QUERIES METHOD OUT [BUILD]: attr_query (of BUILD, default the
# current one) on the files of BASE; sets QROW to the table row and returns
# nonzero when the run did not complete.
run_query() {
  local base=$1 queries=$2 method=$3 out=$4 bin=${5:-$build} answered med p95 blocks avg_size nonempty avg_score floor
  # shellcheck disable=SC2046
  timed "$out.log" "$bin/attr_query" "$base.idx" "$base.kw" "$queries" "$out.stats" "$method" "$out.comm" \
    "$base.attr" $(threads_arg "$bin" attr_query "${QUERY_THREADS:-1}")
  if [ "$RC" -ne 0 ] || [ ! -f "$out.comm" ]; then
    [ "$RC" -eq 0 ] && RC=1
    fail_note "attr_query $method" "$out.log"
    return 1
  fi
  read -r answered med p95 blocks avg_size nonempty avg_score < <("$build/summarize" queries "$queries" "$base.kw" \
    "$out.stats" "$out.comm")
  if [ "$method" = basic ]; then floor=$tri_sup; else floor=$bfs_med; fi
  QROW=$(printf "%-11s %-6s %7s %8s %9s %9s %8s %9s %8s %9s %9s %9s %9s" "$name" "$method" "$blocks" "$answered" "$med" \
    "$p95" "$(ratio "$med" "$floor")" "$avg_size" "$nonempty" "$avg_score" "$WALL" "$CPU" "$(mb "$PEAK_KB")")
}

# same_answers A B: whether two runs wrote the same community file and the
# same statistics but for the time field.
same_answers() {
  cmp -s "$1.comm" "$2.comm" || return 1
  cmp -s <(awk '{ $4 = ""; print }' "$1.stats") <(awk '{ $4 = ""; print }' "$2.stats")
}

# quantiles FILE: the median and the 95th percentile of the per-query times
# (seconds, the fourth field) of a statistics file, in milliseconds.
quantiles() {
  awk '{ print $4 }' "$1" | sort -g | awk '{ t[NR] = $1 } END {
    if (NR == 0) { print "- -"; exit }
    m = int(0.5 * NR) + 1; p = int(0.95 * NR) + 1; if (m > NR) m = NR; if (p > NR) p = NR
    printf "%.2f %.2f\n", t[m] * 1000, t[p] * 1000 }'
}

# service_bench BASE: attr_serve against attr_query's batch run on the same
# bulk queries (see --help); adds rows to vrows.
service_bench() {
  local base=$1 t w1 rate port c line rc same stat_q
  local -A batch_rate=()
  local threads=(1) has_threads=0
  # attr_query answers with several threads only where it has the option
  # (and then by default on all of them, so 1 is asked for too).
  if "$build/attr_query" --help 2>&1 | grep -q -- '--threads'; then threads+=("$serve_threads") has_threads=1; fi
  for t in "${threads[@]}"; do
    local extra=()
    [ "$has_threads" -eq 1 ] && extra=(--threads "$t")
    say "$name: attr_query bulk, batch of 1 and of $nqueries queries, $t thread(s)"
    timed "$base.batch$t.q1.log" "$build/attr_query" "$base.idx" "$base.kw" "$base.q1" "$base.batch$t.q1.stats" bulk \
      "$base.batch$t.q1.comm" "$base.attr" "${extra[@]}"
    [ "$RC" -eq 0 ] || { fail_note "attr_query bulk" "$base.batch$t.q1.log"; vrows+=("attr_query batch: $(why)"); return 0; }
    w1=$WALL
    timed "$base.batch$t.log" "$build/attr_query" "$base.idx" "$base.kw" "$base.q$nqueries" "$base.batch$t.stats" bulk \
      "$base.batch$t.comm" "$base.attr" "${extra[@]}"
    [ "$RC" -eq 0 ] || { fail_note "attr_query bulk" "$base.batch$t.log"; vrows+=("attr_query batch: $(why)"); return 0; }
    rate=$(awk -v a="$WALL" -v b="$w1" -v n="$nqueries" 'BEGIN { if (a > b) printf "%.2f", (n - 1) / (a - b); else print "n/a" }')
    batch_rate[$t]=$rate
    vrows+=("$(printf "%-20s %7s %5s %9s %9s %9s %9s %8s  %s" "attr_query batch" "$t" - \
      "$(awk -v a="$WALL" -v b="$w1" 'BEGIN { printf "%.2f", a - b }')" "$rate" $(quantiles "$base.batch$t.stats") \
      1.00 "loads paid once: wall $WALL s for all less $w1 s for the first query alone")")
  done

  say "$name: attr_serve --threads $serve_threads"
  "$build/attr_serve" "$base.idx" "$base.kw" "$base.attr" --port 0 --threads "$serve_threads" --quiet \
    >"$tmp/serve.out" 2>"$base.serve.log" &
  serve_pid=$!
  port=""
  for _ in $(seq 1 $((limit * 10))); do
    port=$(sed -n 's|^listening on http://127\.0\.0\.1:\([0-9]*\)$|\1|p' "$tmp/serve.out")
    [ -n "$port" ] || ! kill -0 "$serve_pid" 2>/dev/null && break
    sleep 0.1
  done
  if [ -z "$port" ]; then
    fail_note attr_serve "$base.serve.log"
    vrows+=("attr_serve: not ready (see $base.serve.log)")
    kill -TERM "$serve_pid" 2>/dev/null || true
    wait "$serve_pid" 2>/dev/null || true
    serve_pid=""
    return 0
  fi
  for c in 1 "$serve_threads"; do
    say "$name: serve_load bulk, $c connection(s)"
    timed "$base.load$c.log" "$build/serve_load" 127.0.0.1 "$port" "$base.q$nqueries" bulk "$c" "$base.serve$c.comm"
    line=$(grep '^requests ' "$base.load$c.log" || true)
    if [ "$RC" -ne 0 ] || [ -z "$line" ]; then
      fail_note serve_load "$base.load$c.log"
      vrows+=("$(printf "%-20s %7s %5s  %s" attr_serve "$serve_threads" "$c" "$(why)")")
      continue
    fi
    # requests N connections C wall W rate R median_ms M p95_ms P failures F
    read -r _ _ _ _ _ w _ rate _ med _ p95 _ < <(echo "$line")
    # Against the batch run at the same thread count (1 thread where
    # attr_query has no --threads).
    stat_q=1
    [ "$c" -gt 1 ] && [ -n "${batch_rate[$serve_threads]:-}" ] && stat_q=$serve_threads
    if cmp -s "$base.serve$c.comm" "$base.batch1.comm"; then same="identical answers"; else same="ANSWERS DIFFER"; fi
    vrows+=("$(printf "%-20s %7s %5s %9s %9s %9s %9s %8s  %s; against the batch run with %s thread(s)" attr_serve \
      "$serve_threads" "$c" "$w" "$rate" "$med" "$p95" "$(ratio "$rate" "${batch_rate[$stat_q]:-0}")" "$same" "$stat_q")")
  done
  kill -TERM "$serve_pid"
  rc=0
  wait "$serve_pid" || rc=$?
  serve_pid=""
  [ "$rc" -eq 0 ] || vrows+=("attr_serve: SIGTERM ended it with exit status $rc (see $base.serve.log)")
}

# The best of three wall times of CMD..., into BEST (output to LOG).
best_wall() {
  local log=$1 w
  shift
  BEST=""
  for _ in 1 2 3; do
    w0=$(date +%s.%N)
    "$@" >"$log" 2>&1 || { BEST=failed; return; }
    w=$(awk -v a="$w0" -v b="$(date +%s.%N)" 'BEGIN { printf "%.3f", b - a }')
    if [ -z "$BEST" ] || awk -v a="$w" -v b="$BEST" 'BEGIN { exit !(a < b) }'; then BEST=$w; fi
  done
}

# loads_bench G NAME: each reader's speed on the graph's files (load_speed),
# text against image against the baseline, and attr_query's loads: its wall
# time on a file of no queries, from the start of the process to its end.
loads_bench() {
  local G=$1 name=$2 r text img base
  "$build/index_image" "$G.idx" "$G.idx.img" >/dev/null 2>&1 &&
    "$build/index_image" "$G.attr" "$G.attr.img" >/dev/null 2>&1 ||
    { lrows+=("$(printf "%-11s  index_image failed; no loads measured" "$name")"); return; }
  # A query file large enough to time.
  "$build/gen_queries" --index "$G.idx" --keywords "$G.kw" --count 20000 --seed 2 --out "$G.qbig" 2>/dev/null
  echo 0 >"$G.q0"
  "$build/load_speed" "$G.txt" "$G.idx" "$G.kw" "$G.attr" "$G.qbig" >"$G.ls.text" 2>&1
  "$build/load_speed" "$G.txt" "$G.idx.img" "$G.kw" "$G.attr.img" "$G.qbig" >"$G.ls.img" 2>&1
  : >"$G.ls.base"
  if [ -n "$baseline" ] && [ "$have_base_loads" -eq 1 ]; then
    "$base_build/load_speed" "$G.txt" "$G.idx" "$G.kw" "$G.attr" "$G.qbig" >"$G.ls.base" 2>&1
  fi
  for r in edge_list index keywords attr_index queries; do
    text=$(keyval "${r}_mb_s" "$G.ls.text") img=- base=$(keyval "${r}_mb_s" "$G.ls.base")
    case $r in index | attr_index) img=$(keyval "${r}_mb_s" "$G.ls.img") ;; esac
    lrows+=("$(printf "%-11s %-22s %11s %9s %9s %9s %10s %10s" "$name" "$r" "$(keyval "${r}_bytes" "$G.ls.text")" \
      "${text:--}" "${img:--}" "${base:--}" "$(ratio "${text:-0}" "${base:-0}")" \
      "$( [ "$img" = - ] && echo - || ratio "${img:-0}" "${text:-0}")")")
  done
  local aq_text aq_img aq_base=-
  best_wall "$G.aq0.log" "$build/attr_query" "$G.idx" "$G.kw" "$G.q0" "$G.s0" bulk "$G.c0" "$G.attr"
  aq_text=$BEST
  best_wall "$G.aq0.log" "$build/attr_query" "$G.idx.img" "$G.kw" "$G.q0" "$G.s0" bulk "$G.c0" "$G.attr.img"
  aq_img=$BEST
  if [ -n "$baseline" ]; then
    best_wall "$G.aq0.log" "$base_build/attr_query" "$G.idx" "$G.kw" "$G.q0" "$G.s0" bulk "$G.c0" "$G.attr"
    aq_base=$BEST
  fi
  lrows+=("$(printf "%-11s %-22s %11s %9s %9s %9s %10s %10s  (seconds)" "$name" "attr_query loads" - "$aq_text" \
    "$aq_img" "$aq_base" "$(ratio "${aq_base/-/0}" "$aq_text")" "$(ratio "$aq_text" "$aq_img")")")
}

for graph in "${graphs[@]}"; do
  read -r name edges <<<"$graph"
  G=$data/$name
  bulk_wall=() bulk_cpu=() bulk_peak=()
  if [ -d "$real/$edges" ]; then
    say "$name: unpacking $real/$edges"
    src=$real/$edges
    for f in edges kw; do
      from=$src/edges.txt to=$G.txt
      [ "$f" = kw ] && from=$src/keywords.txt to=$G.kw
      if [ -f "$from.gz" ]; then gzip -dc "$from.gz" >"$to"; else cp "$from" "$to"; fi
    done
    gen_wall=- kw_wall=-
  else
    say "$name: generating"
    timed "$G.gen.log" "$build/gen_graph" rmat --edges "$edges" --seed 1 --out "$G.txt"
    [ "$RC" -eq 0 ] || { fail_note gen_graph "$G.gen.log"; exit 1; }
    gen_wall=$WALL
  fi

  say "$name: struct_index"
  timed "$G.si.log" "$build/struct_index" "$G.txt" "$G.idx" --threads 1
  [ "$RC" -eq 0 ] || { fail_note struct_index "$G.si.log"; exit 1; }
  si_wall=$WALL si_cpu=$CPU si_peak=$PEAK_KB
  si_own=$(sed -n 's/^Running Time=\([0-9.]*\) s$/\1/p' "$G.si.log")
  read -r maxid m2 dmax maxsup maxtruss < <(head -n 1 "$G.idx")
  nedges=$((m2 / 2))
  bpe=$(awk -v k="$si_peak" -v e="$nedges" 'BEGIN { printf "%.1f", k * 1024 / e }')

  base_row=""
  if [ -n "$baseline" ]; then
    say "$name: struct_index as of $base_rev"
    # shellcheck disable=SC2046
    timed "$G.base.log" "$base_build/struct_index" "$G.txt" "$G.base.idx" $(threads_arg "$base_build" struct_index 1)
    if [ "$RC" -eq 0 ]; then
      if cmp -s "$G.idx" "$G.base.idx"; then same="identical structure index"; else same="STRUCTURE INDEX DIFFERS"; fi
      base_row=$(printf "%-16s %9s %9s %9s  %s; current wall / this wall %s" "@$base_rev" "$WALL" "$CPU" \
        "$(mb "$PEAK_KB")" "$same" "$(ratio "$si_wall" "$WALL")")
    else
      fail_note "struct_index as of $base_rev" "$G.base.log"
      base_row=$(printf "%-16s %9s %9s %9s  %s" "@$base_rev" "$WALL" "$CPU" "$(mb "$PEAK_KB")" "$(why)")
    fi
    rm -f "$G.base.idx"
  fi

  tri_wall=- tri_cpu=- tri_peak=0 tri_read=0 tri_sup=0 triangles=""
  if [ "$have_tri" -eq 1 ]; then
    say "$name: tri_lb"
    timed "$G.tri.log" "$build/tri_lb" "$G.txt"
    tri_wall=$WALL tri_cpu=$CPU tri_peak=$PEAK_KB
    tri_read=$(keyval read_s "$G.tri.log") tri_sup=$(keyval support_s "$G.tri.log")
    triangles=$(keyval triangles "$G.tri.log")
    [ "$RC" -eq 0 ] || { fail_note tri_lb "$G.tri.log"; tri_read=0 tri_sup=0 triangles=""; }
  fi
  tri_base=$(awk -v a="$tri_read" -v b="$tri_sup" 'BEGIN { printf "%.4f", a + b }')

  bfs_wall=- bfs_cpu=- bfs_peak=0 bfs_med=0 bfs_note="not run: no yardstick"
  if [ "$have_bfs" -eq 1 ]; then
    say "$name: bfs_lb"
    timed "$G.bfs.log" "$build/bfs_lb" "$G.txt" --queries 20 --sources 3
    bfs_wall=$WALL bfs_cpu=$CPU bfs_peak=$PEAK_KB
    if [ "$RC" -eq 0 ]; then
      bfs_med=$(keyval search_median_s "$G.bfs.log")
      bfs_note="read_s $(keyval read_s "$G.bfs.log"), search_median_s $bfs_med over 20 searches from 3 sources"
    else
      fail_note bfs_lb "$G.bfs.log"
      bfs_note=$(why)
    fi
  fi

  # igraph keeps every triangle in memory (about 75 bytes each, measured on
  # the 1M graph); a run that cannot fit is skipped instead of swapping.
  # Without tri_lb's count only the time limit guards it.
  ig_row=$(printf "%-16s %9s %9s %9s  not run: igraph_truss not built" igraph_truss - - -)
  ig_call=""
  if [ "$have_igraph" -eq 1 ]; then
    need_kb=$(awk -v t="${triangles:-0}" -v e="$nedges" 'BEGIN { printf "%.0f", (80 * t + 200 * e) / 1024 }')
    avail_kb=$(sed -n 's/^MemAvailable:[[:space:]]*\([0-9]*\).*/\1/p' /proc/meminfo)
    if [ "$need_kb" -gt $((avail_kb * 8 / 10)) ]; then
      ig_row=$(printf "%-16s %9s %9s %9s  skipped: needs about %s GB for its triangle list, %s GB available" \
        igraph_truss - - - "$(awk -v k="$need_kb" 'BEGIN { printf "%.0f", k / 1048576 }')" \
        "$(awk -v k="$avail_kb" 'BEGIN { printf "%.0f", k / 1048576 }')")
    else
      say "$name: igraph_truss"
      timed "$G.ig.log" "$build/igraph_truss" "$G.txt" "$G.ig.hist"
      if [ "$RC" -eq 0 ]; then
        ig_call=$(awk -v t="$(keyval truss_s "$G.ig.log")" 'BEGIN { printf "%.2f", t }')
        "$build/summarize" hist "$G.idx" "$G.si.hist"
        if cmp -s "$G.ig.hist" "$G.si.hist"; then agree="trussness histogram agrees"; else agree="TRUSSNESS HISTOGRAM DIFFERS"; fi
        ig_row=$(printf "%-16s %9s %9s %9s  igraph_trussness call %s s; max %s; %s" igraph_truss "$WALL" "$CPU" \
          "$(mb "$PEAK_KB")" "$ig_call" "$(keyval max_truss "$G.ig.log")" "$agree")
      else
        fail_note igraph_truss "$G.ig.log"
        ig_row=$(printf "%-16s %9s %9s %9s  %s" igraph_truss "$WALL" "$CPU" "$(mb "$PEAK_KB")" "$(why)")
      fi
    fi
  fi

  say "$name: keywords and queries"
  if [ ! -d "$real/$edges" ]; then
    timed "$G.kwgen.log" "$build/gen_keywords" --graph "$G.txt" --seed 1 --out "$G.kw"
    [ "$RC" -eq 0 ] || { fail_note gen_keywords "$G.kwgen.log"; exit 1; }
    kw_wall=$WALL
  fi
  timed "$G.qgen.log" "$build/gen_queries" --index "$G.idx" --keywords "$G.kw" --count "$nqueries" --seed 1 --out "$G.q$nqueries"
  [ "$RC" -eq 0 ] || { fail_note gen_queries "$G.qgen.log"; exit 1; }
  q_wall=$WALL
  for n in "${prefixes[@]}"; do
    [ "$n" -eq "$nqueries" ] || "$build/gen_queries" --index "$G.idx" --keywords "$G.kw" --count "$n" --seed 1 \
      --out "$G.q$n" 2>/dev/null
  done

  say "$name: attr_index"
  timed "$G.ai.log" "$build/attr_index" "$G.idx" "$G.kw" "$G.attr" --threads 1
  ai_ok=$RC ai_wall=$WALL ai_cpu=$CPU ai_peak=$PEAK_KB
  ai_size=0
  [ -f "$G.attr" ] && ai_size=$(stat -c %s "$G.attr")
  if [ "$ai_ok" -eq 0 ] && [ "$ai_size" -gt 0 ]; then
    ai_note="attribute index $(mb $((ai_size / 1024))) MB; reports $(sed -n 's/^Running Time=\([0-9.]*\) s$/\1/p' "$G.ai.log") s"
  else
    [ "$ai_ok" -eq 0 ] && RC=1
    fail_note attr_index "$G.ai.log"
    ai_note="$(why), no attribute index"
    ai_size=0
  fi

  report+=("")
  report+=("$(printf "== %s: %s edges, vertex ids 0..%s, dmax %s, maxsup %s, maxtruss %s, %s triangles" \
    "$name" "$nedges" "$maxid" "$dmax" "$maxsup" "$maxtruss" "${triangles:-?}")")
  report+=("$(printf "   generated in %s s (edges), %s s (keywords), %s s (queries)" "$gen_wall" "$kw_wall" "$q_wall")")
  report+=("$(printf "%-16s %9s %9s %9s  %s" run wall_s cpu_s peak_MB notes)")
  report+=("$(printf "%-16s %9s %9s %9s  %s B/edge; reports %s s (decomposition and writing)" struct_index \
    "$si_wall" "$si_cpu" "$(mb "$si_peak")" "$bpe" "$si_own")")
  [ -z "$base_row" ] || report+=("$base_row")
  report+=("$ig_row")
  if [ "$have_tri" -eq 1 ]; then
    report+=("$(printf "%-16s %9s %9s %9s  read_s %s, support_s %s" tri_lb "$tri_wall" "$tri_cpu" "$(mb "$tri_peak")" \
      "$tri_read" "$tri_sup")")
  else
    report+=("$(printf "%-16s %9s %9s %9s  not run: no yardstick" tri_lb - - -)")
  fi
  report+=("$(printf "%-16s %9s %9s %9s  %s" bfs_lb "$bfs_wall" "$bfs_cpu" "$(mb "$bfs_peak")" "$bfs_note")")
  report+=("$(printf "%-16s %9s %9s %9s  %s" attr_index "$ai_wall" "$ai_cpu" "$(mb "$ai_peak")" "$ai_note")")
  report+=("ratios:")
  report+=("  igraph trussness call / struct_index wall        $(ratio "${ig_call:-0}" "$si_wall")")
  report+=("  struct_index wall / (tri_lb read_s + support_s)  $(ratio "$si_wall" "$tri_base")")
  if [ "$ai_size" -gt 0 ]; then
    report+=("  attr_index wall / struct_index wall              $(ratio "$ai_wall" "$si_wall")")
    report+=("  attr_index peak / attribute index size           $(ratio $((ai_peak * 1024)) "$ai_size")")
  else
    report+=("  attr_index wall / struct_index wall              n/a")
    report+=("  attr_index peak / attribute index size           n/a")
  fi

  for method in "${methods[@]}"; do
    if [ "$ai_size" -eq 0 ]; then
      qrows+=("$(printf "%-11s %-6s  no attribute index, not run" "$name" "$method")")
      continue
    fi
    # The first query, then the first few, then all: a method is reported on
    # the largest prefix that the time limit lets it finish (extrapolated from
    # the one before).
    row="" done_n=0 done_wall=0 stage_n=0
    for n in "${prefixes[@]}"; do
      if [ "$done_n" -gt 0 ]; then
        est=$(awk -v w="$done_wall" -v d="$done_n" -v n="$n" 'BEGIN { printf "%.0f", w * n / d }')
        if [ "$est" -gt "$limit" ]; then
          note=$(printf "(%s) %s %s: only the first %s queries; %s would take about %s s, beyond --timeout %s" \
            "${#notes[@]}" "$name" "$method" "$done_n" "$n" "$est" "$limit")
          row="$row  (${#notes[@]})"
          notes+=("$note")
          break
        fi
      fi
      say "$name: attr_query $method, first $n queries"
      if ! run_query "$G" "$G.q$n" "$method" "$G.$method.q$n"; then
        if [ -n "$row" ]; then
          note=$(printf "(%s) %s %s: the first %s queries %s; the first %s shown" "${#notes[@]}" "$name" "$method" \
            "$n" "$(why)" "$done_n")
          row="$row  (${#notes[@]})"
          notes+=("$note")
        else
          row=$(printf "%-11s %-6s  %s on the first %s queries" "$name" "$method" "$(why)" "$n")
        fi
        break
      fi
      row=$QROW done_n=$n done_wall=$WALL
      if [ "$method" = bulk ]; then bulk_wall[$n]=$WALL bulk_cpu[$n]=$CPU bulk_peak[$n]=$PEAK_KB; fi
      # The stage breakdown on the largest probe that took at most a quarter of the limit.
      if [ "$n" -le "$stage_max" ] && awk -v w="$WALL" -v l="$limit" 'BEGIN { exit !(w <= l / 4) }'; then stage_n=$n; fi
    done
    qrows+=("$row")
    if [ -n "$baseline" ] && [ "$done_n" -gt 0 ]; then
      say "$name: attr_query $method as of $base_rev, first $done_n queries"
      cur=$G.$method.q$done_n old=$G.$method.q$done_n.base
      if run_query "$G" "$G.q$done_n" "$method" "$old" "$base_build"; then
        if same_answers "$cur" "$old"; then same="identical answers"; else same="ANSWERS DIFFER"; fi
        brows+=("$(printf "%-11s %-6s %7s %9s %9s  %s; current median / this median %s" "$name" "$method" "$done_n" \
          "$(echo "$QROW" | awk '{ print $5 }')" "$(echo "$QROW" | awk '{ print $6 }')" "$same" \
          "$(ratio "$(echo "$row" | awk '{ print $5 }')" "$(echo "$QROW" | awk '{ print $5 }')")")")
      else
        brows+=("$(printf "%-11s %-6s %7s  %s" "$name" "$method" "$done_n" "$(why)")")
      fi
    fi
    stage_breakdown "$G" "$method" "$stage_n"
  done
  if [ "$name" = "$serve_graph" ] && [ "$have_serve" -eq 1 ] && [ "$ai_size" -gt 0 ]; then service_bench "$G"; fi
  if [ "$ai_size" -gt 0 ]; then
    say "$name: loads"
    loads_bench "$G" "$name"
  fi
  if [ "$nthreads" -gt 1 ]; then thread_runs "$G"; fi
done

# ---------------------------------------------------------------- report --
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "Benchmark of commit $commit on ${cpu:-an unknown processor} ($(nproc) processors), $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "Times: wall and processor (user+sys) seconds, peak resident memory of each whole process ($timing)."
for line in "${report[@]}"; do echo "$line"; done
echo
echo "queries ($nqueries per graph, attr_query with each method; per-query processor time from the statistics file):"
printf "%-11s %-6s %7s %8s %9s %9s %8s %9s %8s %9s %9s %9s %9s\n" graph method queries answered median_s p95_s floor_x \
  avg_size nonempty avg_score wall_s cpu_s peak_MB
for line in "${qrows[@]}"; do echo "$line"; done
for line in "${notes[@]:1}"; do echo "$line"; done
echo "answered: queries with a statistics line; median_s, p95_s: over those; floor_x: median_s over the floor (bfs_lb"
echo "search_median_s for bulk and local, tri_lb support_s for basic); avg_size: vertices per community over every"
echo "query; nonempty: communities with a vertex; avg_score: keyword score sum_w c(w)^2/|V| over those."
if [ -n "$baseline" ]; then
  echo
  echo "answers against attr_query as of $base_rev (same query files, the largest prefix the current build finished):"
  printf "%-11s %-6s %7s %9s %9s  %s\n" graph method queries median_s p95_s answers
  for line in "${brows[@]}"; do echo "$line"; done
fi
echo
if [ "${#vrows[@]}" -gt 0 ]; then
  echo "service on $serve_graph ($nqueries bulk queries; attr_serve against attr_query answering them in one run):"
  printf "%-20s %7s %5s %9s %9s %9s %9s %8s  %s\n" run threads conns wall_s req_per_s median_ms p95_ms vs_batch answers
  for line in "${vrows[@]}"; do echo "$line"; done
  echo "wall_s: answering wall time (the batch run's less its loads); median_ms, p95_ms: latency of a request as"
  echo "serve_load sees it (the batch run: per-query processor time); vs_batch: req_per_s over the batch run's."
  echo
elif [ "$have_serve" -eq 0 ]; then
  echo "service: not run (attr_serve not built)"
  echo
fi
echo "loads: each reader on the graph's files (load_speed, the fastest of five loads), in MB/s (10^6 bytes), text,"
base_what="- (no --baseline)"
[ -z "$baseline" ] || base_what="the build as of $base_rev"
echo "image (the two indexes) and $base_what; the queries: 20,000 generated for this."
echo "attr_query loads: wall seconds of attr_query on a file of no queries, start to end (the best of three)."
printf "%-11s %-22s %11s %9s %9s %9s %10s %10s\n" graph reader bytes text image base text/base image/text
for line in "${lrows[@]}"; do echo "$line"; done
echo "text/base and image/text: speed ratios (for attr_query loads: base/text and text/image, times over times)."
echo
if [ "${#trows[@]}" -gt 0 ]; then
  echo "threads: 1 against T = $nthreads threads of $(nproc) processors (attr_query: its answering of the bulk queries,"
  echo "the run of the first query alone taken off):"
  printf "%-11s %-19s %8s %8s %6s %8s %6s %8s %8s %8s %9s %6s  %s\n" graph run wall_1 wall_T T/1 speedup eff cpu_1 cpu_T \
    peak1_MB peakT_MB T/1 outputs
  for line in "${trows[@]}"; do echo "$line"; done
  echo "T/1: the T-thread figure over the one-thread one; speedup: wall_1 / wall_T; eff: speedup / T."
  echo
fi
echo "answering stages (query_stages on the first queries): loads in wall seconds, stages in processor seconds"
echo "summed over the queries:"
printf "%-11s %-6s %7s %9s %9s %9s %9s %9s %9s %9s %9s\n" graph method queries index kw attr seed_tree expansion \
  peeling refinement answering
for line in "${srows[@]}"; do echo "$line"; done
if [ "$keep" -eq 1 ]; then echo "data kept in $data"; fi
exit
}
