/*
 * Checks the keyword scoring and vertex loss functions on a graph small enough to work out by
 * hand. ScoringWorld loads the graph, lays out the keyword tables and then allocates the query
 * state. Tests put vertices, edges or degrees straight into that state, call one function and
 * compare its return value or the fields it wrote.
 */
#include "community/keyword_scoring.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "graph/structure_index.hpp"

namespace tk {
namespace {

// A star around 0 over 1..4, and the vertex 5 without edges.
struct ScoringWorld {
  explicit ScoringWorld(const std::vector<std::vector<int>>& kws) {
    Status st = Readin_index_text("5 8 4 0 2\n0\t1 2\t2 2\t3 2\t4 2\t-1\n1\t0 2\t-1\n2\t0 2\t-1\n3\t0 2\t-1\n4\t0 2\t-1\n",
                                  "idx", gs);
    EXPECT_TRUE(st.ok()) << st.error;
    // kw lists per vertex (n+1 of them); kwnode in vertex order.
    ks.kw_off.assign(gs.n + 2, 0);
    int top = 0;
    for (size_t v = 0; v < kws.size(); ++v)
      for (int k : kws[v]) top = std::max(top, k);
    std::vector<std::vector<int>> byword(top + 1);
    // Vertices past the end of kws still get an offset, so their keyword lists are empty ranges.
    for (int v = 0; v <= gs.n; ++v) {
      if (static_cast<size_t>(v) < kws.size())
        for (int k : kws[v]) {
          ks.kw.push_back(k);
          byword[k].push_back(v);
        }
      ks.kw_off[v + 1] = static_cast<uint32_t>(ks.kw.size());
    }
    ks.kwn = top;
    ks.kwnode_off.assign(top + 2, 0);
    // The inverse table keeps repeats: a vertex listing keyword 5 twice appears twice in its run.
    for (int k = 0; k <= top; ++k) {
      ks.kwnode.insert(ks.kwnode.end(), byword[k].begin(), byword[k].end());
      ks.kwnode_off[k + 1] = static_cast<uint32_t>(ks.kwnode.size());
    }
    allocate_per_run(qs);
  }
  void community(std::initializer_list<int> vs) {
    qs.community.hvset.clear();
    for (int v : vs) qs.community.hvset.insert(v);
  }
  GraphStore gs;
  KeywordStore ks;
  AttrTruss at;
  // Declared after the stores its initializer names; they are still empty then, and the
  // constructor body fills them before allocate_per_run.
  QueryState qs{gs, ks, at};
};

// The score sums count squared over community size, once per query entry: {5, 5} with count 2 over
// 4 vertices gives 4/4 + 4/4 = 2. The loss ignores query repeats but charges each carried copy 2 *
// count - 1, so two copies at count 3 cost 10.
TEST(KeywordH, ScoreAndLoss) {
  struct Case {
    const char* what;
    std::vector<std::vector<int>> kws;
    std::vector<int32_t> W;
    std::map<int32_t, int32_t> cur_kw;
    double score;
    std::vector<int> loss;  // of vertices 0..3
  } cases[] = {
      {"repeated query keyword", {{}, {5}, {1}, {5, 6}}, {5, 5}, {{5, 2}}, 2.0, {0, 3, 0, 3}},
      {"keyword nobody carries", {{}, {5}, {1}, {5}}, {5, 8}, {{5, 2}, {8, 0}}, 1.0, {0, 3, 0, 3}},
      {"vertex carrying a keyword twice", {{5, 5}, {5}, {}, {}}, {5}, {{5, 3}}, 9.0 / 4, {10, 5, 0, 0}},
  };
  for (const Case& c : cases) {
    ScoringWorld w(c.kws);
    w.community({0, 1, 2, 3});
    double& score = w.qs.community.score;
    // A preset no case expects, so a score left unwritten would show.
    score = -1;
    Keyword_H(w.qs, c.W);
    EXPECT_EQ(w.qs.community.cur_kw, c.cur_kw) << c.what;
    EXPECT_DOUBLE_EQ(score, c.score) << c.what;
    for (int v = 0; v < 4; ++v)
      EXPECT_EQ(simple_score(w.qs, w.qs.community.cur_kw, v), c.loss[v]) << c.what << " " << v;
  }
  ScoringWorld w(std::vector<std::vector<int>>{{5}});
  w.community({});
  double& score = w.qs.community.score;
  // An empty community divides zero by zero.
  Keyword_H(w.qs, {5});
  EXPECT_TRUE(std::isnan(score));
}

// With kmax 4, neighbours at tdeg 3 are charged: 1 + 3 + 3 = 7. Vertex 3 has tdeg 4, and vertex 4
// has lost its edge.
TEST(SimulateScore, ChargesNeighboursOneBelowTheLevel) {
  ScoringWorld w(std::vector<std::vector<int>>{});
  QueryState& qs = w.qs;
  qs.community.kmax = 4;
  for (int v = 1; v <= 4; ++v) {
    const int e = find_edge(w.gs, 0, v);
    qs.community.h[0].push_back(endpoint{v, e});
    if (v != 4) qs.community.hset.insert(e);  // the edge to 4 has left the community
  }
  qs.work.d[0] = 1;
  qs.work.d[1] = 3, qs.community.tdeg[1] = 3;
  qs.work.d[2] = 3, qs.community.tdeg[2] = 3;
  qs.work.d[3] = 5, qs.community.tdeg[3] = 4;
  qs.work.d[4] = 8, qs.community.tdeg[4] = 3;
  EXPECT_EQ(simulate_score(qs, 0), 7);
}

// Query repeats and carried repeats multiply: vertex 1 holds 5 twice, asked twice, giving 4.
// Keyword 9 lies above the largest stored id and adds nothing.
TEST(ComputeNodeScore, CountsAndClearsThePreviousQuery) {
  ScoringWorld w(std::vector<std::vector<int>>{{5}, {5, 5}, {6}, {}, {5, 6}, {6}});
  std::vector<int32_t> want = {2, 4, 0, 0, 2, 0, 0};
  Compute_Node_Score(w.qs, {5, 5});
  EXPECT_EQ(w.qs.work.node_attr_num, want);
  Compute_Node_Score(w.qs, {6, 9});
  want = {0, 0, 1, 0, 1, 1, 0};
  EXPECT_EQ(w.qs.work.node_attr_num, want);
  Compute_Node_Score(w.qs, {});
  EXPECT_EQ(w.qs.work.node_attr_num, std::vector<int32_t>(7, 0));
}

// The first field differs in every pair yet never decides.
TEST(KwScore, Ordering) {
  struct Case {
    kwScore a, b;
    bool less, greater;
  } cases[] = {
      {{1, 2, 5}, {9, 3, 0}, true, false},   // smaller score
      {{1, 3, 2}, {9, 3, 1}, true, false},   // equal score, farther
      {{1, 3, 1}, {9, 3, 1}, false, false},  // equal in both: neither
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a < c.b, c.less);
    EXPECT_EQ(c.b < c.a, c.greater);
  }
}

}  // namespace
}  // namespace tk
