/*
 * Small graphs worked by hand fix exact values for each stage of the truss pipeline. Edge-list
 * text is parsed into a GraphStore, truss_decompostion fills that same store with trussness values
 * and per-vertex lists in peel order, Index_Output writes those lists to a file, and the index
 * readers build a fresh store from it. The decomposition therefore has to run between loading and
 * writing. Edge ids follow first appearance in the text being read, so many expected numbers
 * depend on line order. Malformed input is checked through the position and wording of the error
 * message.
 */
#include <gtest/gtest.h>

#include "graph/edge_list.hpp"
#include "graph/structure_index.hpp"
#include "graph/truss_decomposition.hpp"
#include "test_support.hpp"

namespace tk {
namespace {

// Adjacency of v in first-appearance order (struct_index keeps lists sorted by
// neighbour; first-appearance order is ascending edge id).
std::vector<std::pair<int, int>> first_appearance(const GraphStore& gs, int v) {
  std::vector<std::pair<int, int>> out;
  for (const endpoint& x : adj(gs, v)) out.emplace_back(x.u, x.eid);
  std::sort(out.begin(), out.end(), [](auto a, auto b) { return a.second < b.second; });
  return out;
}

// A failed parse is recorded but does not stop the caller, since gtest's ASSERT macros cannot be
// used in a function that returns a value.
GraphStore load(const std::string& text) {
  GraphStore gs;
  Status st = Readin_Graph_text(text, "edges", gs);
  EXPECT_TRUE(st.ok()) << st.error;
  return gs;
}

TEST(ReadinGraph, WorkedCases) {
  // Even without a line of input the store has one vertex, so n is 1 rather than 0.
  GraphStore e = load("");
  EXPECT_EQ(e.n, 1);
  EXPECT_EQ(e.m, 0);
  EXPECT_EQ(e.dmax, 0);

  // A self-loop adds no edge, yet its id still counts towards n: largest id 5 gives 6 vertices.
  GraphStore loop = load("5 5");
  EXPECT_EQ(loop.n, 6);
  EXPECT_EQ(loop.m, 0);

  // m counts each edge from both ends, so three lines naming one pair give m 2, and the edge keeps
  // id 0 from its first line.
  GraphStore rep = load("1 2\n2 1\n1 2\n");
  EXPECT_EQ(rep.m, 2);
  EXPECT_EQ(find_edge(rep, 2, 1), 0);

  GraphStore sw = load("3 1");
  EXPECT_EQ(sw.eg[0].first, 1);
  EXPECT_EQ(sw.eg[0].second, 3);

  GraphStore star = load("0 1\n2 0\n0 3\n");
  EXPECT_EQ(first_appearance(star, 0), (std::vector<std::pair<int, int>>{{1, 0}, {2, 1}, {3, 2}}));
  EXPECT_EQ(first_appearance(star, 2), (std::vector<std::pair<int, int>>{{0, 1}}));
  EXPECT_EQ(star.m, 6);
  EXPECT_EQ(star.dmax, 3);
  EXPECT_EQ(find_edge(star, 3, 0), 2);
  EXPECT_EQ(find_edge(star, 1, 2), -1);
}

TEST(ReadinGraph, CommentsAndBadInput) {
  // Comment lines, blank lines, tabs and CRLF line ends; a last line without
  // its line break.
  for (const char* text : {"# a comment\n% another\n  # indented\n0 1\n1 2\n", "\n0\t1\n\n  1 2  \n\n",
                           "0 1\r\n1 2\r\n", "0 1\n1 2"}) {
    GraphStore gs = load(text);
    EXPECT_EQ(gs.m, 4) << text;
    EXPECT_EQ(find_edge(gs, 1, 2), 1) << text;
  }
  // Messages are matched as substrings, and the number after the name is the line counted from 1.
  // Of the large ids, 4294967296 is 2^32 and exceeds 32 bits, while 2147483647 fits a signed int
  // but leaves no room for a vertex count one higher.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"0 1\n1 x\n", "edges:2:"},
      {"0 1\n1 2 # only whole lines are comments\n", "edges:2: 8 fields"},
      {"0 1\n-1 2\n", "edges:2:"},
      // One edge per line: a lone id, a third column, two pairs on a line.
      {"0 1\n2\n", "edges:2: 1 field: an edge list holds two vertex ids per line"},
      {"0\n1\n", "edges:1: 1 field: an edge list holds two vertex ids per line"},
      {"0 1 1217567877\n",
       "edges:1: 3 fields: an edge list holds two vertex ids per line (cut weights or timestamps off first)"},
      {"0 1\n1 2 0.5\n", "edges:2: 3 fields"},
      {"0 1 2 3\n", "edges:1: 4 fields"},
      {"0 4294967296\n", "edges:1:"},
      {"0 2147483647\n", "edges:1:"},
      {"0 1.5\n", "edges:1:"},
  };
  for (const Case& c : cases) {
    GraphStore g;
    Status st = Readin_Graph_text(c.text, "edges", g);
    ASSERT_FALSE(st.ok()) << c.text;
    EXPECT_NE(st.error.find(c.message), std::string::npos) << st.error;
  }
}

TEST(TrussDecomposition, TriangleWithPendant) {
  GraphStore gs = load("0 1\n1 2\n0 2\n2 3\n");
  truss_decompostion(gs);
  EXPECT_EQ(gs.maxsup, 1);
  EXPECT_EQ(gs.maxtruss, 3);
  EXPECT_EQ(gs.truss, (std::vector<int>{3, 3, 3, 2}));
  // In inde the eid field holds a trussness, not an edge id. Vertex 2's slice uses the adjacency
  // offsets and runs in peel order: the pendant edge goes first at support 0, trussness 2, then
  // the two triangle edges at support 1, trussness 3.
  std::vector<std::pair<int, int>> inde2;
  for (uint32_t i = gs.off[2]; i < gs.off[3]; ++i) inde2.emplace_back(gs.inde[i].u, gs.inde[i].eid);
  EXPECT_EQ(inde2, (std::vector<std::pair<int, int>>{{3, 2}, {0, 3}, {1, 3}}));
}

TEST(TrussDecomposition, CliquePlusTriangleAndEmpty) {
  GraphStore gs = load("0 1\n0 2\n0 3\n1 2\n1 3\n2 3\n0 4\n1 4\n");
  truss_decompostion(gs);
  // maxsup is the highest support before peeling: edge 0-1 closes triangles with 2, 3 and 4.
  // Peeling 0-4 at level 1 lowers it to 2, so it is filed behind the other clique edges and leaves
  // at level 2, which makes maxtruss 4 and not 5.
  EXPECT_EQ(gs.maxsup, 3);
  EXPECT_EQ(gs.truss, (std::vector<int>{4, 4, 4, 4, 4, 4, 3, 3}));
  EXPECT_EQ(gs.maxtruss, 4);
  // Peel order 6, 7, 1, 2, 3, 4, 5, 0 shows in vertex 0's list:
  // (4,3) [e6], (2,4) [e1], (3,4) [e2], (1,4) [e0].
  std::vector<std::pair<int, int>> inde0;
  for (uint32_t i = gs.off[0]; i < gs.off[1]; ++i) inde0.emplace_back(gs.inde[i].u, gs.inde[i].eid);
  EXPECT_EQ(inde0, (std::vector<std::pair<int, int>>{{4, 3}, {2, 4}, {3, 4}, {1, 4}}));
  std::vector<std::pair<int, int>> inde1;
  for (uint32_t i = gs.off[1]; i < gs.off[2]; ++i) inde1.emplace_back(gs.inde[i].u, gs.inde[i].eid);
  EXPECT_EQ(inde1, (std::vector<std::pair<int, int>>{{4, 3}, {2, 4}, {3, 4}, {0, 4}}));

  GraphStore none = load("");
  truss_decompostion(none);
  // With no edge to peel maxtruss stays 0; as the path below shows, an edge in no triangle already
  // has trussness 2.
  EXPECT_EQ(none.maxsup, 0);
  EXPECT_EQ(none.maxtruss, 0);

  GraphStore path = load("0 1\n1 2\n");
  truss_decompostion(path);
  EXPECT_EQ(path.truss, (std::vector<int>{2, 2}));
  EXPECT_EQ(path.maxtruss, 2);
}

TEST(StructureIndex, WriteAndLoadTriangleWithPendant) {
  test::TempDir dir;
  GraphStore gs = load("0 1\n1 2\n0 2\n2 3\n");
  truss_decompostion(gs);
  ASSERT_TRUE(Index_Output(gs, dir.file("idx")).ok());
  // The header is largest id, m, dmax, maxsup and maxtruss. Each vertex line lists its neighbours
  // with the last peeled first, the reverse of inde, and ends in -1.
  EXPECT_EQ(test::read_text(dir.file("idx")),
            "3 8 3 1 3\n0\t2 3\t1 3\t-1\n1\t2 3\t0 3\t-1\n2\t1 3\t0 3\t3 2\t-1\n3\t2 2\t-1\n");

  GraphStore ld;
  IndexFound found;
  ASSERT_TRUE(Readin_index(dir.file("idx"), ld, found).ok());
  EXPECT_TRUE(found.complete());
  EXPECT_EQ(found.maxid, 3);
  EXPECT_EQ(found.header_edges, 4);
  EXPECT_EQ(found.edges, 4);
  EXPECT_EQ(ld.n, 4);
  EXPECT_EQ(ld.eg[0].first, 0);
  EXPECT_EQ(ld.eg[0].second, 2);
  EXPECT_EQ(ld.eg[1].second, 1);
  EXPECT_EQ(ld.eg[2].first, 1);
  EXPECT_EQ(ld.eg[3].first, 2);
  EXPECT_EQ(ld.truss, (std::vector<int>{3, 3, 3, 2}));
  std::vector<std::pair<int, int>> g2;
  for (const endpoint& x : adj(ld, 2)) g2.emplace_back(x.u, x.eid);
  // A loaded list keeps the order of its line, here 1, 0, 3, so find_edge has to cope with
  // neighbours that are not sorted.
  EXPECT_EQ(g2, (std::vector<std::pair<int, int>>{{1, 2}, {0, 0}, {3, 3}}));
  EXPECT_EQ(find_edge(ld, 3, 2), 3);
}

TEST(StructureIndex, HeaderOnlyAndShortBodyAndBadBodies) {
  GraphStore gs;
  IndexFound found;
  ASSERT_TRUE(Readin_index_text("0 0 0 0 0\n", "idx", gs, found).ok());
  EXPECT_TRUE(found.complete());
  EXPECT_EQ(gs.n, 1);

  // A short body is kept, and the shortfall is reported to the caller.
  ASSERT_TRUE(Readin_index_text("2 6 2 0 2\n0\t1 2\t-1\n", "idx", gs, found).ok());
  EXPECT_FALSE(found.complete());
  EXPECT_EQ(found.maxid, 2);
  EXPECT_EQ(found.header_edges, 3);
  EXPECT_EQ(found.edges, 1);
  // m comes from the one edge read, not from the header's 6.
  EXPECT_EQ(gs.m, 2);

  // CRLF line ends; a file that ends inside a vertex line keeps its items.
  for (const char* text : {"1 2 1 0 2\r\n0\t1 2\t-1\r\n1\t0 2\t-1\r\n", "1 2 1 0 2\n0\t1 2\t"}) {
    // The second text stops before vertex 1's line, but naming the edge from one end is enough to
    // meet the header's count of one.
    ASSERT_TRUE(Readin_index_text(text, "idx", gs, found).ok()) << text;
    EXPECT_TRUE(found.complete()) << text;
    EXPECT_EQ(find_edge(gs, 0, 1), 0) << text;
  }

  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"1 2 1 0 2\n0\t1 2\t-1\n1\t0 2\t2 2\t-1\n", "idx:3:"},       // vertex 2 beyond n-1
      {"2 2 1 0 2\n0\t1 2\t2 2\t-1\n", "idx:2: more distinct edges"},  // two edges, header says one
      {"1 2 1 0 2\n0\t1 x\t-1\n", "idx:2:"},
      {"1 2 1 0 2\n0\t1 -3\t-1\n", "idx:2:"},
      {"1 2 1\n", "idx:2: file ends"},
      {"1 2 1 0 2\n0\t0 2\t-1\n", "idx:2:"},
      // Whole lines: a header of five values, a vertex line ending in -1.
      {"1 2 1 0 2 7\n0\t1 2\t-1\n", "idx:1: 6 fields: the header line holds five values"},
      {"1 2 1 0\n2\n0\t1 2\t-1\n", "idx:1: line ends where maxtruss was expected"},
      {"1 2 1 0 2\n0\t1\n2\t-1\n", "idx:2: line ends where trussness was expected"},
      {"1 2 1 0 2\n0\t1 2\t\n-1\n", "idx:2: line ends before its -1: a vertex line is"},
      {"1 2 1 0 2\n0\t1 2\t-1 1\t0 2\t-1\n", "idx:2: 4 fields after the -1"},
      // Values checked before anything is sized from them.
      {"1 2 1 0 2\n0\t1 3\t-1\n", "idx:2: trussness 3 is above the header's maxtruss 2"},
      {"1 2 1 0 2147483647\n0\t1 2147483647\t-1\n", "idx:1: maxtruss 2147483647 is more than 2 vertices permit"},
      {"1 2147483647 1 0 2\n0\t1 2\t-1\n",
       "idx:1: the header's m 2147483647 (1073741823 edges) cannot be held by a file of 28 bytes"},
  };
  for (const Case& c : cases) {
    Status st = Readin_index_text(c.text, "idx", gs);
    ASSERT_FALSE(st.ok()) << c.text;
    EXPECT_NE(st.error.find(c.message), std::string::npos) << st.error;
  }
}

}  // namespace
}  // namespace tk
