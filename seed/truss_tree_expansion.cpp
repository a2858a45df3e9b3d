#include <algorithm>

#include "seed/tree_expansion.hpp"

namespace tk {

void Expand_Tree(QueryState& qs, const std::vector<int32_t>& Q, int32_t L) {
  Community& com = qs.community;
  const GraphStore& gs = qs.gs;
  com.kmax = gs.maxtruss;
  std::vector<int32_t>& S = qs.work.S;
  size_t front = 0, back = 0;
  if (Q.size() == 1) {
    const int32_t v = Q[0];
    // An id outside the graph has no list to read: nothing is queued.
    if (v < 0 || v >= gs.n) return;
    const auto first = adj(gs, v);
    if (!first.empty()) com.kmax = std::min(com.kmax, gs.truss[first[0].eid]);
    S[back++] = v;
    if (com.hvset.insert(v)) com.h[v].clear();
  } else {
    // Query vertices first, so that they are expanded before the rest of
    // the tree.
    for (int pass = 0; pass < 2; ++pass)
      for (int32_t x : com.hvset.ascending()) {
        if (com.qset.contains(x) != (pass == 0)) continue;
        S[back++] = x;
        for (const endpoint& p : com.h.at(x)) com.kmax = std::min(com.kmax, gs.truss[p.eid]);
      }
  }
  if (com.kmax <= 3 && Q.size() >= 2) L = 1;
  if (L == 0) return;
  size_t marker = back;
  --L;
  const bool expand_all = com.kmax > 2 || Q.size() < 2;
  const size_t bound = static_cast<size_t>(std::max(qs.bound_size, 0));
  while (front < back) {
    const int32_t u = S[front++];
    if (expand_all || com.qset.contains(u)) {
      // Lists made later leave this one where it is.
      std::vector<endpoint>& hu = com.h[u];
      for (const endpoint& p : adj(gs, u)) {
        const int32_t w = p.u, e = p.eid;
        if (com.hset.contains(e)) continue;
        if (gs.truss[e] < com.kmax) break;
        if (!com.hvset.contains(w)) {
          // The bound counts queued vertices; the last layer is admitted
          // without being queued and so does not count.
          if (back >= bound) continue;
          com.hvset.insert(w);
          com.h[w].clear();
          if (L != 0) S[back++] = w;
        }
        com.hset.insert(e);
        hu.push_back(endpoint{w, e});
        com.h[w].push_back(endpoint{u, e});
      }
    }
    if (front == marker && L != 0) {
      marker = back;
      --L;
    }
  }
}

}  // namespace tk
