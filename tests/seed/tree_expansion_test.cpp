#include "community/keyword_scoring.hpp"
#include "seed/steiner_trees.hpp"
#include "seed/tree_expansion.hpp"
#include "query_world.hpp"

namespace tk::test {
namespace {

// Each listed vertex carries query keywords 1..count, so that the keyword
// count an expansion ranks it by is that count, as the answering sets it.
void set_node_attr(QueryWorld& w, const std::vector<std::pair<int, int>>& counts) {
  std::map<int, Ids> kws;
  int top = 0;
  for (auto [v, c] : counts) {
    kws[v] = range(1, c + 1);
    top = std::max(top, c);
  }
  w.keywords(kws);
  Compute_Node_Score(w.qs, range(1, top + 1));
}

TEST(ExpandAttrTree, ThresholdLowering) {
  struct Case {
    int tree_truss, kmax;
  } cases[] = {{6, 4}, {5, 3}, {4, 3}, {3, 3}, {2, 2}};
  for (const Case& c : cases) {
    QueryWorld w(2, {{0, 1, c.tree_truss}}, 7);
    w.community({{0, 1}}, {0, 1});
    EXPECT_TRUE(Expand_Attr_Tree(w.qs, {0, 1}, 3));
    EXPECT_EQ(w.qs.community.kmax, c.kmax) << c.tree_truss;
    EXPECT_EQ(w.qs.community.MAXDIST, 1);
    EXPECT_EQ(members(w.qs.community.stnode), (std::vector<int>{0, 1}));
  }
  // A tree without edges keeps maxtruss, lowered.
  QueryWorld w(3, {{0, 1, 7}}, 7);
  w.community({}, {0, 2});
  EXPECT_TRUE(Expand_Attr_Tree(w.qs, {0, 2}, 3));
  EXPECT_EQ(w.qs.community.kmax, 5);
  EXPECT_TRUE(w.qs.community.hvset.empty());
}

TEST(ExpandAttrTree, SingleVertex) {
  // Edges of trussness 7, 5, 3 around 0: kmax = 5, only the first two join.
  QueryWorld w(5, {{0, 1, 7}, {0, 2, 5}, {0, 3, 3}}, 7);
  Steiner_Attr_Truss_Tree(w.qs, {0}, {});
  EXPECT_TRUE(Expand_Attr_Tree(w.qs, {0}, 3));
  EXPECT_EQ(w.qs.community.kmax, 5);
  EXPECT_EQ(w.qs.community.MAXDIST, 2);
  EXPECT_EQ(w.vertices(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(members(w.qs.community.stnode), (std::vector<int>{0}));

  // No edge at all: the vertex alone, false, MAXDIST untouched.
  w.qs.community.MAXDIST = 42;
  Steiner_Attr_Truss_Tree(w.qs, {4}, {});
  EXPECT_FALSE(Expand_Attr_Tree(w.qs, {4}, 3));
  EXPECT_EQ(w.vertices(), (std::vector<int>{4}));
  EXPECT_EQ(w.qs.community.kmax, 7);
  EXPECT_EQ(w.qs.community.MAXDIST, 42);
  EXPECT_TRUE(w.qs.community.stnode.empty());

  // An id outside the graph is refused without reading the graph.
  Steiner_Attr_Truss_Tree(w.qs, {9}, {});
  EXPECT_FALSE(Expand_Attr_Tree(w.qs, {9}, 3));
  EXPECT_TRUE(w.qs.community.hvset.empty());
}

// Expansion order made visible: every vertex 0..5 has an edge to the sink 6,
// which carries no query keyword and is never expanded, so h[6] lists the
// vertices in the order in which they were expanded.
TEST(ExpandAttrTree, ExpansionOrder) {
  struct Case {
    const char* what;
    int L;
    std::vector<std::pair<int, int>> counts;
    std::vector<int> order, vertices;
  } cases[] = {
      {"best count first, then nearer", 3, {{1, 1}, {2, 2}, {3, 9}, {4, 1}, {5, 1}}, {0, 2, 1, 3, 4, 5}, {}},
      {"beyond L deferred, in admission order", 1, {{1, 1}, {2, 2}, {3, 9}, {4, 1}, {5, 1}}, {0, 2, 1, 4, 3, 5}, {}},
      {"everything deferred", 0, {{1, 1}, {2, 2}, {3, 9}, {4, 1}, {5, 1}}, {0, 1, 2, 3, 4, 5}, {}},
      {"no keyword: admitted, never expanded", 3, {{1, 1}, {2, 0}, {3, 9}, {4, 1}, {5, 1}}, {0, 1, 3, 5},
       {0, 1, 2, 3, 5, 6}},
  };
  const QueryWorld world(7, {{0, 1, 3}, {0, 2, 3}, {1, 3, 3}, {2, 4, 3}, {3, 5, 3}, {0, 6, 3}, {1, 6, 3}, {2, 6, 3},
                             {3, 6, 3}, {4, 6, 3}, {5, 6, 3}});
  for (const Case& c : cases) {
    QueryWorld w(world);
    set_node_attr(w, c.counts);
    w.community({}, {0}, {0});
    EXPECT_TRUE(Expand_Attr_Tree(w.qs, {0}, c.L));
    EXPECT_EQ(w.h_order(6), c.order) << c.what;
    const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(w.vertices(), c.vertices.empty() ? all : c.vertices) << c.what;
  }
  // Equal score and hop: smaller id first, whatever the admission order.
  QueryWorld w(5, {{0, 3, 3}, {0, 2, 3}, {0, 1, 3}, {0, 4, 3}, {1, 4, 3}, {2, 4, 3}, {3, 4, 3}});
  set_node_attr(w, {{1, 1}, {2, 1}, {3, 1}});
  w.community({}, {0}, {0});
  EXPECT_TRUE(Expand_Attr_Tree(w.qs, {0}, 3));
  EXPECT_EQ(w.h_order(4), (std::vector<int>{0, 1, 2, 3}));
}

TEST(ExpandAttrTree, QueryVerticesFirstAmongSeeds) {
  // Tree 1-0-2 with query 1 and 2; the sink 3 sees 1, 2, then 0.
  QueryWorld w(4, {{0, 1, 5}, {0, 2, 5}, {0, 3, 5}, {1, 3, 5}, {2, 3, 5}});
  w.community({{1, 0}, {0, 2}}, {1, 2});
  EXPECT_TRUE(Expand_Attr_Tree(w.qs, {1, 2}, 3));
  EXPECT_EQ(w.h_order(3), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(w.qs.community.MAXDIST, 2);
}

// Tree 0-1-2 with query 0 and 2, all edges of trussness 2; 3 hangs off 0, 4
// off the inner tree vertex 1, 5 off 3, 6 off 2.
const std::vector<TEdge> kWeakTree = {{0, 1, 2}, {1, 2, 2}, {0, 3, 2}, {1, 4, 2}, {3, 5, 2}, {2, 6, 2}};

TEST(TreeExpansions, TrussTwoExpandsOnlyQueryVertices) {
  const Pairs want = {{0, 1}, {0, 3}, {1, 2}, {2, 6}};
  {
    QueryWorld w(7, kWeakTree);
    set_node_attr(w, {{1, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}});
    w.community({{0, 1}, {1, 2}}, {0, 2});
    EXPECT_TRUE(Expand_Attr_Tree(w.qs, {0, 2}, 3));
    EXPECT_EQ(w.qs.community.kmax, 2);
    EXPECT_EQ(w.edges(), want);
  }
  {
    QueryWorld w(7, kWeakTree);
    w.community({{0, 1}, {1, 2}}, {0, 2});
    Expand_Tree(w.qs, {0, 2}, 2);
    EXPECT_EQ(w.qs.community.kmax, 2);
    EXPECT_EQ(w.edges(), want);
  }
}

TEST(TreeExpansions, BoundSize) {
  // Seed 0 with neighbours 1 and 2; the bound of 3 is reached once both are
  // in: 3 stays out, but the edge 1-2 between community vertices joins.
  const std::vector<TEdge> edges = {{0, 1, 3}, {0, 2, 3}, {1, 2, 3}, {1, 3, 3}};
  const Pairs want = {{0, 1}, {0, 2}, {1, 2}};
  {
    QueryWorld w(4, edges);
    set_node_attr(w, {{1, 1}, {2, 1}, {3, 1}});
    w.qs.bound_size = 3;
    w.community({}, {0}, {0});
    EXPECT_TRUE(Expand_Attr_Tree(w.qs, {0}, 3));
    EXPECT_EQ(w.edges(), want);
  }
  {
    QueryWorld w(4, edges);
    w.qs.bound_size = 3;
    w.community({}, {0}, {0});
    Expand_Tree(w.qs, {0}, 2);
    EXPECT_EQ(w.edges(), want);
  }
  // Vertices of the last layer are not queued and do not count.
  QueryWorld w(5, {{0, 1, 3}, {1, 2, 3}, {1, 3, 3}, {1, 4, 3}});
  w.qs.bound_size = 3;
  w.community({}, {0}, {0});
  Expand_Tree(w.qs, {0}, 2);
  EXPECT_EQ(w.vertices(), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(ExpandTree, Layers) {
  struct Case {
    const char* what;
    std::vector<int> Q;
    Pairs tree;
    std::vector<TEdge> edges;
    int kmax;
    std::vector<int> vertices;
  } cases[] = {
      {"weakest tree edge 4: two layers", {0, 1}, {{0, 1}}, {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 4, 4}}, 4,
       {0, 1, 2, 3}},
      {"weakest tree edge 3: one layer", {0, 1}, {{0, 1}}, {{0, 1, 3}, {1, 2, 3}, {2, 3, 3}, {3, 4, 3}}, 3,
       {0, 1, 2}},
      {"single vertex, best edge 5", {0}, {}, {{0, 1, 5}, {1, 2, 5}, {2, 3, 5}, {0, 4, 4}}, 5, {0, 1, 2}},
      {"single vertex without edges", {4}, {}, {{0, 1, 5}}, 6, {4}},
      {"empty tree", {0, 1}, {}, {{0, 1, 5}}, 6, {}},
  };
  for (const Case& c : cases) {
    QueryWorld w(5, c.edges, 6);
    w.community(c.tree, c.Q, c.Q.size() == 1 ? c.Q : std::vector<int>{});
    Expand_Tree(w.qs, c.Q, 2);
    EXPECT_EQ(w.qs.community.kmax, c.kmax) << c.what;
    EXPECT_EQ(w.vertices(), c.vertices) << c.what;
  }
}

}  // namespace
}  // namespace tk::test
