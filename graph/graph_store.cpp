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
  const std::vector<uint32_t>& off = gs.g_sorted ? gs.off : gs.eoff;
  const endpoint* base = gs.g_sorted ? gs.g.data() : gs.eset.data();
  if (off.empty()) return -1;
  // search the shorter list
  if (off[a + 1] - off[a] > off[b + 1] - off[b]) std::swap(a, b);
  return search(base + off[a], base + off[a + 1], b);
}

void build_eset(GraphStore& gs) {
  const int32_t n = gs.n;
  gs.eoff.assign(static_cast<size_t>(n) + 1, 0);
  for (const edge_pair& p : gs.eg) {
    ++gs.eoff[p.first + 1];
    ++gs.eoff[p.second + 1];
  }
  for (int32_t v = 0; v < n; ++v) gs.eoff[v + 1] += gs.eoff[v];
  gs.eset.assign(gs.eoff[n], endpoint{0, 0});
  std::vector<uint32_t> pos(gs.eoff.begin(), gs.eoff.end() - 1);
  for (int32_t e = 0; e < static_cast<int32_t>(gs.eg.size()); ++e) {
    const edge_pair& p = gs.eg[e];
    gs.eset[pos[p.first]++] = endpoint{p.second, e};
    gs.eset[pos[p.second]++] = endpoint{p.first, e};
  }
  for (int32_t v = 0; v < n; ++v)
    std::sort(gs.eset.begin() + gs.eoff[v], gs.eset.begin() + gs.eoff[v + 1],
              [](const endpoint& x, const endpoint& y) { return x.u < y.u; });
}

}  // namespace tk
