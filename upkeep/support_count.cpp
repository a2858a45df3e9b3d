#include "upkeep/support_count.hpp"

#include "community/community_walk.hpp"

namespace tk {

void count_supports(QueryState& qs, const std::vector<int32_t>& members) {
  std::vector<int32_t>& sup = qs.community.sup;
  const std::vector<int32_t>& tdeg = qs.community.tdeg;
  qs.community.hset.each([&](int32_t e) { sup[e] = 0; });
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
  // The counts are kept per upward entry, so that the three increments of
  // a triangle land in the two lists being walked rather than anywhere in
  // the edge table; they go to the edges at the end. mark holds, per upper
  // end, the position of its entry. Raw pointers: the counts are written
  // through one, and the compiler must not reload the others' bases after
  // every write.
  std::vector<int32_t> at_entry(up.size(), 0);
  int32_t* const count = at_entry.data();
  int32_t* const mark = qs.work.mark.data();
  const int32_t* const start = qs.work.d.data();
  const endpoint* const lists = up.data();
  for (int32_t v : members) {
    const endpoint* first = lists + start[v];
    for (const endpoint* p = first; p->u >= 0; ++p) mark[p->u] = static_cast<int32_t>(p - lists);
    for (const endpoint* p = first; p->u >= 0; ++p) {
      int32_t here = 0;
      const int32_t from = start[p->u];
      for (const endpoint* r = lists + from; r->u >= 0; ++r) {
        const int32_t closing = mark[r->u];
        if (closing < 0) continue;
        ++here;
        ++count[r - lists];
        ++count[closing];
      }
      count[p - lists] += here;
    }
    for (const endpoint* p = first; p->u >= 0; ++p) mark[p->u] = -1;
  }
  for (size_t i = 0; i < up.size(); ++i)
    if (lists[i].u >= 0) sup[lists[i].eid] += count[i];
}

}  // namespace tk
