// The graph of an edge list as the programs after struct_index hold it:
// decomposed, written as a structure index and loaded back, so that every
// list is in trussness order.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "graph/edge_list.hpp"
#include "graph/structure_index.hpp"
#include "graph/truss_decomposition.hpp"
#include "test_support.hpp"

namespace tk::test {

inline GraphStore indexed_graph(const std::string& edges) {
  TempDir dir;
  GraphStore built;
  Status st = Readin_Graph_text(edges, "edges", built);
  EXPECT_TRUE(st.ok()) << st.error;
  truss_decompostion(built);
  st = Index_Output(built, dir.file("idx"));
  EXPECT_TRUE(st.ok()) << st.error;
  GraphStore gs;
  st = Readin_index(dir.file("idx"), gs);
  EXPECT_TRUE(st.ok()) << st.error;
  return gs;
}

}  // namespace tk::test
