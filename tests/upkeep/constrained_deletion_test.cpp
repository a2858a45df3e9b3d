#include "upkeep/constrained_deletion.hpp"

#include <cmath>

#include "upkeep/basic_start.hpp"
#include "query_world.hpp"

namespace tk::test {
namespace {

// A 4-clique, a chain of triangles 3-4-5 and 5-6-7 hanging at 3 (5 at two
// hops from 0, 6 and 7 at three), and the separate triangle 8-9-10.
// Keyword 7 on 0, 1, 4 and 9.
const Pairs kChain = join({clique({0, 1, 2, 3}), clique({3, 4, 5}), clique({5, 6, 7}), clique({8, 9, 10})});

struct ChainWorld : QueryWorld {
  ChainWorld() : QueryWorld(kChain) {
    keywords({{0, {7}}, {1, {7}}, {4, {7, 8}}, {9, {7}}});
    reset({0});
  }
  void reset(const std::vector<int>& Q) {
    community(kChain, Q);
    Triangle_Counting(qs);
    qs.community.kmax = 3;
    qs.community.MAXDIST = 3;
  }
};

TEST(MaintainDKtruss, DistancePassesAndBestMark) {
  ChainWorld w;
  double& score = w.qs.community.score;
  score = -7;
  // Empty list: the first pass deletes the part without a query vertex.
  EXPECT_TRUE(Maintain_DKtruss(w.qs, {0}, {}, {7}));
  EXPECT_EQ(w.vertices(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(w.qs.removal.rm_m, 3);
  EXPECT_DOUBLE_EQ(score, 9.0 / 8);
  EXPECT_DOUBLE_EQ(w.qs.removal.max_score, 9.0 / 8);
  EXPECT_EQ(w.qs.removal.rm_point, 3);

  // A tighter bound takes 6 and 7; the score rises and the mark follows.
  w.qs.community.MAXDIST = 2;
  EXPECT_TRUE(Maintain_DKtruss(w.qs, {0}, {}, {7}));
  EXPECT_EQ(w.vertices(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(w.logged().size(), 6u);
  EXPECT_DOUBLE_EQ(score, 1.5);
  EXPECT_EQ(w.qs.removal.rm_point, 6);

  // An equal score moves the mark too.
  w.qs.removal.rm_point = 0;
  EXPECT_TRUE(Maintain_DKtruss(w.qs, {0}, {}, {7}));
  EXPECT_EQ(w.qs.removal.rm_point, 6);

  // A lower score leaves the best alone: deleting 4 takes the triangle 3-4-5.
  EXPECT_TRUE(Maintain_DKtruss(w.qs, {0}, {4}, {7}));
  EXPECT_EQ(w.vertices(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_DOUBLE_EQ(score, 1.0);
  EXPECT_DOUBLE_EQ(w.qs.removal.max_score, 1.5);
  EXPECT_EQ(w.qs.removal.rm_point, 6);
  EXPECT_EQ(w.qs.removal.rm_m, 9);
}

TEST(MaintainDKtruss, FailuresAndScoresNotRecorded) {
  struct Case {
    const char* name;
    std::vector<int32_t> Q, list, W;
    int maxdist;
    bool ok;
    double score;  // expected score argument; -7 means untouched
    size_t left;   // community vertices afterwards
  } cases[] = {
      {"other part", {0, 8}, {}, {7}, 3, false, -7, 11},
      {"beyond bound", {0, 6}, {}, {7}, 2, false, -7, 11},
      {"query vertex listed", {0}, {0}, {7}, 3, false, -7, 11},
      {"keywords absent", {0}, {}, {99}, 3, true, 0, 8},
  };
  for (const Case& c : cases) {
    ChainWorld w;
    w.reset({c.Q.begin(), c.Q.end()});
    w.qs.community.MAXDIST = c.maxdist;
    w.qs.removal.max_score = 0;
    w.qs.removal.rm_point = 0;
    double& score = w.qs.community.score;
    score = -7;
    EXPECT_EQ(Maintain_DKtruss(w.qs, c.Q, c.list, c.W), c.ok) << c.name;
    EXPECT_EQ(score, c.score) << c.name;
    EXPECT_EQ(w.qs.removal.max_score, 0) << c.name;
    EXPECT_EQ(w.qs.removal.rm_point, 0) << c.name;
    EXPECT_EQ(w.vertices().size(), c.left) << c.name;
  }

  // An empty community scores 0/0, which never becomes the best.
  ChainWorld w;
  w.community({}, {});
  double& score = w.qs.community.score;
  score = -7;
  EXPECT_TRUE(Maintain_DKtruss(w.qs, {}, {}, {7}));
  EXPECT_TRUE(std::isnan(score));
  EXPECT_EQ(w.qs.removal.max_score, 0);
  EXPECT_EQ(w.qs.removal.rm_point, 0);
}

TEST(MaintainDKtruss, LevelTwoDeletesWithoutCascade) {
  QueryWorld w(Pairs{{0, 1}, {1, 2}, {0, 2}});
  w.keywords({{0, {5}}});
  for (int32_t k : {3, 2}) {
    w.community({{0, 1}, {1, 2}, {0, 2}}, {0});
    Triangle_Counting(w.qs);
    w.qs.community.kmax = k;
    w.qs.community.MAXDIST = 3;
    double& score = w.qs.community.score;
    score = -7;
    const bool ok = Maintain_DKtruss(w.qs, {0}, {1}, {5});
    if (k == 3) {
      // The triangle cascades and takes the query vertex with it.
      EXPECT_FALSE(ok);
      EXPECT_EQ(score, -7);
    } else {
      EXPECT_TRUE(ok);
      EXPECT_EQ(w.edges(), (Pairs{{0, 2}}));
      EXPECT_DOUBLE_EQ(score, 0.5);
    }
  }
}

}  // namespace
}  // namespace tk::test
