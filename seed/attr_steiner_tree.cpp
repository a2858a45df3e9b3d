#include <algorithm>
#include <limits>

#include "seed/steiner_common.hpp"
#include "seed/steiner_floors.hpp"
#include "seed/steiner_trees.hpp"

namespace tk {

// Paths short in hops first; among paths of comparable length, those whose
// edges are dense both in the graph and inside the query keywords' subgraphs.
void Steiner_Attr_Truss_Tree(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W) {
  SteinerWork& w = qs.steiner;
  const GraphStore& gs = qs.gs;
  // An edge weighs its trussness plus its trussness in each query keyword's
  // subgraph that holds it. The table holds the trussness between calls;
  // only the edges of the query keywords are raised, and put back after.
  if (w.weight.size() != gs.truss.size()) w.weight.assign(gs.truss.begin(), gs.truss.end());
  ensure_keyword_edges(qs);
  const KeywordEdges& ke = *qs.keyword_edges;
  // The largest possible edge weight: trussness plus one keyword trussness
  // per query keyword, none above maxtruss.
  const int32_t top = mul32(static_cast<int32_t>(W.size()) + 1, gs.maxtruss);
  // Whether the weights keep to [0, top] and no path of up to 2n + 1 edges
  // can weigh more than an int holds: only then does the early stop hold.
  const int64_t heaviest = static_cast<int64_t>(W.size() + 1) * gs.maxtruss;
  bool bounded = heaviest <= std::numeric_limits<int32_t>::max() / (2 * static_cast<int64_t>(gs.n) + 3);
  // The heaviest weight: an edge outside the keywords' subgraphs weighs
  // its trussness, at most maxtruss.
  // And the most the keywords add to an edge's trussness: at most the
  // largest keyword trussness of each.
  int32_t heaviest_edge = gs.maxtruss;
  int64_t bonus = 0;
  for (int32_t k : W) {
    int32_t most = 0;
    const std::span<const int32_t> edges = edges_of(ke, k), levels = truss_of(ke, k);
    for (size_t i = 0; i < edges.size(); ++i) {
      const int32_t e = edges[i], t = levels[i];
      if (t != -1) {
        w.weight[e] = add32(w.weight[e], t);
        bounded = bounded && t >= 0 && w.weight[e] <= top;
        heaviest_edge = std::max(heaviest_edge, w.weight[e]);
        most = std::max(most, t);
      }
    }
    bonus += most;
  }
  const int32_t* const weight = w.weight.data();

  if (steiner_prepare(qs, Q)) {
    auto distance = [&](const SteinerNode& x, bool x_query, const SteinerNode& y, bool y_query, int32_t e) {
      int32_t s = weight[e];
      if (!x_query) s = add32(s, x.path);
      if (!y_query) s = add32(s, y.path);
      const int32_t depths = add32(x.depth, y.depth);
      const int32_t hops = add32(depths, 1);
      const double penalty = static_cast<double>(sub32(mul32(top, hops), s)) * 0.15 / static_cast<double>(hops);
      return (static_cast<double>(depths) + penalty) + 1.0;
    };
    auto candidate = [&](int32_t path_u, bool u_query, int32_t e) {
      return u_query ? weight[e] : add32(path_u, weight[e]);
    };
    steiner_search(qs, candidate, distance, AttrFloor{top, bounded ? sub32(top, heaviest_edge) : 0, bounded,
                                                      bounded ? static_cast<int32_t>(std::min<int64_t>(bonus, top)) : 0});
    steiner_scan(qs, distance, [&] { steiner_search(qs, candidate, distance); });
    steiner_join(qs, Q);
  }
  steiner_release(qs);
  for (int32_t k : W)
    for (int32_t e : edges_of(ke, k)) w.weight[e] = gs.truss[e];
}

}  // namespace tk
