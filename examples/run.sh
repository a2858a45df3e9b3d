#!/usr/bin/env bash
# Builds the programs, runs the pipeline on the example data with each of the
# three methods, and shows what each found next to the planted communities.
#
#   examples/run.sh [BUILD_DIR]     (default: build/ in the project root)
#
# The example is a graph of 400 vertices and about 4000 edges made by
#   gen_planted --out examples --seed 2026 --size 4 --queries 12
# The outputs (indexes, statistics and community files, a drawing of the
# first query's bulk answer, the chart of F1 and size per query) stay in
# BUILD_DIR/example-run/.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${1:-$root/build}
mkdir -p "$build"
build=$(cd "$build" && pwd)
out=$build/example-run
mkdir -p "$out"

echo "building in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target struct_index attr_index attr_query evaluate community_dot -j "$(nproc 2>/dev/null || echo 2)" >/dev/null

# A program's console lines go to a log, shown only when it fails.
quiet() { "$@" >"$out/console.txt" 2>&1 || { cat "$out/console.txt"; exit 1; }; }

quiet "$build/struct_index" "$here/edges.txt" "$out/structure.idx"
quiet "$build/attr_index" "$out/structure.idx" "$here/keywords.txt" "$out/attribute.idx"
runs=()
for method in bulk basic local; do
  quiet "$build/attr_query" "$out/structure.idx" "$here/keywords.txt" "$here/queries.txt" "$out/$method.stats" \
    "$method" "$out/$method.community" "$out/attribute.idx"
  runs+=("$method=$out/$method.community,$out/$method.stats")
done

# evaluate OPTION RUN...
evaluate() {
  local option=$1
  shift
  "$build/evaluate" "$option" "$here/communities.txt" "$here/queries.txt" "$here/queries.truth" "$here/keywords.txt" \
    "$@" 2>"$out/console.txt" || { cat "$out/console.txt"; exit 1; }
}
for r in "${runs[@]}"; do
  echo
  echo "== ${r%%=*}: per query the community found; size, truss level k, F1 against the planted community, keyword score"
  # The per-query table only; the averages of all methods follow together.
  evaluate --members "$r" | sed '/^mean /,$d'
done

echo
echo "== averages per method"
evaluate --summary --chart "$out/f1_chart.svg" "${runs[@]}"
echo "chart of F1 and size per query: $out/f1_chart.svg"

echo
"$build/community_dot" "$out/structure.idx" "$here/keywords.txt" "$here/queries.txt" "$out/bulk.community" 1 \
  "$out/bulk-query1.dot" 2>"$out/console.txt" || { cat "$out/console.txt"; exit 1; }
