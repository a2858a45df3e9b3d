#include "upkeep/support_count.hpp"

#include <algorithm>

#include "community/community_walk.hpp"

namespace tk {

void count_supports(QueryState& qs, const std::vector<int32_t>& members) {
  std::vector<int32_t>& sup = qs.community.sup;
  const std::vector<int32_t>& tdeg = qs.community.tdeg;
  qs.community.hset.each([&](int32_t e) { sup[e] = 0; });
  // Each triangle is found once, from its lowest vertex, through the edges
  // oriented upward; the closing edge is a mark, not a lookup. The members
  // are numbered by that order (a counting sort by tdeg, the ids ascending
  // within), and the upward lists hold those numbers: the marks are then a
  // table as long as the community, its hubs all at its end, which the
  // upward lists mostly point to, and an entry is four bytes, its edge id
  // beside it read only when the counts go to the edges at the end.
  auto below = [&](int32_t a, int32_t b) { return tdeg[a] < tdeg[b] || (tdeg[a] == tdeg[b] && a < b); };
  const size_t count = members.size();
  int32_t top = 0;
  for (int32_t v : members) top = std::max(top, tdeg[v]);
  std::vector<int32_t> first(static_cast<size_t>(top) + 2, 0);
  for (int32_t v : members) ++first[static_cast<size_t>(tdeg[v]) + 1];
  for (size_t t = 1; t < first.size(); ++t) first[t] += first[t - 1];
  std::vector<int32_t> order(count);
  int32_t* const rank = qs.work.d.data();
  // members ascend, so equal degrees keep the ids ascending.
  for (int32_t v : members) {
    const int32_t r = first[tdeg[v]]++;
    order[r] = v;
    rank[v] = r;
  }
  std::vector<uint32_t> begin(count + 1);
  std::vector<int32_t> upper, edge;
  upper.reserve(qs.community.hset.size());
  edge.reserve(qs.community.hset.size());
  for (size_t r = 0; r < count; ++r) {
    const int32_t v = order[r];
    begin[r] = static_cast<uint32_t>(upper.size());
    for (const endpoint& x : community_edges(qs, v))
      if (below(v, x.u)) {
        upper.push_back(rank[x.u]);
        edge.push_back(x.eid);
      }
  }
  begin[count] = static_cast<uint32_t>(upper.size());
  // The counts are kept per upward entry, so that the three increments of
  // a triangle land in the two lists being walked rather than anywhere in
  // the edge table; they go to the edges at the end. mark holds, per upper
  // end, the position of its entry, or that of the spare counts past the
  // last entry, so that a miss adds to a spare instead of taking a branch
  // that goes either way at random. Raw pointers: the counts are written
  // through one, and the compiler must not reload the others' bases after
  // every write.
  const uint32_t spare = static_cast<uint32_t>(upper.size());
  constexpr uint32_t kSpares = 16;
  std::vector<int32_t> at_entry(upper.size() + kSpares, 0);
  std::vector<uint32_t> marks(count, spare);
  int32_t* const counts = at_entry.data();
  uint32_t* const mark = marks.data();
  const uint32_t* const start = begin.data();
  const int32_t* const lists = upper.data();
  for (size_t r = 0; r < count; ++r) {
    const uint32_t from = start[r], to = start[r + 1];
    // A triangle needs two upward edges at its lowest vertex.
    if (to - from < 2) continue;
    for (uint32_t i = from; i < to; ++i) mark[lists[i]] = i;
    for (uint32_t i = from; i < to; ++i) {
      const int32_t s = lists[i];
      int32_t here = 0;
      for (uint32_t j = start[s], end = start[s + 1]; j < end; ++j) {
        const uint32_t closing = mark[lists[j]];
        const int32_t hit = closing != spare;
        here += hit;
        counts[j] += hit;
        // A miss adds its nothing to one of several spares in turn: misses
        // in a row on one spare would each wait for the last one's store.
        counts[closing + ((j & (kSpares - 1)) & (0u - static_cast<uint32_t>(1 - hit)))] += hit;
      }
      counts[i] += here;
    }
    for (uint32_t i = from; i < to; ++i) mark[lists[i]] = spare;
  }
  for (size_t i = 0; i < upper.size(); ++i) sup[edge[i]] += counts[i];
}

}  // namespace tk
