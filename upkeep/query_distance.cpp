#include "upkeep/query_distance.hpp"

namespace tk {

namespace {

bool in_graph(const QueryState& qs, int32_t v) { return v >= 0 && v < qs.gs.n; }

// Only the community's own entries are reset: a search never reaches a
// vertex outside the community, so the rest of `d` may keep anything.
void reset_distances(QueryState& qs) {
  for (int32_t v : qs.hvset.ascending()) qs.d[v] = kUnreached;
}

}  // namespace

int32_t Shortest_Query(QueryState& qs, const std::vector<int32_t>& Q) {
  if (Q.size() == 1) return 0;
  const size_t want = Q.size();
  int32_t best = 0;
  for (int32_t src : Q) {
    // An id outside the graph reaches nobody, like a vertex outside the
    // community; it only keeps the found count from reaching the query size.
    if (!in_graph(qs, src)) continue;
    reset_distances(qs);
    size_t head = 0, tail = 0;
    qs.d[src] = 0;
    qs.S[tail++] = src;
    size_t found = 1;
    bool done = found == want;
    while (!done && head < tail) {
      const int32_t v = qs.S[head++];
      for (const endpoint& x : qs.h.at(v)) {
        if (!qs.hset.contains(x.eid) || qs.d[x.u] != kUnreached) continue;
        qs.d[x.u] = qs.d[v] + 1;
        qs.S[tail++] = x.u;
        if (qs.qset.contains(x.u)) {
          ++found;
          if (qs.d[x.u] > best) best = qs.d[x.u];
          if (found == want) {
            done = true;
            break;
          }
        }
      }
    }
  }
  return best == 0 ? 1 : best;
}

int32_t D_maxBFS(QueryState& qs, int32_t u, IdSet& far, int32_t bound) {
  reset_distances(qs);
  int32_t count = 1;
  if (in_graph(qs, u)) {
    size_t head = 0, tail = 0;
    qs.d[u] = 0;
    qs.S[tail++] = u;
    while (head < tail) {
      const int32_t v = qs.S[head++];
      // Vertices at the bound are reached but not expanded.
      if (qs.d[v] == bound) break;
      for (const endpoint& x : qs.h.at(v)) {
        if (!qs.hset.contains(x.eid) || qs.d[x.u] != kUnreached) continue;
        qs.S[tail++] = x.u;
        qs.d[x.u] = qs.d[v] + 1;
        if (qs.qset.contains(x.u)) ++count;
      }
    }
  }
  for (int32_t v : qs.hvset.ascending())
    if (qs.d[v] > bound) far.insert(v);
  return count;
}

}  // namespace tk
