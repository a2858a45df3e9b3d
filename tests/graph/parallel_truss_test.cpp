#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tk
