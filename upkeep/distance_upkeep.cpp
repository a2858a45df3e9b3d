#include "upkeep/distance_upkeep.hpp"

#include <algorithm>

namespace tk {

namespace {

// The table's bytes: one per vertex and query vertex, for at most this many
// query vertices; distances up to 254 fit a byte with "far" above them.
constexpr size_t kMostSources = 16;
constexpr int32_t kLargestBound = 254;

void mark_far(BoundedDistances& t, int32_t v) {
  if (t.pending_flag[v]) return;
  t.pending_flag[v] = 1;
  t.pending.push_back(v);
}

// One bounded search from the source of table i over the current community.
void search_from(QueryState& qs, size_t i) {
  Community& com = qs.community;
  BoundedDistances& t = qs.distances;
  std::vector<uint8_t>& dist = t.dist[i];
  const uint8_t far = static_cast<uint8_t>(t.bound + 1);
  for (int32_t v : com.hvset.ascending()) dist[v] = far;
  for (int32_t s : t.sources) dist[s] = far;
  const int32_t src = t.sources[i];
  size_t head = 0, tail = 0;
  dist[src] = 0;
  qs.work.S[tail++] = src;
  while (head < tail) {
    const int32_t v = qs.work.S[head++];
    const uint8_t next = static_cast<uint8_t>(dist[v] + 1);
    if (next == far) continue;
    for (const endpoint& x : com.h.walk(v)) {
      if (dist[x.u] != far || x.u == src || !com.hset.contains(x.eid)) continue;
      dist[x.u] = next;
      qs.work.S[tail++] = x.u;
    }
  }
}

void build(QueryState& qs, const std::vector<int32_t>& Q, int32_t bound) {
  BoundedDistances& t = qs.distances;
  const size_t n1 = static_cast<size_t>(qs.gs.n) + 1;
  t.bound = bound;
  t.sources = Q;
  if (t.dist.size() < Q.size()) t.dist.resize(Q.size());
  for (size_t i = 0; i < Q.size(); ++i)
    if (t.dist[i].size() != n1) t.dist[i].assign(n1, 0);
  if (t.pending_flag.size() != n1) t.pending_flag.assign(n1, 0);
  for (int32_t v : t.pending) t.pending_flag[v] = 0;
  t.pending.clear();
  t.level.resize(static_cast<size_t>(bound) + 2);
  for (size_t i = 0; i < Q.size(); ++i) search_from(qs, i);
  const uint8_t far = static_cast<uint8_t>(bound + 1);
  for (int32_t v : qs.community.hvset.ascending())
    for (size_t i = 0; i < Q.size(); ++i)
      if (t.dist[i][v] == far) {
        mark_far(t, v);
        break;
      }
  t.edges = qs.community.hset.size();
  t.logged = qs.removal.rm_m;
  t.valid = true;
}

// Whether v still has a community neighbour one level closer to the source.
bool supported(const QueryState& qs, const std::vector<uint8_t>& dist, int32_t v) {
  const uint8_t want = static_cast<uint8_t>(dist[v] - 1);
  for (const endpoint& x : qs.community.h.walk(v))
    if (dist[x.u] == want && qs.community.hset.contains(x.eid)) return true;
  return false;
}

// The removed edges as they affect table i: level by level, a vertex that
// lost every neighbour one level closer moves one level out, and its
// neighbours that relied on it are checked in turn. Levels below the one
// being checked are final, since a vertex only ever moves outward.
void update(QueryState& qs, size_t i, int64_t from) {
  BoundedDistances& t = qs.distances;
  std::vector<uint8_t>& dist = t.dist[i];
  const int32_t B = t.bound;
  const int32_t src = t.sources[i];
  for (int64_t j = from; j < qs.removal.rm_m; ++j) {
    const edge_pair p = qs.gs.eg[qs.removal.rm[j]];
    const int32_t da = dist[p.first], db = dist[p.second];
    if (da + 1 == db && db <= B) t.level[db].push_back(p.second);
    else if (db + 1 == da && da <= B) t.level[da].push_back(p.first);
  }
  for (int32_t l = 1; l <= B; ++l) {
    std::vector<int32_t>& here = t.level[l];
    for (size_t k = 0; k < here.size(); ++k) {
      const int32_t v = here[k];
      if (dist[v] != l || v == src || supported(qs, dist, v)) continue;
      dist[v] = static_cast<uint8_t>(l + 1);
      if (l + 1 > B) {
        mark_far(t, v);
        continue;
      }
      t.level[l + 1].push_back(v);
      for (const endpoint& x : qs.community.h.walk(v))
        if (dist[x.u] == l + 1 && qs.community.hset.contains(x.eid)) t.level[l + 1].push_back(x.u);
    }
    here.clear();
  }
}

}  // namespace

bool ready_distances(QueryState& qs, const std::vector<int32_t>& Q, int32_t bound) {
  Community& com = qs.community;
  BoundedDistances& t = qs.distances;
  if (Q.empty() || Q.size() > kMostSources || bound < 0 || bound > kLargestBound || com.qset.size() != Q.size())
    return false;
  for (int32_t q : Q)
    if (q < 0 || q >= qs.gs.n || !com.qset.contains(q)) return false;
  if (t.valid && t.bound == bound && t.sources == Q && t.edges == com.hset.size() && t.logged == qs.removal.rm_m) return true;
  build(qs, Q, bound);
  return true;
}

void distances_after_removal(QueryState& qs, int64_t from) {
  BoundedDistances& t = qs.distances;
  // A log that does not account for every edge gone (it is full) cannot
  // drive the update: the table is built again. So it is when more edges
  // left than are left, as a start community losing its far part does: the
  // searches then cost less than the update.
  const int64_t gone = qs.removal.rm_m - from;
  if (static_cast<int64_t>(t.edges - qs.community.hset.size()) != gone ||
      gone > static_cast<int64_t>(qs.community.hset.size())) {
    const std::vector<int32_t> Q = t.sources;
    build(qs, Q, t.bound);
    return;
  }
  for (size_t i = 0; i < t.sources.size(); ++i) update(qs, i, from);
  t.edges = qs.community.hset.size();
  t.logged = qs.removal.rm_m;
}

bool take_far_vertices(QueryState& qs, std::vector<int32_t>& far) {
  BoundedDistances& t = qs.distances;
  far.clear();
  for (size_t i = 0; i < t.sources.size(); ++i)
    for (int32_t q : t.sources)
      if (t.dist[i][q] > t.bound) return false;
  for (int32_t v : t.pending) {
    t.pending_flag[v] = 0;
    if (qs.community.hvset.contains(v)) far.push_back(v);
  }
  t.pending.clear();
  std::sort(far.begin(), far.end());
  return true;
}

}  // namespace tk
