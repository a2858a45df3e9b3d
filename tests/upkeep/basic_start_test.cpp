#include "upkeep/basic_start.hpp"

#include "query_world.hpp"

namespace tk::test {
namespace {

// Two 4-cliques joined by the bridge 3-4, a tail 7-9-10, a separate triangle
// 11-12-13, the edge 15-16, and 14 without any edge. Keyword 1 on 5.
const Pairs kBasic = join({clique({0, 1, 2, 3}), clique({4, 5, 6, 7}), {{3, 4}, {7, 9}, {9, 10}},
                           clique({11, 12, 13}), {{15, 16}}});

// a..b, then `more`.
std::vector<int> through(int a, int b, std::vector<int> more = {}) {
  std::vector<int> out;
  for (int v = a; v <= b; ++v) out.push_back(v);
  out.insert(out.end(), more.begin(), more.end());
  return out;
}

TEST(GetDKTruss, LevelsAndDistancePass) {
  struct Case {
    const char* name;
    std::vector<int32_t> Q;
    int32_t K;
    int32_t kmax, hn, hm;
    std::vector<int> left;  // community after the distance pass
    int64_t logged;
    double score, max_score;  // score -7: not written
  } cases[] = {
      // One query vertex: its component at min(maxtruss, its top level, K).
      {"single", {5}, 3, 3, 4, 6, through(4, 7), 0, 0.25, 0.25},
      // The query meets only through the bridge: level 4, the empty level 3,
      // then 2, where the scans resume at the bridge and the tail; the tail
      // lies beyond MAXDIST = 3 of 0 and goes.
      {"drop to 2", {0, 5}, 4, 2, 10, 15, through(0, 7), 2, 0.125, 0.125},
      {"drop to 2 capped", {0, 5}, 3, 2, 10, 15, through(0, 7), 2, 0.125, 0.125},
      // Different components: collection stops at level 2 and the distance
      // pass fails, leaving the community as collected.
      {"apart", {0, 11}, 3, 2, 13, 18, through(0, 7, {9, 10, 11, 12, 13}), 0, -7, 0},
      // A query vertex without edges sets no level and reaches nobody.
      {"no edge alone", {14}, 3, 3, 1, 0, {14}, 0, 0, 0},
      {"no edge with another", {0, 14}, 3, 2, 11, 15, through(0, 7, {9, 10, 14}), 0, -7, 0},
  };
  QueryWorld w(kBasic);
  w.keywords({{5, {1}}});
  for (const Case& c : cases) {
    w.qs.K = c.K;
    w.qs.removal.max_score = 100;
    w.qs.removal.rm_m = 0;
    double& score = w.qs.community.score;
    score = -7;
    Get_D_KTruss(w.qs, c.Q, {1});
    EXPECT_EQ(w.qs.community.kmax, c.kmax) << c.name;
    EXPECT_EQ(w.qs.stats.hn, c.hn) << c.name;
    EXPECT_EQ(w.qs.stats.hm, c.hm) << c.name;
    EXPECT_EQ(w.qs.community.MAXDIST, 3) << c.name;
    EXPECT_EQ(w.vertices(), c.left) << c.name;
    EXPECT_EQ(w.qs.removal.rm_m, c.logged) << c.name;
    EXPECT_DOUBLE_EQ(score, c.score) << c.name;
    EXPECT_DOUBLE_EQ(w.qs.removal.max_score, c.max_score) << c.name;
  }
}

TEST(GetDKTruss, CommunityListedBothWays) {
  QueryWorld w(kBasic);
  w.qs.K = 4;
  Get_D_KTruss(w.qs, {0, 5}, {});
  // The bridge was met at level 2, after 3's clique edges.
  const auto& h3 = w.qs.community.h.at(3);
  ASSERT_EQ(h3.size(), 4u);
  EXPECT_EQ(h3.back().u, 4);
  EXPECT_EQ(w.qs.community.h.at(4).back().u, 3);
  EXPECT_EQ(w.qs.community.tdeg[3], 4);
  EXPECT_EQ(w.qs.community.sup[w.e(0, 3)], 2);
  EXPECT_EQ(w.qs.community.sup[w.e(3, 4)], 0);
}

TEST(TriangleCounting, SupportsAndDegrees) {
  QueryWorld w(join({clique({0, 1, 2, 3}), {{3, 4}}}));
  // 1-2 is an edge of the graph but not of the community: lookups must not count it.
  w.community({{3, 4}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3}}, {0});
  Triangle_Counting(w.qs);
  EXPECT_EQ(w.qs.community.sup[w.e(0, 3)], 2);
  EXPECT_EQ(w.qs.community.sup[w.e(0, 1)], 1);
  EXPECT_EQ(w.qs.community.sup[w.e(3, 4)], 0);
  EXPECT_EQ(w.qs.community.tdeg[3], 4);
  EXPECT_EQ(w.qs.community.tdeg[1], 2);
}

}  // namespace
}  // namespace tk::test
