// Closing edges of the triangles of one community edge (a, b): for each
// neighbour x walked at a, the edge (b, x). Every community edge at b is
// listed in h[b], so the ids are marked from h[b] once per edge and each
// probe is one array read instead of a search of the whole graph's edge
// table. When h[b] is much longer than the walk, the table is searched.
// Callers still test community membership of the id returned.
#pragma once

#include "graph/graph_store.hpp"
#include "community/query_state.hpp"

namespace tk {

class PartnerEdges {
 public:
  PartnerEdges(QueryState& qs, int32_t b, size_t probes)
      : qs_(qs), b_(b), marked_(qs.h.size_of(b) <= 4 * probes + 16) {
    if (marked_)
      for (const endpoint& t : qs.h.at(b)) qs.mark[t.u] = t.eid;
  }
  ~PartnerEdges() {
    if (marked_)
      for (const endpoint& t : qs_.h.at(b_)) qs_.mark[t.u] = -1;
  }
  PartnerEdges(const PartnerEdges&) = delete;
  PartnerEdges& operator=(const PartnerEdges&) = delete;

  // Edge id of (b, x), or -1; an id not in the community means no triangle.
  int32_t operator()(int32_t x) const { return marked_ ? qs_.mark[x] : find_edge(qs_.gs, b_, x); }

 private:
  QueryState& qs_;
  int32_t b_;
  bool marked_;
};

}  // namespace tk
