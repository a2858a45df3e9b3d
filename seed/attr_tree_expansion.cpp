#include <algorithm>
#include <queue>

#include "community/keyword_scoring.hpp"
#include "seed/tree_expansion.hpp"
#include "upkeep/query_distance.hpp"

namespace tk {

namespace {

// Seed scores above any keyword count, so every seed comes out first, query
// vertices before the other tree vertices.
constexpr int32_t kSingleSeed = 2147483647;
constexpr int32_t kQuerySeed = 2147483646;
constexpr int32_t kTreeSeed = 1073741823;

// The kwScore ordering made total: among records equal in score and hop the
// smaller vertex id comes out first, so the expansion does not depend on the
// heap's internals.
struct ExpansionOrder {
  bool operator()(const kwScore& a, const kwScore& b) const {
    if (a < b) return true;
    if (b < a) return false;
    return a.vertex > b.vertex;
  }
};

}  // namespace

bool Expand_Attr_Tree(QueryState& qs, const std::vector<int32_t>& Q, int32_t L) {
  Community& com = qs.community;
  const GraphStore& gs = qs.gs;
  com.kmax = gs.maxtruss;
  com.stnode.clear();
  std::priority_queue<kwScore, std::vector<kwScore>, ExpansionOrder> pq;
  const bool single = Q.size() == 1;
  if (single) {
    const int32_t v = Q[0];
    // An id outside the graph has no list to read: refused like a vertex
    // without edges, with the community left as it is.
    if (v < 0 || v >= gs.n) return false;
    const auto first = adj(gs, v);
    if (com.hvset.insert(v)) com.h[v].clear();
    if (first.empty()) return false;
    com.kmax = std::min(com.kmax, gs.truss[first[0].eid]);
    pq.push(kwScore{v, kSingleSeed, 0});
    com.stnode.insert(v);
  } else {
    for (int32_t x : com.hvset.ascending()) {
      com.stnode.insert(x);
      pq.push(kwScore{x, com.qset.contains(x) ? kQuerySeed : kTreeSeed, 0});
      for (const endpoint& p : com.h.at(x)) com.kmax = std::min(com.kmax, gs.truss[p.eid]);
    }
  }
  if (com.kmax > 4)
    com.kmax -= 2;
  else if (com.kmax == 4)
    com.kmax = 3;
  // The bound is the tree's own query distance, taken before anything joins.
  com.MAXDIST = single ? 2 : Shortest_Query(qs, Q);

  int32_t count = static_cast<int32_t>(pq.size());
  std::vector<kwScore> deferred;  // beyond hop L, expanded in admission order
  size_t cursor = 0;
  const bool expand_all = com.kmax > 2 || Q.size() < 2;
  while (!pq.empty() || cursor < deferred.size()) {
    kwScore r;
    if (!pq.empty()) {
      r = pq.top();
      pq.pop();
    } else {
      r = deferred[cursor++];
      ++count;
    }
    const int32_t u = r.vertex;
    if (!expand_all && !com.qset.contains(u)) continue;
    // Lists run by non-increasing trussness: the first edge below the
    // threshold ends the scan. Lists made later leave u's where it is.
    std::vector<endpoint>& hu = com.h[u];
    for (const endpoint& p : adj(gs, u)) {
      const int32_t w = p.u, e = p.eid;
      if (com.hset.contains(e)) continue;
      if (gs.truss[e] < com.kmax) break;
      if (!com.hvset.contains(w)) {
        if (count >= qs.bound_size) continue;
        com.hvset.insert(w);
        com.h[w].clear();
        const int32_t num = qs.work.node_attr_num[w];
        if (num > 0) {
          const kwScore rec{w, num, r.hop + 1};
          if (r.hop < L) {
            pq.push(rec);
            ++count;
          } else {
            deferred.push_back(rec);
          }
        }
      }
      com.hset.insert(e);
      hu.push_back(endpoint{w, e});
      com.h[w].push_back(endpoint{u, e});
    }
  }
  return true;
}

}  // namespace tk
