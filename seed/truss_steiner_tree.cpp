#include <algorithm>

#include "seed/steiner_common.hpp"
#include "seed/steiner_trees.hpp"

namespace tk {

// Paths short in hops first; among comparable paths, the one whose weakest
// edge has the highest trussness: each level short of maxtruss costs 2.5 hops.
void Steiner_Truss_Tree(QueryState& qs, const std::vector<int32_t>& Q) {
  SteinerWork& w = qs.steiner;
  const GraphStore& gs = qs.gs;
  if (steiner_prepare(qs, Q)) {
    steiner_search(qs, [&](int32_t u, bool u_query, int32_t e) {
      return u_query ? gs.truss[e] : std::min(gs.truss[e], w.path[u]);
    });
    steiner_scan(qs, [&](int32_t x, bool x_query, int32_t y, bool y_query, int32_t e) {
      int32_t b = gs.truss[e];
      if (!x_query) b = std::min(b, w.path[x]);
      if (!y_query) b = std::min(b, w.path[y]);
      const double penalty = static_cast<double>(sub32(gs.maxtruss, b)) * 2.5;
      return (static_cast<double>(add32(w.depth[x], w.depth[y])) + penalty) + 1.0;
    });
    steiner_join(qs, Q);
  }
  steiner_release(qs);
}

}  // namespace tk
