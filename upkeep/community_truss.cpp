#include "upkeep/community_truss.hpp"
#include "upkeep/partner_edges.hpp"

#include <utility>

namespace tk {

namespace {

// Triangles of e are enumerated from the endpoint with the shorter h list
// (the smaller id on a tie), with one partner lookup per candidate. `check_e1`
// also requires the entry's own edge to be in the community; where every
// entry of h is a community edge the test is left out.
template <typename F>
void for_each_triangle(QueryState& qs, int32_t e, bool check_e1, F&& f) {
  int32_t a = qs.gs.eg[e].first, b = qs.gs.eg[e].second;
  if (qs.h.size_of(b) < qs.h.size_of(a)) std::swap(a, b);
  const std::vector<endpoint>& walk = qs.h.at(a);
  const PartnerEdges partner(qs, b, walk.size());
  for (const endpoint& t : walk) {
    if (check_e1 && !qs.hset.contains(t.eid)) continue;
    const int32_t e2 = partner(t.u);
    if (e2 >= 0 && qs.hset.contains(e2)) f(t.eid, e2);
  }
}

}  // namespace

void Triangle_Truss(QueryState& qs, const std::vector<int32_t>& Q, int32_t& k) {
  std::vector<int32_t>& sup = qs.gs.sup;
  const bool peel = k > 2;
  // Buckets are only appended to; an edge moved to a lower bucket leaves a
  // stale entry behind, skipped because the edge is gone from hset by then.
  std::vector<std::vector<int32_t>> L(peel ? static_cast<size_t>(k) + 1 : 0);
  for (int32_t v : qs.hvset.ascending()) qs.tdeg[v] = 0;

  for (int32_t e : qs.hset.ascending()) {
    sup[e] = 0;
    for_each_triangle(qs, e, false, [&](int32_t, int32_t) { ++sup[e]; });
    if (peel) L[sup[e] < k - 2 ? sup[e] : k].push_back(e);
  }

  std::vector<int32_t> level;
  for (int32_t i = 0; i < k - 2; ++i) {
    level.clear();
    for (size_t j = 0; j < L[i].size(); ++j) {
      const int32_t e = L[i][j];
      if (!qs.hset.contains(e)) continue;
      qs.hset.erase(e);
      level.push_back(e);
      sup[e] = -1;
      for_each_triangle(qs, e, true, [&](int32_t e1, int32_t e2) {
        for (int32_t f : {e1, e2})
          if (sup[f] > i && --sup[f] < k - 2) L[sup[f]].push_back(f);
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
    for_each_triangle(qs, e, true, [&](int32_t, int32_t) { ++sup[e]; });
  }

  std::vector<int32_t> bare;
  for (int32_t v : qs.hvset.ascending())
    if (qs.tdeg[v] == 0) bare.push_back(v);
  for (int32_t v : bare) qs.hvset.erase(v);
}

bool just_BFS(QueryState& qs, const std::vector<int32_t>& Q) {
  for (int32_t v : qs.hvset.ascending()) qs.d[v] = kUnreached;
  if (Q.empty() || Q[0] < 0 || Q[0] >= qs.gs.n) return false;
  const int32_t src = Q[0];
  size_t head = 0, tail = 0;
  qs.d[src] = 0;
  qs.S[tail++] = src;
  size_t found = 1;
  if (Q.size() == 1) {
    for (const endpoint& x : qs.h.at(src))
      if (qs.hset.contains(x.eid)) return true;
    return false;
  }
  while (head < tail) {
    const int32_t v = qs.S[head++];
    for (const endpoint& x : qs.h.at(v)) {
      if (!qs.hset.contains(x.eid) || qs.d[x.u] != kUnreached) continue;
      qs.d[x.u] = 0;  // a mark, not a distance
      qs.S[tail++] = x.u;
      if (qs.qset.contains(x.u) && ++found == Q.size()) return true;
    }
  }
  return false;
}

}  // namespace tk
