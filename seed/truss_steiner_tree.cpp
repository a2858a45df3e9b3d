#include <algorithm>
#include <limits>

#include "seed/steiner_common.hpp"
#include "seed/steiner_trees.hpp"

namespace tk {

namespace {

// A vertex ranks by its bottleneck, a query vertex above every trussness.
// An edge seen from a vertex taken at depth d joins one at depth d - 1 or
// more, so its path is 2d hops or longer, and its weakest trussness is at
// most the bottleneck of either end off the query.
struct TrussFloor {
  int32_t maxtruss;
  static constexpr bool kStops = true;
  static constexpr bool kSkips = true;
  int64_t key(const SteinerNode& x, bool query) const { return query ? std::numeric_limits<int32_t>::max() : x.path; }
  double operator()(int32_t depth, int64_t key_a, int64_t key_b) const {
    const int32_t weakest = static_cast<int32_t>(std::min(key_a, key_b));
    return static_cast<double>(add32(depth, depth)) + static_cast<double>(sub32(maxtruss, weakest)) * 2.5;
  }
};

}  // namespace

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
