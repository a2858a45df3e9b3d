#include "upkeep/query_distance.hpp"

#include "community/community_walk.hpp"

namespace tk {

int32_t Shortest_Query(QueryState& qs, const std::vector<int32_t>& Q) {
  if (Q.size() == 1) return 0;
  const size_t want = Q.size();
  int32_t best = 0;
  for (int32_t src : Q) {
    // An id outside the graph reaches nobody, like a vertex outside the
    // community; it only keeps the found count from reaching the query size.
    size_t found = 1;
    community_search(qs, src, kUnreached, [&](int32_t v) {
      if (!qs.community.qset.contains(v)) return false;
      if (qs.work.d[v] > best) best = qs.work.d[v];
      return ++found == want;
    });
  }
  return best == 0 ? 1 : best;
}

int32_t D_maxBFS(QueryState& qs, int32_t u, IdSet& far, int32_t bound) {
  int32_t count = 1;
  community_search(qs, u, bound, [&](int32_t v) {
    if (qs.community.qset.contains(v)) ++count;
    return false;
  });
  for (int32_t v : qs.community.hvset.ascending())
    if (qs.work.d[v] > bound) far.insert(v);
  return count;
}

}  // namespace tk
