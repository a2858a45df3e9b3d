#include "upkeep/query_distance.hpp"

#include "query_world.hpp"

namespace tk::test {
namespace {

// Community: path 0-1-2-3 and the separate edge 4-5; the graph also has the
// edge 1-3, which is not in the community.
struct DistanceWorld : QueryWorld {
  DistanceWorld() : QueryWorld(Pairs{{0, 1}, {1, 2}, {2, 3}, {4, 5}, {1, 3}}) {
    community({{0, 1}, {1, 2}, {2, 3}, {4, 5}}, {});
  }
  void query(const std::vector<int>& Q) {
    qs.community.qset.clear();
    for (int q : Q)
      if (q >= 0 && q < gs.n) qs.community.qset.insert(q);
  }
};

TEST(ShortestQuery, Cases) {
  struct Case {
    std::vector<int> Q;
    int want;
  } cases[] = {
      {{0}, 0},          // one vertex: no search
      {{}, 1},           // empty query
      {{0, 4}, 1},       // different parts of the community
      {{0, 3, 4}, 3},    // the unreachable one is ignored
      {{4, 0, 2}, 2},
      {{2, 2}, 1},       // the same vertex twice reaches nobody else
      {{0, 0, 3}, 3},    // found never reaches the list size
      {{0, 1}, 1},
      {{0, 99}, 1},      // ids outside the graph reach nobody
      {{-5, 0, 3}, 3},
  };
  DistanceWorld w;
  for (const Case& c : cases) {
    w.query(c.Q);
    EXPECT_EQ(Shortest_Query(w.qs, c.Q), c.want) << ::testing::PrintToString(c.Q);
  }
  // An edge still listed in h but gone from hset is never crossed.
  w.query({1, 3});
  EXPECT_EQ(Shortest_Query(w.qs, {1, 3}), 2);
  w.qs.community.hset.erase(w.e(1, 2));
  w.query({0, 3});
  EXPECT_EQ(Shortest_Query(w.qs, {0, 3}), 1);
  w.query({1, 3});
  EXPECT_EQ(Shortest_Query(w.qs, {1, 3}), 1);
}

TEST(DmaxBFS, BoundsAndFarSet) {
  struct Case {
    int u, bound, count;
    std::vector<int> far;
  } cases[] = {
      {0, 0, 1, {1, 2, 3, 4, 5}},     // bound 0: everyone but the source is far
      {0, -1, 2, {0, 1, 2, 3, 4, 5}}, // negative: the whole part is searched, all are far
      {0, 1, 1, {2, 3, 4, 5}},
      {0, 2, 2, {3, 4, 5}},           // 2 is reached at the bound
      {0, 3, 2, {4, 5}},
      {1, 1, 3, {3, 4, 5}},           // the source counts whether or not it is a query vertex
      {4, 5, 1, {0, 1, 2, 3}},
      {99, 2, 1, {0, 1, 2, 3, 4, 5}}, // an id outside the graph reaches nobody
  };
  DistanceWorld w;
  w.query({0, 2, 4});
  IdSet far;  // the caller's set: the search only adds to it
  far.resize_universe(static_cast<size_t>(w.gs.n) + 1);
  for (const Case& c : cases) {
    far.clear();
    EXPECT_EQ(D_maxBFS(w.qs, c.u, far, c.bound), c.count) << c.u << " " << c.bound;
    EXPECT_EQ(members(far), c.far) << c.u << " " << c.bound;
  }

  // The far set is only added to: several sources give the union.
  far.clear();
  D_maxBFS(w.qs, 0, far, 2);
  D_maxBFS(w.qs, 3, far, 1);
  EXPECT_EQ(members(far), (std::vector<int>{0, 1, 3, 4, 5}));

  // A stale h entry is not crossed.
  w.qs.community.hset.erase(w.e(1, 2));
  far.clear();
  EXPECT_EQ(D_maxBFS(w.qs, 0, far, 5), 1);
  EXPECT_EQ(members(far), (std::vector<int>{2, 3, 4, 5}));
}

}  // namespace
}  // namespace tk::test
