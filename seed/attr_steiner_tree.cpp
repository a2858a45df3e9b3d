#include "seed/steiner_common.hpp"
#include "seed/steiner_trees.hpp"

namespace tk {

// Paths short in hops first; among paths of comparable length, those whose
// edges are dense both in the graph and inside the query keywords' subgraphs.
void Steiner_Attr_Truss_Tree(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W) {
  SteinerWork& w = qs.steiner;
  const GraphStore& gs = qs.gs;
  const size_t slots = static_cast<size_t>(gs.edges()) + 1;
  if (w.weight.size() != slots) {
    w.weight.assign(slots, -1);
    w.weight_touched.clear();
  }
  // Computed on first use only: the search and the scan touch a small part
  // of the graph, and each lookup walks the edge's keyword map.
  auto weight = [&](int32_t e) {
    int32_t& x = w.weight[e];
    if (x == -1) {
      int32_t sum = gs.truss[e];
      for (int32_t k : W) {
        const int32_t t = attr_truss_get(qs.attr_truss, e, k);
        if (t != -1) sum = add32(sum, t);
      }
      x = sum;
      w.weight_touched.push_back(e);
    }
    return x;
  };

  if (steiner_prepare(qs, Q)) {
    steiner_search(qs, [&](int32_t path_u, bool u_query, int32_t e) {
      const int32_t we = weight(e);
      return u_query ? we : add32(path_u, we);
    });
    // The largest possible edge weight: trussness plus one keyword trussness
    // per query keyword, none above maxtruss.
    const int32_t top = mul32(static_cast<int32_t>(W.size()) + 1, gs.maxtruss);
    steiner_scan(qs, [&](const SteinerNode& x, bool x_query, const SteinerNode& y, bool y_query, int32_t e) {
      int32_t s = weight(e);
      if (!x_query) s = add32(s, x.path);
      if (!y_query) s = add32(s, y.path);
      const int32_t depths = add32(x.depth, y.depth);
      const int32_t hops = add32(depths, 1);
      const double penalty = static_cast<double>(sub32(mul32(top, hops), s)) * 0.15 / static_cast<double>(hops);
      return (static_cast<double>(depths) + penalty) + 1.0;
    });
    steiner_join(qs, Q);
  }
  steiner_release(qs);
}

}  // namespace tk
