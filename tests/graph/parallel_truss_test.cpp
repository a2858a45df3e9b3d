#include <gtest/gtest.h>

#include <random>

#include "graph/edge_list.hpp"
#include "graph/structure_index.hpp"
#include "graph/truss_decomposition.hpp"
#include "test_support.hpp"

namespace tk {
namespace {

// The structure index of an edge list decomposed on `threads` threads.
std::string index_text(const std::string& edges, int threads) {
  test::TempDir dir;
  GraphStore gs;
  Status st = Readin_Graph_text(edges, "edges", gs);
  EXPECT_TRUE(st.ok()) << st.error;
  truss_decompostion(gs, threads);
  st = Index_Output(gs, dir.file("idx"));
  EXPECT_TRUE(st.ok()) << st.error;
  return test::read_text(dir.file("idx"));
}

// The one-thread run is the oracle: the peel order, and so every byte of the
// index, must not depend on how many threads counted the supports.
TEST(ParallelTrussDecomposition, SameIndexAtAnyThreadCount) {
  struct Case {
    int n;
    double p;
    unsigned seed;
  } cases[] = {{1, 0, 1}, {40, 0.3, 2}, {300, 0.05, 3}, {120, 0.5, 4}};
  for (const Case& c : cases) {
    const std::string edges = test::edge_text(test::random_graph(c.n, c.p, c.seed));
    const std::string one = index_text(edges, 1);
    for (int threads : {2, 7}) EXPECT_EQ(index_text(edges, threads), one) << c.n << " " << c.p << " " << threads;
  }
  // A hub joined to everything over a sparse random rest: one vertex holds
  // most of the triangles.
  std::string hub = test::edge_text(test::random_graph(400, 0.02, 5));
  for (int v = 1; v < 400; ++v) hub += "0 " + std::to_string(v) + "\n";
  const std::string one = index_text(hub, 1);
  for (int threads : {2, 7}) EXPECT_EQ(index_text(hub, threads), one) << threads;
}

// Long runs of one level are peeled a stretch at a time on several threads:
// a sparse random rest (a long run at support 0), many cliques of a few sizes
// sharing vertices with it (long runs higher up) and a hub over part of it,
// so that stretches are cut inside runs, runs grow while a stretch is
// peeled, and triangles join edges of one stretch.
TEST(ParallelTrussDecomposition, LongRunsPeeledInStretchesGiveTheOneThreadIndex) {
  for (unsigned seed : {1u, 2u}) {
    std::mt19937 r(seed);
    const int n = 12000;
    std::string edges;
    auto pair = [&](int a, int b) { edges += std::to_string(a) + " " + std::to_string(b) + "\n"; };
    for (int i = 0; i < 40000; ++i) pair(static_cast<int>(r() % n), static_cast<int>(r() % n));
    for (int c = 0; c < 300; ++c) {
      const int size = 4 + static_cast<int>(r() % 4) * 3;
      std::vector<int> members;
      for (int i = 0; i < size; ++i) members.push_back(static_cast<int>(r() % n));
      for (int i = 0; i < size; ++i)
        for (int j = i + 1; j < size; ++j) pair(members[i], members[j]);
    }
    for (int v = 1; v < n; v += 3) pair(0, v);
    const std::string one = index_text(edges, 1);
    for (int threads : {2, 7}) EXPECT_EQ(index_text(edges, threads), one) << seed << " " << threads;
  }
}

}  // namespace
}  // namespace tk
