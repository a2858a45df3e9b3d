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
  if (b < a) std::swap(a, b);
  if (!gs.g_sorted) {
    if (gs.eset.slot.empty()) return -1;
    return gs.eset.slot[gs.eset.find(gs.eg, a, b)];
  }
  // search the shorter list
  if (gs.off[a + 1] - gs.off[a] > gs.off[b + 1] - gs.off[b]) std::swap(a, b);
  return search(gs.g.data() + gs.off[a], gs.g.data() + gs.off[a + 1], b);
}

void find_edges(const GraphStore& gs, int32_t a, std::span<const int32_t> b, int32_t* out) {
  if (gs.g_sorted || gs.eset.slot.empty() || a < 0 || a >= gs.n) {
    for (size_t i = 0; i < b.size(); ++i) out[i] = find_edge(gs, a, b[i]);
    return;
  }
  constexpr size_t kWindow = 32;
  uint64_t first[kWindow];
  for (size_t at = 0; at < b.size(); at += kWindow) {
    const size_t k = std::min(kWindow, b.size() - at);
    // The first slot of each probe, then the edge each of those holds.
    for (size_t i = 0; i < k; ++i) {
      const int32_t x = std::min(a, b[at + i]), y = std::max(a, b[at + i]);
      first[i] = EdgeTable::hash(x, y) & gs.eset.mask;
      __builtin_prefetch(&gs.eset.slot[first[i]]);
    }
    for (size_t i = 0; i < k; ++i)
      if (const int32_t s = gs.eset.slot[first[i]]; s >= 0) __builtin_prefetch(&gs.eg[s]);
    for (size_t i = 0; i < k; ++i) out[at + i] = find_edge(gs, a, b[at + i]);
  }
}

void build_eset(GraphStore& gs) {
  gs.eset.reserve(static_cast<int64_t>(gs.eg.size()));
  for (int32_t e = 0; e < static_cast<int32_t>(gs.eg.size()); ++e)
    gs.eset.slot[gs.eset.find(gs.eg, gs.eg[e].first, gs.eg[e].second)] = e;
}

}  // namespace tk
