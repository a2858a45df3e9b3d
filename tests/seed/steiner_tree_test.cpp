#include "seed/steiner_common.hpp"
#include "seed/steiner_trees.hpp"
#include "query_world.hpp"

namespace tk::test {
namespace {

enum class Builder { kAttr, kTruss };
const Builder kBoth[] = {Builder::kAttr, Builder::kTruss};
const char* name(Builder b) { return b == Builder::kAttr ? "attr" : "truss"; }

void build(QueryWorld& w, Builder b, const std::vector<int>& Q, const std::vector<int>& W = {}) {
  if (b == Builder::kAttr)
    Steiner_Attr_Truss_Tree(w.qs, Q, W);
  else
    Steiner_Truss_Tree(w.qs, Q);
}

TEST(SteinerAttrTrussTree, WorkedExample) {
  // weight(0, a=1) = 3 + 3 = 6, weight(1, 2) = 4 + 4 = 8 with one keyword.
  QueryWorld w(3, {{0, 1, 3}, {1, 2, 4}}, 5);
  w.attr({{0, 1, 7, 3}, {1, 2, 7, 4}});
  Steiner_Attr_Truss_Tree(w.qs, {0, 2}, {7});
  // a moved to the cluster of 2 (larger candidate), so (0, a) joins them.
  EXPECT_NEAR(w.qs.pairs.dist_at(0, 1), 2.45, 1e-9);
  EXPECT_EQ(w.qs.pairs.dist_at(0, 1), w.qs.pairs.dist_at(1, 0));
  EXPECT_EQ(w.qs.pairs.dcen_at(0, 1), 0);
  EXPECT_EQ(w.qs.pairs.dcen_at(1, 0), 1);
  EXPECT_EQ(w.edges(), (Pairs{{0, 1}, {1, 2}}));
  EXPECT_EQ(w.vertices(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(w.query(), (std::vector<int>{0, 2}));
  EXPECT_EQ(w.qs.pairs.qclu, (std::map<int32_t, int32_t>{{0, 0}, {2, 1}}));
}

TEST(SteinerTrussTree, WorkedExample) {
  QueryWorld w(3, {{0, 1, 5}, {1, 2, 4}}, 6);
  Steiner_Truss_Tree(w.qs, {0, 2});
  // a stays in cluster 0 (candidate 4 is not above 5), so (a, 2) joins them.
  EXPECT_DOUBLE_EQ(w.qs.pairs.dist_at(0, 1), 7.0);
  EXPECT_EQ(w.qs.pairs.dcen_at(0, 1), 1);
  EXPECT_EQ(w.qs.pairs.dcen_at(1, 0), 2);
  EXPECT_EQ(w.edges(), (Pairs{{0, 1}, {1, 2}}));
}

TEST(SteinerTrees, SmallQueries) {
  struct Case {
    const char* what;
    std::vector<int> Q;
    std::vector<int> vertices, query;
    Pairs edges;
  } cases[] = {
      {"single vertex", {3}, {3}, {3}, {}},
      {"empty query", {}, {}, {}, {}},
      {"vertex above the graph", {0, 99}, {}, {}, {}},
      {"negative vertex", {-1}, {}, {}, {}},
      {"adjacent query vertices", {0, 1}, {0, 1}, {0, 1}, {{0, 1}}},
      {"query vertex inside the path", {0, 3, 2}, {0, 2, 3}, {0, 2, 3}, {{0, 2}, {2, 3}}},
  };
  // 0-1 directly and through 2; 2-3.
  const QueryWorld world(4, {{0, 1, 3}, {0, 2, 3}, {1, 2, 3}, {2, 3, 2}});
  for (Builder b : kBoth)
    for (const Case& c : cases) {
      QueryWorld w(world);
      build(w, b, {1, 2, 3});  // a community left from an earlier query
      build(w, b, c.Q);
      EXPECT_EQ(w.vertices(), c.vertices) << name(b) << ": " << c.what;
      EXPECT_EQ(w.query(), c.query) << name(b) << ": " << c.what;
      EXPECT_EQ(w.edges(), c.edges) << name(b) << ": " << c.what;
    }
}

// Two shortest-hop parents for vertex 3 (1 and 2, both at depth 1 from 0);
// the query vertex 6 lies far enough not to compete for them.
const std::vector<TEdge> kDiamond = {{0, 1, 3}, {0, 2, 3}, {1, 3, 3}, {2, 3, 3}, {3, 4, 3}, {4, 5, 3}, {5, 6, 3}};

TEST(SteinerTrees, ParentOfLargestPathWeight) {
  struct Case {
    std::vector<std::tuple<int, int, int, int>> attr;
    int via;
  } cases[] = {
      {{{0, 2, 1, 3}}, 2},  // heavier through 2
      {{{0, 1, 1, 3}}, 1},  // heavier through 1
      {{}, 1},              // equal: 1 was taken from the queue first
  };
  const QueryWorld world(7, kDiamond);
  for (const Case& c : cases) {
    QueryWorld w(world);
    w.attr(c.attr);
    Steiner_Attr_Truss_Tree(w.qs, {0, 6}, {1});
    const int other = 3 - c.via;
    EXPECT_EQ(w.edges(), (Pairs{{0, c.via}, {c.via, 3}, {3, 4}, {4, 5}, {5, 6}}));
    EXPECT_FALSE(w.qs.community.hvset.contains(other));
  }
}

TEST(SteinerTrees, ParentOfStrongestBottleneck) {
  struct Case {
    int t01, t02;
    bool two_first;  // (0, 2) listed before (0, 1) in 0's line
    int via;
  } cases[] = {
      {3, 2, false, 1},
      {2, 3, false, 2},
      {3, 3, false, 1},  // tie: the parent taken first stays
      {3, 3, true, 2},
  };
  for (const Case& c : cases) {
    std::vector<TEdge> edges = kDiamond;
    edges[0].t = c.t01;
    edges[1].t = c.t02;
    if (c.two_first) std::swap(edges[0], edges[1]);
    QueryWorld w(7, edges);
    Steiner_Truss_Tree(w.qs, {0, 6});
    EXPECT_EQ(w.edges(), (Pairs{{0, c.via}, {c.via, 3}, {3, 4}, {4, 5}, {5, 6}})) << c.t01 << " " << c.t02;
  }
}

TEST(SteinerTrees, EqualHopsStrongerBottleneckWins) {
  // 0-1-5 with weakest edge 3, 0-2-5 with weakest edge 4.
  QueryWorld w(6, {{0, 1, 5}, {0, 2, 4}, {1, 5, 3}, {2, 5, 5}}, 5);
  Steiner_Truss_Tree(w.qs, {0, 5});
  EXPECT_EQ(w.edges(), (Pairs{{0, 2}, {2, 5}}));
}

TEST(SteinerTrees, LongerPathOfStrongEdgesBeatsWeakDirectEdge) {
  // Direct edge of trussness 2: d = 0 + 10 + 1 = 11; through 1: 1 + 0 + 1 = 2.
  QueryWorld w(3, {{0, 1, 6}, {1, 2, 6}, {0, 2, 2}}, 6);
  Steiner_Truss_Tree(w.qs, {0, 2});
  EXPECT_EQ(w.edges(), (Pairs{{0, 1}, {1, 2}}));
  EXPECT_DOUBLE_EQ(w.qs.pairs.dist_at(0, 1), 2.0);
}

TEST(SteinerTrees, JoiningEdgeTiesGoToHigherTrussness) {
  // Two three-hop paths 0-1-2-5 and 0-3-4-5; clusters {0, 1, 3} and {5, 2, 4};
  // the joining edges (1, 2) and (3, 4) price the same, by bottleneck 3 for
  // the truss builder and by equal weights (trussness + keyword) for the
  // attribute builder.
  struct Case {
    int t12, t34;
    int mid;  // 1: the path through 1-2, 3: through 3-4
  } cases[] = {
      {4, 5, 3},
      {5, 4, 1},
      {4, 4, 1},  // equal trussness: the first met in the scan stays
  };
  for (Builder b : kBoth)
    for (const Case& c : cases) {
      QueryWorld w(6, {{0, 1, 3}, {1, 2, c.t12}, {2, 5, 3}, {0, 3, 3}, {3, 4, c.t34}, {4, 5, 3}}, 5);
      w.attr({{1, 2, 1, 9 - c.t12}, {3, 4, 1, 9 - c.t34}});
      build(w, b, {0, 5}, {1});
      const Pairs want = c.mid == 1 ? Pairs{{0, 1}, {1, 2}, {2, 5}} : Pairs{{0, 3}, {3, 4}, {4, 5}};
      EXPECT_EQ(w.edges(), want) << name(b) << " " << c.t12 << " " << c.t34;
    }
}

TEST(SteinerTrees, DisconnectedQueryGivesForest) {
  // Components 0-1-2 and 3-4-5; 6 is isolated, 7 is a vertex no search reaches.
  const std::vector<TEdge> edges = {{0, 1, 2}, {1, 2, 2}, {3, 4, 2}, {4, 5, 2}};
  const QueryWorld world(8, edges);
  for (Builder b : kBoth) {
    QueryWorld w(world);
    // Pair tables left by an earlier query must not be unfolded.
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        w.qs.pairs.dist_at(i, j) = 1.0;
        w.qs.pairs.dcen_at(i, j) = 7;
      }
    build(w, b, {0, 3, 2, 5});
    EXPECT_EQ(w.edges(), (Pairs{{0, 1}, {1, 2}, {3, 4}, {4, 5}})) << name(b);
    EXPECT_EQ(w.vertices(), (std::vector<int>{0, 1, 2, 3, 4, 5})) << name(b);

    // A query vertex alone in its component joins no tree.
    build(w, b, {0, 6});
    EXPECT_TRUE(w.qs.community.hvset.empty()) << name(b);
    EXPECT_EQ(w.query(), (std::vector<int>{0, 6})) << name(b);
  }
}

TEST(SteinerTrees, MoreThanAThousandQueryVertices) {
  const int n = 1201;
  std::vector<TEdge> path;
  for (int v = 0; v + 1 < n; ++v) path.push_back({v, v + 1, 2});
  std::vector<int> Q;
  for (int v = n - 1; v >= 0; --v) Q.push_back(v);
  const QueryWorld world(n, path);
  for (Builder b : kBoth) {
    QueryWorld w(world);
    build(w, b, Q);
    EXPECT_EQ(w.qs.community.hset.size(), static_cast<size_t>(n - 1)) << name(b);
    EXPECT_EQ(w.qs.community.hvset.size(), static_cast<size_t>(n)) << name(b);
    EXPECT_GE(w.qs.pairs.dim, n);
  }
}

TEST(SteinerTrees, WorkTablesComeBackClean) {
  // A query run after others gives what it gives on a fresh state.
  QueryWorld world(7, kDiamond);
  world.attr({{0, 2, 1, 3}});
  for (Builder b : kBoth) {
    QueryWorld fresh(world), used(world);
    build(used, b, {1, 6, 2}, {1});
    build(used, b, {4}, {1});
    build(used, b, {0, 5}, {1});
    build(fresh, b, {0, 5}, {1});
    EXPECT_EQ(used.edges(), fresh.edges()) << name(b);
    EXPECT_EQ(used.vertices(), fresh.vertices()) << name(b);
    EXPECT_EQ(used.qs.pairs.dist_at(0, 1), fresh.qs.pairs.dist_at(0, 1)) << name(b);
    EXPECT_EQ(used.qs.pairs.dcen_at(0, 1), fresh.qs.pairs.dcen_at(0, 1)) << name(b);
    for (size_t e = 0; e < used.qs.steiner.weight.size(); ++e) ASSERT_EQ(used.qs.steiner.weight[e], used.gs.truss[e]);
    for (int v = 0; v <= used.gs.n; ++v) ASSERT_EQ(used.qs.steiner.node[v].cluster, -1);
  }
}

// Takes depth 1 in part whatever the distances, keeping the vertices whose
// parent is even, and would stop at depth 2: a search that went so is
// started again when it must go through.
struct PartFloor {
  static constexpr bool kStops = true;
  static constexpr bool kSkips = true;
  int64_t key(const SteinerNode& x, bool query) const { return query || x.parent % 2 == 0 ? 1 : 0; }
  static constexpr bool kBelowByVertex = false;
  int64_t below(int64_t key) const { return key; }
  int64_t below_at(int64_t key, int32_t) const { return key; }
  double operator()(int32_t depth, int64_t key_a, int64_t, int64_t) const { return depth >= 2 || key_a == 0 ? 1e9 : -1e9; }
};

// Each queued vertex with its entry and mark, in queue order.
std::vector<std::tuple<int, int, int, int, int, int>> search_state(const QueryState& qs) {
  std::vector<std::tuple<int, int, int, int, int, int>> out;
  for (int32_t v : qs.steiner.queue) {
    const SteinerNode& x = qs.steiner.node[v];
    out.emplace_back(v, x.cluster, x.depth, x.path, x.parent, qs.steiner.mark[v]);
  }
  return out;
}

// Takes depth 1 whole, and then finds the depths after it not needed once
// its joining edges are known: a search that went so is started again when
// it must go through.
struct PastJoinsFloor {
  static constexpr bool kStops = true;
  static constexpr bool kSkips = false;
  int64_t key(const SteinerNode&, bool) const { return 0; }
  static constexpr bool kBelowByVertex = false;
  int64_t below(int64_t key) const { return key; }
  int64_t below_at(int64_t key, int32_t) const { return key; }
  double operator()(int32_t depth, int64_t, int64_t, int64_t) const { return depth >= 2 ? 1e9 : -1e9; }
};

// A search with `floor` that must be started again, then the whole search
// on the same state, against the whole search on a fresh one; returns how
// many queries had to be started again.
template <class Floor>
int expect_started_again_as_whole(const Floor& floor) {
  int again_count = 0;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    const Pairs edges = test::random_graph(40, 0.15, seed);
    const QueryWorld world(edges);
    for (size_t i = 0; i < edges.size(); i += 7) {
      const std::vector<int32_t> Q = {edges[i].first, edges[i].second};
      QueryWorld again(world), whole(world);
      const GraphStore& gs = world.gs;
      auto candidate = [&](int32_t path_u, bool u_query, int32_t e) {
        return u_query ? gs.truss[e] : std::min(gs.truss[e], path_u);
      };
      auto distance = [&](const SteinerNode& x, bool, const SteinerNode& y, bool, int32_t e) {
        return static_cast<double>(x.depth + y.depth + 1) + 2.5 * (gs.maxtruss - gs.truss[e]);
      };
      EXPECT_TRUE(steiner_prepare(again.qs, Q));
      steiner_search(again.qs, candidate, distance, floor);
      if (!again.qs.steiner.restart) continue;
      ++again_count;
      steiner_search(again.qs, candidate, distance);
      EXPECT_TRUE(steiner_prepare(whole.qs, Q));
      steiner_search(whole.qs, candidate, distance);
      EXPECT_EQ(search_state(again.qs), search_state(whole.qs)) << seed << " " << Q[0] << " " << Q[1];
      steiner_scan(again.qs, distance);
      steiner_scan(whole.qs, distance);
      steiner_join(again.qs, Q);
      steiner_join(whole.qs, Q);
      EXPECT_EQ(again.edges(), whole.edges());
      steiner_release(again.qs);
      steiner_release(whole.qs);
      for (int v = 0; v <= gs.n; ++v) EXPECT_EQ(again.qs.steiner.mark[v], -1);
    }
  }
  return again_count;
}

TEST(SteinerSearch, StartedAgainAfterADepthTakenInPart) { EXPECT_GT(expect_started_again_as_whole(PartFloor{}), 0); }

TEST(SteinerSearch, StartedAgainAfterStoppingPastADepthsJoiningEdges) {
  EXPECT_GT(expect_started_again_as_whole(PastJoinsFloor{}), 0);
}

TEST(SteinerPrune, ChainsOfNonQueryLeaves) {
  // Query 0 and 1; the chain 1-2-3-4 and the leaf 5 go, 1 stays although it
  // is a leaf once 2 has gone, and the lone edge 6-7 goes whole.
  QueryWorld w(8, {{0, 1, 2}, {1, 2, 2}, {2, 3, 2}, {3, 4, 2}, {0, 5, 2}, {6, 7, 2}});
  w.community({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {0, 5}, {6, 7}}, {0, 1});
  steiner_prune(w.qs);
  EXPECT_EQ(w.vertices(), (std::vector<int>{0, 1}));
  EXPECT_EQ(w.edges(), (Pairs{{0, 1}}));
  EXPECT_EQ(w.h_order(0), (std::vector<int>{1}));
  EXPECT_EQ(w.h_order(1), (std::vector<int>{0}));
}

}  // namespace
}  // namespace tk::test
