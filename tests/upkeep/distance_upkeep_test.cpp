// The kept distance table against the plain bounded search from each query
// vertex, edge removal by edge removal, on random communities, and its edge
// cases on small fixtures.
#include "upkeep/distance_upkeep.hpp"

#include <random>
#include <set>

#include "query_world.hpp"
#include "upkeep/query_distance.hpp"

namespace tk::test {
namespace {

// What the plain passes give: false when a query vertex misses another
// within the bound, else the far community vertices, ascending.
bool plain_far(QueryState& qs, const Ids& Q, int32_t bound, Ids& far) {
  far.clear();
  qs.work.far.clear();
  for (int32_t q : Q)
    if (static_cast<size_t>(D_maxBFS(qs, q, qs.work.far, bound)) != Q.size()) return false;
  for (int32_t v : qs.community.hvset.ascending())
    if (qs.work.far.contains(v)) far.push_back(v);
  return true;
}

void remove_edge(QueryState& qs, int32_t e) {
  if (qs.community.hset.erase(e)) qs.removal.rm[qs.removal.rm_m++] = e;
}

TEST(DistanceUpkeep, FollowsThePlainSearchesUnderRemovals) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int n = pick(8, 40);
    std::set<std::pair<int, int>> seen;
    Pairs edges;
    const int m = pick(n, 4 * n);
    for (int i = 0; i < m; ++i) {
      int a = pick(0, n - 1), b = pick(0, n - 1);
      if (a == b) continue;
      if (a > b) std::swap(a, b);
      if (seen.insert({a, b}).second) edges.emplace_back(a, b);
    }
    if (edges.empty()) continue;
    QueryWorld w(edges);
    Ids Q;
    for (int i = pick(1, 6); i > 0; --i) {
      const int q = edges[pick(0, static_cast<int>(edges.size()) - 1)].first;
      if (std::find(Q.begin(), Q.end(), q) == Q.end()) Q.push_back(q);
    }
    const int32_t bound = pick(0, 4);
    w.community(edges, Q, {n - 1});
    SCOPED_TRACE(testing::Message() << "seed " << seed << " bound " << bound);
    ASSERT_TRUE(ready_distances(w.qs, Q, bound));
    Ids fast, plain;
    // The table's first take is every far vertex; later takes only those
    // that became far since, so the plain far set is compared as a union.
    std::set<int32_t> taken;
    bool fast_ok = take_far_vertices(w.qs, fast);
    bool plain_ok = plain_far(w.qs, Q, bound, plain);
    ASSERT_EQ(fast_ok, plain_ok);
    if (fast_ok) {
      ASSERT_EQ(fast, plain);
    }
    taken.insert(fast.begin(), fast.end());
    std::vector<int32_t> order = w.qs.community.hset.ascending();
    std::shuffle(order.begin(), order.end(), rng);
    size_t at = 0;
    while (at < order.size() && fast_ok) {
      const int64_t from = w.qs.removal.rm_m;
      for (int k = pick(1, 3); k > 0 && at < order.size(); --k) remove_edge(w.qs, order[at++]);
      distances_after_removal(w.qs, from);
      fast_ok = take_far_vertices(w.qs, fast);
      plain_ok = plain_far(w.qs, Q, bound, plain);
      ASSERT_EQ(fast_ok, plain_ok);
      if (!fast_ok) break;
      taken.insert(fast.begin(), fast.end());
      EXPECT_EQ(Ids(taken.begin(), taken.end()), plain);
      // The table holds the capped distances themselves.
      for (size_t i = 0; i < Q.size(); ++i) {
        D_maxBFS(w.qs, Q[i], w.qs.work.far, bound);
        for (int32_t v : w.qs.community.hvset.ascending()) {
          const int32_t want = w.qs.work.d[v] > bound ? bound + 1 : w.qs.work.d[v];
          ASSERT_EQ(w.qs.distances.dist[i][v], want) << "source " << Q[i] << " vertex " << v;
        }
      }
    }
  }
}

// The path 0-1-2-3-4 and the triangle 5-6-7 apart.
const Pairs kPath = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {5, 6}, {6, 7}, {5, 7}};

TEST(DistanceUpkeep, BoundEdges) {
  struct Case {
    Ids Q;
    int32_t bound;
    bool ok;
    Ids far;
  } cases[] = {
      {{0}, 0, true, {1, 2, 3, 4, 5, 6, 7}},  // bound 0: everyone but the source is far
      {{0}, 4, true, {5, 6, 7}},              // exactly at the bound is not far
      {{0}, 3, true, {4, 5, 6, 7}},
      {{0, 4}, 3, false, {}},                 // the query vertices are 4 apart
      {{0, 4}, 4, true, {5, 6, 7}},
      {{0, 5}, 9, false, {}},                 // different parts
      {{2}, 2, true, {5, 6, 7}},
  };
  for (const Case& c : cases) {
    QueryWorld w(kPath);
    w.community(kPath, c.Q);
    SCOPED_TRACE(testing::Message() << "bound " << c.bound << " first " << c.Q[0]);
    ASSERT_TRUE(ready_distances(w.qs, c.Q, c.bound));
    Ids far;
    EXPECT_EQ(take_far_vertices(w.qs, far), c.ok);
    if (c.ok) {
      EXPECT_EQ(far, c.far);
    }
  }
}

TEST(DistanceUpkeep, RemovalsAndWhatTheTableCannotServe) {
  QueryWorld w(kPath);
  w.community(kPath, {0});
  ASSERT_TRUE(ready_distances(w.qs, {0}, 3));
  Ids far;
  ASSERT_TRUE(take_far_vertices(w.qs, far));
  EXPECT_EQ(far, (Ids{4, 5, 6, 7}));
  // Taken once: nothing new is far.
  ASSERT_TRUE(take_far_vertices(w.qs, far));
  EXPECT_EQ(far, Ids{});
  // Cutting 1-2 makes 2 and 3 far (4 already was, and was taken).
  const int64_t from = w.qs.removal.rm_m;
  remove_edge(w.qs, w.e(1, 2));
  distances_after_removal(w.qs, from);
  ASSERT_TRUE(take_far_vertices(w.qs, far));
  EXPECT_EQ(far, (Ids{2, 3}));
  // A table no longer describing the community is built again.
  w.qs.community.hset.erase(w.e(0, 1));
  ASSERT_TRUE(ready_distances(w.qs, {0}, 3));
  ASSERT_TRUE(take_far_vertices(w.qs, far));
  EXPECT_EQ(far, (Ids{1, 2, 3, 4, 5, 6, 7}));
  // Too large a bound for a byte, or a query vertex outside qset: the
  // caller searches plainly.
  EXPECT_FALSE(ready_distances(w.qs, {0}, 255));
  EXPECT_FALSE(ready_distances(w.qs, {0, 1}, 3));
}

}  // namespace
}  // namespace tk::test
