#include "upkeep/community_truss.hpp"

#include <cstdint>

#include "query_world.hpp"

namespace tk::test {
namespace {

std::vector<int> sups(const QueryWorld& w, const Pairs& edges) {
  std::vector<int> out;
  for (auto [a, b] : edges) out.push_back(w.qs.sup[w.e(a, b)]);
  return out;
}

TEST(JustBFS, Cases) {
  struct Case {
    std::vector<int32_t> Q;
    bool want;
  } cases[] = {
      {{0}, true},       // one vertex: it has a community edge
      {{5}, false},      // its only edge has left the community
      {{0, 2}, true},
      {{2, 0, 1}, true},
      {{0, 3}, false},
      {{3, 5}, false},   // the stale edge is not crossed
      {{0, 0}, false},   // a repeated vertex is never found again
  };
  QueryWorld w(Pairs{{0, 1}, {1, 2}, {0, 2}, {3, 4}, {4, 5}});
  for (const Case& c : cases) {
    w.community({{0, 1}, {1, 2}, {0, 2}, {3, 4}, {4, 5}}, c.Q);
    w.qs.hset.erase(w.e(4, 5));
    EXPECT_EQ(just_BFS(w.qs, c.Q), c.want) << ::testing::PrintToString(c.Q);
  }
}

TEST(TriangleTruss, NoPeelingAtLevelTwoOrLess) {
  QueryWorld w(Pairs{{0, 1}, {1, 2}, {0, 2}, {2, 3}, {3, 4}});
  for (int32_t k0 : {2, 1}) {
    w.community({{0, 1}, {1, 2}, {0, 2}, {2, 3}}, {0}, {4});
    int32_t k = k0;
    Triangle_Truss(w.qs, {0}, k);
    EXPECT_EQ(k, k0);
    EXPECT_EQ(w.edges().size(), 4u);
    EXPECT_EQ(sups(w, {{0, 1}, {1, 2}, {0, 2}, {2, 3}}), (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(w.qs.tdeg[2], 3);
    EXPECT_EQ(w.qs.tdeg[3], 1);
    EXPECT_EQ(w.vertices(), (std::vector<int>{0, 1, 2, 3}));  // 4 had no edge
  }
}

// A 4-clique with a triangle hanging at 3, a separate triangle and a
// separate 4-clique.
const Pairs kLevels = join({clique({0, 1, 2, 3}), clique({3, 4, 5}), clique({6, 7, 8}), clique({9, 10, 11, 12})});

TEST(TriangleTruss, LevelThatCutsTheQueryGoesBack) {
  QueryWorld w(kLevels);
  w.community(kLevels, {0, 4});
  int32_t k = 5;
  Triangle_Truss(w.qs, {0, 4}, k);
  // Level 0 is empty and passes; level 1 takes 3-4-5, which cuts 4 off, and
  // goes back whole, the far triangle 6-7-8 included.
  EXPECT_EQ(k, 3);
  EXPECT_EQ(w.edges().size(), kLevels.size());
  EXPECT_EQ(sups(w, {{0, 1}, {0, 3}, {3, 4}, {6, 7}, {9, 10}}), (std::vector<int>{2, 2, 1, 1, 2}));
  EXPECT_EQ(w.qs.tdeg[3], 5);
  EXPECT_EQ(w.vertices().size(), 13u);

  // Seed community already disconnected: level 0 (no edges) is tested, fails, k = 2.
  w.community(kLevels, {0, 6});
  k = 4;
  Triangle_Truss(w.qs, {0, 6}, k);
  EXPECT_EQ(k, 2);
  EXPECT_EQ(w.edges().size(), kLevels.size());
  EXPECT_EQ(w.vertices().size(), 13u);
}

TEST(TriangleTruss, PeeledLevelsStayListedInH) {
  QueryWorld w(kLevels);
  for (std::vector<int32_t> Q : {std::vector<int32_t>{0, 1}, std::vector<int32_t>{0}}) {
    w.community(kLevels, Q);
    int32_t k = 4;
    Triangle_Truss(w.qs, Q, k);
    EXPECT_EQ(k, 4);
    // Both 4-cliques stay, the one without a query vertex too.
    EXPECT_EQ(w.edges(), join({clique({0, 1, 2, 3}), clique({9, 10, 11, 12})}));
    EXPECT_EQ(w.vertices(), (std::vector<int>{0, 1, 2, 3, 9, 10, 11, 12}));
    EXPECT_EQ(sups(w, {{0, 3}, {3, 4}, {7, 8}}), (std::vector<int>{2, -1, -1}));
    EXPECT_EQ(w.qs.tdeg[3], 3);
    EXPECT_EQ(w.qs.h.size_of(3), 5u);
  }
  // One query vertex: peeling stops when it loses its last community edge.
  w.community(kLevels, {4});
  int32_t k = 4;
  Triangle_Truss(w.qs, {4}, k);
  EXPECT_EQ(k, 3);
  EXPECT_EQ(w.edges().size(), kLevels.size());
}

// An index may claim any trussness: the peeling ends with the supports,
// so a claim of 2147483647 costs no more than one just past them, and gives
// the same community.
TEST(TriangleTruss, ClaimedTrussnessPastEverySupport) {
  QueryWorld w(kLevels);
  for (std::vector<int32_t> Q : {std::vector<int32_t>{0, 1}, std::vector<int32_t>{4}, std::vector<int32_t>{9}}) {
    w.community(kLevels, Q);
    int32_t sane = 6;
    Triangle_Truss(w.qs, Q, sane);
    const auto edges = w.edges();
    const auto vertices = w.vertices();
    w.community(kLevels, Q);
    int32_t huge = INT32_MAX;
    Triangle_Truss(w.qs, Q, huge);
    EXPECT_EQ(huge, sane);
    EXPECT_EQ(w.edges(), edges);
    EXPECT_EQ(w.vertices(), vertices);
  }
}

TEST(TriangleTruss, EdgeFallingToTheLevelIsPeeledInIt) {
  // 4-clique minus 2-3: 0-1 has support 2 and falls to 1 while level 1 is
  // peeled, so it goes in the same level.
  const Pairs kite = {{0, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}};
  const Pairs all = join({kite, clique({4, 5, 6, 7})});
  QueryWorld w(all);
  w.community(all, {4});
  int32_t k = 4;
  Triangle_Truss(w.qs, {4}, k);
  EXPECT_EQ(k, 4);
  EXPECT_EQ(w.edges(), clique({4, 5, 6, 7}));
  EXPECT_EQ(sups(w, kite), (std::vector<int>{-1, -1, -1, -1, -1}));
  EXPECT_EQ(w.vertices(), (std::vector<int>{4, 5, 6, 7}));
}

}  // namespace
}  // namespace tk::test
