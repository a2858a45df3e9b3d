// Trussness against an independent implementation: igraph's, on random
// graphs, on graphs of the generator, through the struct_index program, and
// on small real graphs.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "graph/edge_list.hpp"
#include "graph/structure_index.hpp"
#include "graph/truss_decomposition.hpp"
#include "test_support.hpp"

namespace tk {
namespace {

#ifdef TK_HAVE_IGRAPH

using Pairs = std::vector<std::pair<int, int>>;

// The distinct edges of an edge-list text in order of first appearance,
// self-loops dropped: parsed here, apart from the reader under test.
Pairs distinct_pairs(const std::string& text, int& n) {
  // Extraction stops at the first token that is not an integer, so a text with comment lines would
  // be cut short there without an error. Callers pass plain pairs only.
  std::istringstream in(text);
  std::set<std::pair<int, int>> seen;
  Pairs out;
  n = 0;
  int a, b;
  while (in >> a >> b) {
    // The vertex count grows before self-loops are dropped, so the text "5 5" yields n = 6 and no
    // edges.
    n = std::max({n, a + 1, b + 1});
    // The set is keyed by the smaller end first, so "2 1" after "1 2" counts as a repeat. The pair
    // stored in the result keeps the order in which it was written.
    if (a == b || !seen.insert({std::min(a, b), std::max(a, b)}).second) continue;
    out.emplace_back(a, b);
  }
  return out;
}

// Decomposes the edge list `text`, whose distinct edges are `edges` in order
// of first appearance, and compares every edge's trussness with igraph's.
void expect_igraph_trussness(const std::string& text, int n, const Pairs& edges, const std::string& what) {
  GraphStore gs;
  Status st = Readin_Graph_text(text, what, gs);
  // A failed ASSERT returns from this helper only; the calling test goes on with its next graph.
  ASSERT_TRUE(st.ok()) << st.error;
  truss_decompostion(gs);
  const std::vector<int> want = test::igraph_truss(n, edges);
  // The sizes must agree before the loop, which uses one index for gs.eg, gs.truss, edges and
  // want. This works because edge ids follow first appearance.
  ASSERT_EQ(gs.edges(), static_cast<int64_t>(edges.size())) << what;
  // Stays 0 when there are no edges, so an empty graph is expected to have maxtruss 0.
  int maxt = 0;
  for (size_t e = 0; e < edges.size(); ++e) {
    const auto [a, b] = edges[e];
    // The store keeps the smaller end first, whichever way the text wrote the pair.
    ASSERT_EQ(gs.eg[e].first, std::min(a, b)) << what << " edge " << e;
    ASSERT_EQ(gs.eg[e].second, std::max(a, b)) << what << " edge " << e;
    ASSERT_EQ(gs.truss[e], want[e]) << what << ": edge " << e << " (" << a << ", " << b << ")";
    maxt = std::max(maxt, want[e]);
  }
  EXPECT_EQ(gs.maxtruss, maxt) << what;
}

// The structure index at `path` must load back with igraph's trussness on
// every edge of `edges`, and with no other edge.
void expect_index_matches_igraph(const std::string& path, int n, const Pairs& edges, const std::string& what) {
  GraphStore ld;
  IndexFound found;
  Status st = Readin_index(path, ld, found);
  ASSERT_TRUE(st.ok()) << st.error;
  EXPECT_TRUE(found.complete()) << what;
  // Equal counts, together with finding each of the distinct pairs below, rule out extra edges in
  // the index.
  ASSERT_EQ(ld.edges(), static_cast<int64_t>(edges.size())) << what;
  const std::vector<int> want = test::igraph_truss(n, edges);
  for (size_t i = 0; i < edges.size(); ++i) {
    // Looked up by its ends rather than by position, so this check does not depend on how the
    // loaded index numbers its edges. A negative id means that the edge is absent.
    const int32_t e = find_edge(ld, edges[i].first, edges[i].second);
    ASSERT_GE(e, 0) << what << ": (" << edges[i].first << ", " << edges[i].second << ") missing";
    ASSERT_EQ(ld.truss[e], want[i]) << what << ": (" << edges[i].first << ", " << edges[i].second << ")";
  }
}

// Gives the program's path, or an empty string if it does not exist, so that a test can stop with
// a clear message before trying to run it.
std::string built(const std::string& program) {
  const std::string path = std::string(TK_BIN_DIR) + "/" + program;
  return std::filesystem::exists(path) ? path : "";
}

TEST(IgraphOracle, RandomGraphs) {
  struct Case {
    int n;
    double p;
    unsigned seed;
  } cases[] = {
      {6, 0.0, 1},    {12, 0.5, 2},   {30, 0.3, 3},    {40, 1.0, 4},  // empty and complete graphs included
      {50, 0.9, 5},   {80, 0.15, 6},  {120, 0.6, 7},   {200, 0.05, 8},
      {300, 0.1, 9},  {60, 0.75, 10}, {150, 0.35, 11},
  };
  // The pairs go straight to the comparison, so random_graph must give distinct pairs without
  // self-loops. Passing c.n keeps isolated vertices in igraph's graph. In the complete graph on 40
  // vertices each edge lies in 38 triangles, so its trussness is 40.
  for (const Case& c : cases) {
    const Pairs edges = test::random_graph(c.n, c.p, c.seed);
    std::ostringstream what;
    what << "G(" << c.n << ", " << c.p << ") seed " << c.seed;
    expect_igraph_trussness(test::edge_text(edges), c.n, edges, what.str());
  }
}

TEST(IgraphOracle, GeneratedGraphs) {
  ASSERT_FALSE(built("gen_graph").empty()) << "gen_graph is not built; build every target before the tests";
  const std::vector<std::vector<std::string>> runs = {
      {"rmat", "--edges", "4000", "--seed", "1"},
      {"rmat", "--edges", "6000", "--scale", "9", "--seed", "2"},  // dense: almost a quarter of all pairs
      {"rmat", "--edges", "3000", "--a", "0.45", "--b", "0.15", "--c", "0.15", "--no-permute", "--seed", "3"},
      {"clustered", "--n", "600", "--seed", "4"},
      {"clustered", "--n", "400", "--group-min", "20", "--group-max", "60", "--p-in", "0.8", "--cover", "0.9",
       "--degree", "6", "--seed", "5"},
  };
  test::TempDir dir;
  // Copied because the output path is appended to the arguments; the label is built first and so
  // leaves the temporary path out of failure messages.
  for (std::vector<std::string> args : runs) {
    std::string what;
    for (const std::string& a : args) what += a + " ";
    args.insert(args.end(), {"--out", dir.file("g")});
    test::RunResult r = test::run_program("gen_graph", args);
    ASSERT_EQ(r.status, 0) << what << r.err;
    const std::string text = test::read_text(dir.file("g"));
    int n = 0;
    // Comparing line breaks with distinct pairs proves that the generator wrote one new edge per
    // line: a repeat, a self-loop or a header line would make the break count larger.
    const Pairs edges = distinct_pairs(text, n);
    // Without --raw every pair is a distinct edge.
    EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')), edges.size()) << what;
    expect_igraph_trussness(text, n, edges, what);
  }
}

TEST(IgraphOracle, StructIndexOnRawPairs) {
  ASSERT_FALSE(built("gen_graph").empty()) << "gen_graph is not built; build every target before the tests";
  test::TempDir dir;
  const std::vector<std::string> graph = {"clustered", "--n", "500", "--group-min", "10", "--group-max", "30",
                                          "--p-in", "0.7", "--seed", "6"};
  // Both runs share the same arguments and seed and differ only in --raw and the output path,
  // which makes their indexes comparable at the end.
  std::vector<std::string> raw = graph, plain = graph;
  raw.insert(raw.end(), {"--raw", "--out", dir.file("raw")});
  plain.insert(plain.end(), {"--out", dir.file("plain")});
  ASSERT_EQ(test::run_program("gen_graph", raw).status, 0);
  ASSERT_EQ(test::run_program("gen_graph", plain).status, 0);

  const std::string text = test::read_text(dir.file("raw"));
  int n = 0;
  const Pairs edges = distinct_pairs(text, n);
  std::istringstream in(text);
  // Counts what the reader has to discard. For the lines "1 1", "1 2" and "2 1" this gives 3 pairs
  // and 1 loop against 1 distinct edge, so 3 - 1 > 1 shows a repeat. Without these checks the test
  // could pass on a file with nothing to discard.
  int a, b, loops = 0, pairs = 0;
  while (in >> a >> b) {
    ++pairs;
    loops += a == b;
  }
  ASSERT_GT(loops, 0) << "the raw file should hold self-loops";
  ASSERT_GT(pairs - loops, static_cast<int>(edges.size())) << "the raw file should hold repeats";

  test::RunResult r = test::run_program("struct_index", {dir.file("raw"), dir.file("raw.idx")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Finish: Structure-Index-Construction.\nRunning Time="), std::string::npos) << r.out;
  expect_index_matches_igraph(dir.file("raw.idx"), n, edges, "raw clustered graph");

  // Repeats and self-loops are all the raw file adds: the same first
  // appearances give the same index.
  ASSERT_EQ(test::run_program("struct_index", {dir.file("plain"), dir.file("plain.idx")}).status, 0);
  EXPECT_EQ(test::read_text(dir.file("raw.idx")), test::read_text(dir.file("plain.idx")));
}

TEST(IgraphOracle, SharedRealGraphs) {
  const std::string data = test::shared_data_dir();
  if (data.empty()) GTEST_SKIP() << "the shared data folder ../shared/data is absent; real graphs not checked";
  test::TempDir dir;
  // An absent graph is passed over with a note, and the test as a whole is marked skipped only if
  // none was found.
  int checked = 0;
  for (const char* name : {"karate", "dolphins", "football", "email-Eu-core"}) {
    const std::string edges_path = data + "/" + name + "/edges.txt";
    if (!std::filesystem::exists(edges_path)) {
      std::cout << "[ skipped  ] " << name << ": " << edges_path << " is absent\n";
      continue;
    }
    int n = 0;
    const Pairs edges = distinct_pairs(test::read_text(edges_path), n);
    // Also catches a file that opens with a comment line, from which distinct_pairs would take no
    // pair at all.
    ASSERT_FALSE(edges.empty()) << name;
    test::RunResult r = test::run_program("struct_index", {edges_path, dir.file(name)});
    ASSERT_EQ(r.status, 0) << name << ": " << r.err;
    expect_index_matches_igraph(dir.file(name), n, edges, name);
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "none of the small real graphs is present in " << data;
}

#else

// Keeps the missing comparison visible in the test report when igraph is not available at build
// time.
TEST(IgraphOracle, Skipped) { GTEST_SKIP() << "built without libigraph-dev: trussness not compared with igraph"; }

#endif

}  // namespace
}  // namespace tk
