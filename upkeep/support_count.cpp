#include "upkeep/support_count.hpp"

#include "community/community_walk.hpp"

namespace tk {

void count_supports(QueryState& qs, const std::vector<int32_t>& members) {
  std::vector<int32_t>& sup = qs.community.sup;
  const std::vector<int32_t>& tdeg = qs.community.tdeg;
  for (int32_t e : qs.community.hset.ascending()) sup[e] = 0;
  // Each triangle is found once, from its lowest vertex, through the edges
  // oriented upward; the closing edge is a mark, not a lookup. The upward
  // lists lie one after another, each ended by a sentinel; d holds where
  // each starts.
  auto below = [&](int32_t a, int32_t b) { return tdeg[a] < tdeg[b] || (tdeg[a] == tdeg[b] && a < b); };
  std::vector<endpoint> up;
  up.reserve(qs.community.hset.size() + members.size());
  for (int32_t v : members) {
    qs.work.d[v] = static_cast<int32_t>(up.size());
    for (const endpoint& x : community_edges(qs, v))
      if (below(v, x.u)) up.push_back(x);
    up.push_back(endpoint{-1, -1});
  }
  for (int32_t v : members) {
    const endpoint* first = up.data() + qs.work.d[v];
    for (const endpoint* p = first; p->u >= 0; ++p) qs.work.mark[p->u] = p->eid;
    for (const endpoint* p = first; p->u >= 0; ++p)
      for (const endpoint* r = up.data() + qs.work.d[p->u]; r->u >= 0; ++r) {
        const int32_t closing = qs.work.mark[r->u];
        if (closing < 0) continue;
        ++sup[p->eid];
        ++sup[r->eid];
        ++sup[closing];
      }
    for (const endpoint* p = first; p->u >= 0; ++p) qs.work.mark[p->u] = -1;
  }
}

}  // namespace tk
