#include "upkeep/community_truss.hpp"

#include <algorithm>

#include "community/community_walk.hpp"

namespace tk {

void Triangle_Truss(QueryState& qs, const std::vector<int32_t>& Q, int32_t& k) {
  std::vector<int32_t>& sup = qs.sup;
  for (int32_t v : qs.hvset.ascending()) qs.tdeg[v] = 0;

  int32_t top = 0;  // the largest support in the community
  for (int32_t e : qs.hset.ascending()) {
    sup[e] = 0;
    for_each_triangle(qs, e, [&](const Triangle&) { ++sup[e]; });
    top = std::max(top, sup[e]);
  }

  // Supports below k - 2 are peeled, one level per support. Supports only
  // fall, so no level above the largest one ever holds an edge, and no level
  // past it can change the community: the peeling stops there, however large
  // a k the index claims.
  const int32_t levels = k > 2 ? std::min(k - 2, top + 1) : 0;
  // Buckets are only appended to; an edge moved to a lower bucket leaves a
  // stale entry behind, skipped because the edge is gone from hset by then.
  std::vector<std::vector<int32_t>> L(static_cast<size_t>(levels));
  for (int32_t e : qs.hset.ascending())
    if (sup[e] < levels) L[sup[e]].push_back(e);

  std::vector<int32_t> level;
  for (int32_t i = 0; i < levels; ++i) {
    level.clear();
    for (size_t j = 0; j < L[i].size(); ++j) {
      const int32_t e = L[i][j];
      if (!qs.hset.contains(e)) continue;
      qs.hset.erase(e);
      level.push_back(e);
      sup[e] = -1;
      for_each_triangle(qs, e, [&](const Triangle& t) {
        for (int32_t f : {t.ea, t.eb})
          if (sup[f] > i && --sup[f] < levels) L[sup[f]].push_back(f);
      });
    }
    // One connectivity test per level: the level that cuts the query apart
    // goes back whole and fixes the truss level.
    if (!just_BFS(qs, Q)) {
      k = i + 2;
      for (int32_t e : level) qs.hset.insert(e);
      break;
    }
  }

  // Supports disturbed by a level that went back are recounted from scratch.
  for (int32_t e : qs.hset.ascending()) {
    ++qs.tdeg[qs.gs.eg[e].first];
    ++qs.tdeg[qs.gs.eg[e].second];
    sup[e] = 0;
    for_each_triangle(qs, e, [&](const Triangle&) { ++sup[e]; });
  }

  std::vector<int32_t> bare;
  for (int32_t v : qs.hvset.ascending())
    if (qs.tdeg[v] == 0) bare.push_back(v);
  for (int32_t v : bare) qs.hvset.erase(v);
}

bool just_BFS(QueryState& qs, const std::vector<int32_t>& Q) {
  if (Q.empty()) return false;
  const size_t want = Q.size();
  if (want == 1) {
    const int32_t src = Q[0];
    if (src < 0 || src >= qs.gs.n) return false;
    return !community_edges(qs, src).empty();
  }
  size_t found = 1;
  community_search(qs, Q[0], kUnreached, [&](int32_t v) { return qs.qset.contains(v) && ++found == want; });
  return found == want;
}

}  // namespace tk
