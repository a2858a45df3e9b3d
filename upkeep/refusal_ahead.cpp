#include "upkeep/refusal_ahead.hpp"

#include <algorithm>

#include "community/community_walk.hpp"

namespace tk {

bool refusal_ahead(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& list) {
  const Community& com = qs.community;
  if (com.kmax < 3 || com.MAXDIST > 1 || Q.empty() || list.empty()) return false;
  for (int32_t q : Q)
    if (q < 0 || q >= qs.gs.n || !com.hvset.contains(q)) return false;
  for (int32_t v : list)
    if (com.qset.contains(v)) return true;  // the upkeep refuses a listed query vertex at once
  std::vector<int32_t> distinct(Q);
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  // A kept step has each query vertex reach another over an edge; a lone
  // one may keep none, as its truss degree can lag behind its edges.
  if (distinct.size() < 2) return false;
  const int32_t want = static_cast<int32_t>(distinct.size());

  // near[v]: first how many query vertices v is next to (deleted vertices
  // never count), then its place in the neighbourhood plus 1, 0 outside.
  // It is 0 everywhere between calls.
  std::vector<int32_t>& near = qs.work.near_count;
  std::vector<int32_t> touched;
  const auto meet = [&](int32_t v) {
    if (near[v] < 0) return;
    if (near[v]++ == 0) touched.push_back(v);
  };
  for (int32_t v : list) {
    if (near[v] == 0) touched.push_back(v);
    near[v] = -1;
  }
  for (int32_t q : distinct) {
    meet(q);
    for (const endpoint& x : community_edges(qs, q)) meet(x.u);
  }
  std::vector<int32_t> ball;
  for (int32_t v : touched) {
    if (near[v] == want) {
      ball.push_back(v);
      near[v] = static_cast<int32_t>(ball.size());
    } else {
      near[v] = 0;
    }
  }

  // The (kmax - 1)-core of the neighbourhood: a vertex with fewer
  // neighbours in it leaves, and takes one from each of its neighbours.
  const int32_t least = com.kmax - 1;
  std::vector<int32_t> degree(ball.size(), 0), leaving;
  for (size_t p = 0; p < ball.size(); ++p)
    for (const endpoint& x : community_edges(qs, ball[p]))
      if (near[x.u] > 0) ++degree[p];
  for (size_t p = 0; p < ball.size(); ++p)
    if (degree[p] < least) {
      near[ball[p]] = 0;
      leaving.push_back(ball[p]);
    }
  while (!leaving.empty()) {
    const int32_t v = leaving.back();
    leaving.pop_back();
    for (const endpoint& x : community_edges(qs, v)) {
      const int32_t p = near[x.u];
      if (p > 0 && --degree[static_cast<size_t>(p - 1)] < least) {
        near[x.u] = 0;
        leaving.push_back(x.u);
      }
    }
  }
  bool refused = false;
  for (int32_t q : distinct)
    if (near[q] == 0) refused = true;
  for (int32_t v : ball) near[v] = 0;
  return refused;
}

}  // namespace tk
