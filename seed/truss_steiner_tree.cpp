#include <algorithm>

#include "seed/steiner_common.hpp"
#include "seed/steiner_floors.hpp"
#include "seed/steiner_trees.hpp"

namespace tk {

// Paths short in hops first; among comparable paths, the one whose weakest
// edge has the highest trussness: each level short of maxtruss costs 2.5 hops.
void Steiner_Truss_Tree(QueryState& qs, const std::vector<int32_t>& Q) {
  const GraphStore& gs = qs.gs;
  if (steiner_prepare(qs, Q)) {
    auto distance = [&](const SteinerNode& x, bool x_query, const SteinerNode& y, bool y_query, int32_t e) {
      int32_t b = gs.truss[e];
      if (!x_query) b = std::min(b, x.path);
      if (!y_query) b = std::min(b, y.path);
      const double penalty = static_cast<double>(sub32(gs.maxtruss, b)) * 2.5;
      return (static_cast<double>(add32(x.depth, y.depth)) + penalty) + 1.0;
    };
    auto candidate = [&](int32_t path_u, bool u_query, int32_t e) {
      return u_query ? gs.truss[e] : std::min(gs.truss[e], path_u);
    };
    steiner_search(qs, candidate, distance, TrussFloor{gs.maxtruss});
    steiner_scan(qs, distance, [&] { steiner_search(qs, candidate, distance); });
    steiner_join(qs, Q);
  }
  steiner_release(qs);
}

}  // namespace tk
