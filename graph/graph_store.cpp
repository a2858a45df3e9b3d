/*
 * Finds the id of an edge from its two vertices, by binary search in a sorted adjacency list or by
 * probing the hash table, depending on `g_sorted`. Both routes give -1 for a pair that is not an
 * edge. The hash route relies on the table matching `eg`, which build_eset arranges once `eg` is
 * filled.
 */
#include "graph/graph_store.hpp"

#include <algorithm>

namespace tk {

namespace {
int32_t search(const endpoint* first, const endpoint* last, int32_t b) {
  const endpoint* it =
      std::lower_bound(first, last, b, [](const endpoint& x, int32_t key) { return x.u < key; });
  return (it != last && it->u == b) ? it->eid : -1;
}
}  // namespace

int32_t find_edge(const GraphStore& gs, int32_t a, int32_t b) {
  if (a < 0 || b < 0 || a >= gs.n || b >= gs.n || a == b) return -1;
  // The table's keys are smaller-first, so (7, 3) must be probed as (3, 7).
  if (b < a) std::swap(a, b);
  if (!gs.g_sorted) {
    if (gs.eset.slot.empty()) return -1;
    return gs.eset.slot[gs.eset.find(gs.eg, a, b)];
  }
  // search the shorter list
  if (gs.off[a + 1] - gs.off[a] > gs.off[b + 1] - gs.off[b]) std::swap(a, b);
  return search(gs.g.data() + gs.off[a], gs.g.data() + gs.off[a + 1], b);
}

void find_edges(const GraphStore& gs, std::span<const edge_pair> pairs, int32_t* out) {
  const size_t k = pairs.size();
  if (gs.g_sorted || gs.eset.slot.empty()) {
    for (size_t i = 0; i < k; ++i) out[i] = find_edge(gs, pairs[i].first, pairs[i].second);
    return;
  }
  auto slot_of = [&](const edge_pair& p) {
    return EdgeTable::hash(std::min(p.first, p.second), std::max(p.first, p.second)) & gs.eset.mask;
  };
  constexpr size_t kAhead = 8;
  // Pair i has its slot prefetched at step i, its edge at i + 8 and its lookup at i + 16; the 16
  // extra steps drain the last pairs.
  for (size_t i = 0; i < k + 2 * kAhead; ++i) {
    if (i < k) __builtin_prefetch(&gs.eset.slot[slot_of(pairs[i])]);
    if (i >= kAhead && i - kAhead < k)
      if (const int32_t s = gs.eset.slot[slot_of(pairs[i - kAhead])]; s >= 0) __builtin_prefetch(&gs.eg[s]);
    if (i >= 2 * kAhead) out[i - 2 * kAhead] = find_edge(gs, pairs[i - 2 * kAhead].first, pairs[i - 2 * kAhead].second);
  }
}

void build_eset(GraphStore& gs) {
  gs.eset.reserve(static_cast<int64_t>(gs.eg.size()));
  for (int32_t e = 0; e < static_cast<int32_t>(gs.eg.size()); ++e)
    gs.eset.slot[gs.eset.find(gs.eg, gs.eg[e].first, gs.eg[e].second)] = e;
}

}  // namespace tk
