#include <gtest/gtest.h>

#include <climits>

#include "community/query_clock.hpp"
#include "query/basic_local_steps.hpp"
#include "query/refinement.hpp"
#include "query_world.hpp"

namespace tk {
namespace {

using test::clique;
using test::Ids;
using test::Pairs;
using test::QueryWorld;
using test::range;

TEST(BatchSize, BulkAndLocal) {
  const std::pair<size_t, int32_t> bulk[] = {{0, 1},    {1, 1},     {24, 1},    {25, 2},      {49, 2},
                                             {50, 3},   {100, 5},   {101, 11},  {110, 12},    {4989, 499},
                                             {4990, 500}, {5000, 500}, {123456, 500}, {1u << 31, 500}};
  for (auto [n, b] : bulk) EXPECT_EQ(bulk_batch_size(n), b) << n;
  // The double products agree with the integer forms over a long range.
  for (size_t n = 0; n <= 20000; ++n) {
    const size_t want = n <= 100 ? n / 25 + 1 : std::min<size_t>(n / 10 + 1, 500);
    ASSERT_EQ(static_cast<size_t>(bulk_batch_size(n)), want) << n;
    ASSERT_EQ(static_cast<size_t>(local_batch_size(n)), n * 15 / 100 + 2) << n;
  }
  EXPECT_EQ(local_batch_size(100), 17);
  EXPECT_EQ(local_batch_size(6), 2);
  EXPECT_EQ(local_batch_size(7), 3);
}

// 25 vertices all joined; with kmax 4 no truss degree equals kmax - 1, so a
// simulated loss is the vertex's own loss.
struct Clique25 {
  QueryWorld w;
  explicit Clique25(const std::map<int, Ids>& kws) : w(clique(range(0, 25)), kws) {
    w.community_at(clique(range(0, 25)), {0}, 4);
    for (int32_t v = 0; v <= 20; ++v) w.qs.community.stnode.insert(v);
    w.qs.community.MAXDIST = 5;
    w.qs.removal.max_score = 1.0;  // skips the opening distance check of a refinement
  }
};

TEST(BulkKTC, BatchTakesTheSmallestLossesSmallestIdsFirst) {
  Clique25 c({{23, {7, 8}}});
  Ids list;
  EXPECT_TRUE(bulk_KTC(c.w.qs, {0}, {7, 8}, list));
  // Candidates 21..24 lose 0, 0, 2, 0; the batch of 2 takes 21 and 22.
  const std::vector<int32_t>& simu = c.w.qs.work.simu_score;
  EXPECT_EQ((Ids{simu[21], simu[22], simu[23], simu[24]}), (Ids{0, 0, 2, 0}));
  EXPECT_EQ(list, (Ids{21, 22}));
  EXPECT_FALSE(c.w.qs.community.hvset.contains(21));
  EXPECT_FALSE(c.w.qs.community.hvset.contains(22));
  EXPECT_EQ(c.w.qs.community.hvset.size(), 23u);
}

TEST(BulkKTC, SmallerLossStartsTheBatchAgain) {
  Clique25 c({{21, {7, 8}}, {22, {9, 10}}});
  Ids list;
  EXPECT_TRUE(bulk_KTC(c.w.qs, {0}, {7, 8, 9, 10}, list));
  EXPECT_EQ(list, (Ids{23, 24}));
}

TEST(BulkKTC, WhichVerticesAreSpared) {
  struct Case {
    Ids Q, stnode, batch;
    bool result;
  } cases[] = {
      {{0}, {1, 2}, {3}, true},               // query and tree vertices spared
      {{5}, {}, {0}, true},
      {{0}, range(0, 6), {1}, true},          // no more vertices than the tree: tree vertices are candidates
      {range(0, 6), {}, {0}, false},          // no more vertices than the query: all are; the upkeep refuses
      {{0}, range(1, 6), {}, false},          // nobody left to choose
  };
  const QueryWorld world(clique(range(0, 6)), {{1, {7}}});
  for (const Case& c : cases) {
    QueryWorld w(world);
    w.community_at(clique(range(0, 6)), c.Q, 4);
    for (int32_t v : c.stnode) w.qs.community.stnode.insert(v);
    w.qs.community.MAXDIST = 3;
    w.qs.removal.max_score = 10.0;
    Ids list;
    EXPECT_EQ(bulk_KTC(w.qs, c.Q, {9}, list), c.result);
    EXPECT_EQ(list, c.batch);
    if (c.batch.empty()) {
      EXPECT_EQ(w.qs.community.hvset.size(), 6u);
    }
  }
}

TEST(BulkKTC, FirstStepScoresTheEnteringCommunity) {
  const QueryWorld world(clique(range(0, 6)), {{1, {7}}, {2, {7}}});
  for (bool spare_all : {false, true}) {
    QueryWorld w(world);
    w.community_at(clique(range(0, 6)), {0}, 4);
    if (spare_all)
      for (int32_t v = 1; v < 6; ++v) w.qs.community.stnode.insert(v);
    w.qs.community.MAXDIST = 3;
    w.qs.removal.max_score = 0;
    Ids list;
    double& score = w.qs.community.score;
    if (spare_all) {
      // No candidate: the entering community is still scored (4 / 6) and
      // marked, and the step ends the loop.
      EXPECT_FALSE(bulk_KTC(w.qs, {0}, {7}, list));
      EXPECT_DOUBLE_EQ(w.qs.removal.max_score, 4.0 / 6.0);
      EXPECT_EQ(w.qs.removal.rm_point, 0);
    } else {
      // Vertex 3 carries nothing and goes first: 4 / 5 beats 4 / 6 and
      // moves the mark past its five edges.
      EXPECT_TRUE(bulk_KTC(w.qs, {0}, {7}, list));
      EXPECT_EQ(list, (Ids{3}));
      EXPECT_DOUBLE_EQ(w.qs.removal.max_score, 4.0 / 5.0);
      EXPECT_DOUBLE_EQ(score, 4.0 / 5.0);
      EXPECT_EQ(w.qs.removal.rm_point, 5);
      EXPECT_EQ(w.qs.removal.rm_m, 5);
    }
  }
}

TEST(KWFramework, ResetsAndHonoursTheSharedTimeBudget) {
  const QueryWorld world(clique(range(0, 6)), {});
  for (Method m : {Method::kBulk, Method::kBasic, Method::kLocal}) {
    QueryWorld w(world);
    w.community_at(clique(range(0, 6)), {0}, 4);
    QueryState& qs = w.qs;
    qs.community.MAXDIST = 2;
    qs.removal.rm_m = 5;
    qs.removal.rm_point = 3;
    qs.stats.loop = 7;
    qs.stats.querydist = 0;
    qs.removal.max_score = 9;
    qs.stats.start_t = query_clock();
    qs.check_sum = 180000;  // an earlier query spent the budget
    double& score = qs.community.score;
    score = 4;
    KW_framework(qs, {0}, {9}, m);
    EXPECT_EQ(qs.stats.querydist, w.gs.n);
    EXPECT_EQ(qs.stats.loop, 0);
    EXPECT_EQ(qs.removal.rm_point, 0);
    EXPECT_EQ(qs.removal.max_score, 0);
    EXPECT_GE(qs.check_sum, 180000);
    if (m == Method::kLocal) {
      // No budget: two farthest vertices go, then the next pair breaks the truss.
      EXPECT_GT(qs.removal.rm_m, 0);
    } else {
      EXPECT_EQ(qs.removal.rm_m, 0);
      EXPECT_EQ(score, 0);
      EXPECT_EQ(qs.community.hvset.size(), 6u);
    }
  }
}

TEST(KWFramework, BasicStartLeftHalfWayIsNotRefined) {
  const QueryWorld world(clique(range(0, 6)), {{0, {7}}, {1, {7}}});
  for (bool refused : {false, true}) {
    QueryWorld w(world);
    w.community_at(clique(range(0, 6)), {0}, 4);
    QueryState& qs = w.qs;
    qs.community.MAXDIST = 2;
    qs.stats.start_t = query_clock();
    // The settling step of the start community refused when it reached
    // query vertex 0, whose truss degree it had brought to 0.
    if (refused) qs.community.tdeg[0] = 0;
    KW_framework(qs, {0}, {7}, Method::kBasic);
    if (refused) {
      EXPECT_EQ(qs.removal.rm_m, 0);
      EXPECT_EQ(qs.community.hvset.size(), 6u);
    } else {
      EXPECT_GT(qs.removal.rm_m, 0);
    }
  }
}

// 0..8 all joined: vertices 0..6 but 3 carry keyword 20 (loss 11 each),
// 3 alone carries 21 (loss 1), 7 and 8 carry nothing.
TEST(BasicKTC, FirstVertexWithoutQueryKeywordGoesAlone) {
  std::map<int, Ids> kws{{3, {21}}};
  for (int v : {0, 1, 2, 4, 5, 6}) kws[v] = {20};
  QueryWorld w(clique(range(0, 9)), kws);
  w.community_at(clique(range(0, 9)), {0}, 4);
  w.qs.community.MAXDIST = 3;
  Ids list;
  EXPECT_TRUE(basic_KTC(w.qs, {0}, {20, 21}, list));
  EXPECT_EQ(list, (Ids{7}));
  EXPECT_FALSE(w.qs.community.hvset.contains(7));
  EXPECT_TRUE(w.qs.community.hvset.contains(8));
}

TEST(BasicKTC, SmallestLossSmallestIdWhenEveryVertexCarriesOne) {
  std::map<int, Ids> kws{{4, {30}}, {9, {30}}};
  for (int v : {0, 1, 2, 3, 5, 6, 7, 8}) kws[v] = {31};
  QueryWorld w(clique(range(0, 10)), kws);
  w.community_at(clique(range(0, 10)), {0}, 4);
  w.qs.community.MAXDIST = 3;
  Ids list;
  EXPECT_TRUE(basic_KTC(w.qs, {0}, {30, 31}, list));
  EXPECT_EQ(list, (Ids{4}));

  // A query vertex is not spared: with every loss equal, vertex 0 is chosen
  // and the upkeep refuses.
  QueryWorld u(clique(range(0, 4)), {{0, {5}}, {1, {5}}, {2, {5}}, {3, {5}}});
  u.community_at(clique(range(0, 4)), {0}, 3);
  u.qs.community.MAXDIST = 3;
  EXPECT_FALSE(basic_KTC(u.qs, {0}, {5}, list));
  EXPECT_EQ(list, (Ids{0}));
}

TEST(BasicKTC, EmptyCommunityEndsWithoutDeleting) {
  QueryWorld w(clique(range(0, 4)), {});
  w.community_at({}, {0}, 3);
  Ids list;
  EXPECT_FALSE(basic_KTC(w.qs, {0}, {5}, list));
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(w.qs.removal.rm_m, 0);
}

// A strip of triangles 0..5 and a triangle 6, 7, 8 apart.
const Pairs kStrip5 = {{0, 1}, {0, 2}, {1, 2}, {1, 3}, {2, 3}, {2, 4}, {3, 4}};
Pairs strip6() {
  Pairs p = kStrip5;
  p.insert(p.end(), {{3, 5}, {4, 5}});
  return p;
}
Pairs graph() {
  Pairs p = strip6();
  p.insert(p.end(), {{6, 7}, {6, 8}, {7, 8}});
  return p;
}

TEST(BulkKTC, FailedOpeningCheckEndsTheRefinement) {
  // Query vertices 0 and 5 lie three hops apart, beyond the bound: the
  // opening check fails, and no batch is deleted after it (a failed check
  // may leave the community half-way through a truss cascade).
  QueryWorld w(graph(), {{1, {7}}});
  w.community_at(strip6(), {0, 5}, 3);
  w.qs.community.MAXDIST = 1;
  w.qs.removal.max_score = 0;
  Ids list = {4};
  EXPECT_FALSE(bulk_KTC(w.qs, {0, 5}, {7}, list));
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(w.qs.removal.rm_m, 0);
  EXPECT_EQ(w.vertices(), (Ids{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(w.qs.removal.max_score, 0);
}

TEST(MaxBFS, FoldsDistancesIntoMaxAndSum) {
  QueryWorld w(graph(), {});
  w.community_at(strip6(), {0}, 3);
  QueryState& qs = w.qs;
  for (int32_t v : w.vertices()) qs.work.maxdist[v] = qs.work.sumdist[v] = 0;
  EXPECT_EQ(maxBFS(qs, 0), 1);
  EXPECT_EQ(maxBFS(qs, 5), 2);  // reaches query vertex 0
  Ids maxd, sum;
  for (int32_t v : w.vertices()) {
    maxd.push_back(qs.work.maxdist[v]);
    sum.push_back(qs.work.sumdist[v]);
  }
  EXPECT_EQ(maxd, (Ids{3, 2, 2, 2, 2, 3}));
  EXPECT_EQ(sum, (Ids{3, 3, 3, 3, 3, 3}));

  // A vertex that the source does not reach is unreached in both tables.
  w.community_at(graph(), {0}, 3);
  for (int32_t v : w.vertices()) qs.work.maxdist[v] = qs.work.sumdist[v] = 0;
  maxBFS(qs, 0);
  EXPECT_EQ(qs.work.maxdist[7], INT_MAX);
  EXPECT_EQ(qs.work.sumdist[7], INT_MAX);
  EXPECT_EQ(qs.work.maxdist[5], 3);
}

TEST(LocalMaxQ, ChoosesTheFarthestVertices) {
  Pairs strip_and_triangle = kStrip5;
  strip_and_triangle.insert(strip_and_triangle.end(), {{6, 7}, {6, 8}, {7, 8}});
  struct Case {
    Pairs community;
    Ids Q;
    bool result;
    Ids list;
  } cases[] = {
      {strip6(), {0}, true, {5}},
      {kStrip5, {0, 1}, true, {4}},             // 3 and 4 both 2 hops away; 4 is farther in sum
      {strip6(), {0, 5}, true, {0, 5}},         // only query vertices are farthest
      {strip_and_triangle, {0}, true, {6, 7, 8}},  // unreached vertices first; 8 vertices give a batch of 3
      {graph(), {0, 6}, false, {}},             // the query vertices do not reach each other
      {strip6(), {0, 0}, false, {}},            // a repeated entry is never counted twice
  };
  const QueryWorld world(graph(), {});
  for (const Case& c : cases) {
    QueryWorld w(world);
    w.community_at(c.community, c.Q, 3);
    Ids list = {99};
    EXPECT_EQ(local_maxQ(w.qs, c.Q, list), c.result);
    EXPECT_EQ(list, c.list);
  }
}

TEST(LocalKTC, DeletesTheChoiceAndEndsWhenNothingIsChosen) {
  QueryWorld w(graph(), {});
  w.community_at(strip6(), {0}, 3);
  w.qs.community.MAXDIST = 3;
  Ids list;
  EXPECT_TRUE(local_KTC(w.qs, {0}, {1}, list));
  EXPECT_EQ(list, (Ids{5}));
  EXPECT_EQ(w.vertices(), (Ids{0, 1, 2, 3, 4}));

  // Only query vertices farthest: chosen, refused by the upkeep.
  w.community_at(strip6(), {0, 5}, 3);
  EXPECT_FALSE(local_KTC(w.qs, {0, 5}, {1}, list));

  // An empty community: nothing to choose, so the loop must end.
  w.community_at({}, {0}, 3);
  EXPECT_FALSE(local_KTC(w.qs, {0}, {1}, list));
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace tk

namespace tk {
namespace {

// maxBFS over the community's rows of bits against its walk of the lists:
// the same count, hops, farthest hops and sums of hops, from every source,
// after some edges left (dropped from hset and rows alike), with a member
// that has no edge left, a source outside the rows and one outside the graph.
TEST(MaxBFS, OverTheRowsAsOverTheLists) {
  const Pairs edges = test::join({clique(range(0, 7)), clique(range(6, 12)), {{11, 12}, {12, 13}, {13, 14}},
                                  clique({14, 15, 16}), {{3, 17}, {17, 18}}});
  QueryWorld w(edges, {});
  const Ids Q = {0, 9, 13, 16};
  const Pairs gone[] = {{}, {{6, 7}, {12, 13}}, {{17, 18}, {0, 1}, {6, 8}, {6, 9}, {6, 10}, {6, 11}, {6, 7}}};
  for (const Pairs& drop : gone) {
    auto lay_out = [&](bool rows) {
      w.community(edges, Q, {19});
      Community& com = w.qs.community;
      if (rows) com.rows.build(w.gs, com.hvset.ascending(), com.hset.ascending());
      for (auto [a, b] : drop) {
        com.hset.erase(w.e(a, b));
        if (rows) com.rows.drop(com.rows.local(a), com.rows.local(b));
      }
    };
    for (int32_t s : {0, 9, 13, 18, 19, 20, -1}) {
      SCOPED_TRACE(testing::Message() << drop.size() << " " << s);
      struct Seen {
        int32_t count;
        std::vector<int32_t> d, maxdist, sumdist;
      } seen[2];
      for (int rows = 0; rows < 2; ++rows) {
        lay_out(rows == 1);
        ASSERT_EQ(w.qs.community.rows.empty(), rows == 0);
        for (int32_t v : w.vertices()) {
          w.qs.work.maxdist[v] = 1;
          w.qs.work.sumdist[v] = v;
        }
        seen[rows].count = maxBFS(w.qs, s);
        for (int32_t v : w.vertices()) {
          seen[rows].d.push_back(w.qs.work.d[v]);
          seen[rows].maxdist.push_back(w.qs.work.maxdist[v]);
          seen[rows].sumdist.push_back(w.qs.work.sumdist[v]);
        }
        if (s >= 0 && s < w.gs.n) seen[rows].d.push_back(w.qs.work.d[s]);
        w.qs.community.rows.clear();
      }
      EXPECT_EQ(seen[1].count, seen[0].count);
      EXPECT_EQ(seen[1].d, seen[0].d);
      EXPECT_EQ(seen[1].maxdist, seen[0].maxdist);
      EXPECT_EQ(seen[1].sumdist, seen[0].sumdist);
    }
  }
}

}  // namespace
}  // namespace tk
