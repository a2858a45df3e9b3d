// The tools around the pipeline: the planted-community generator, the
// evaluation of answers against the planted truth, and the DOT drawing.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <utility>

#include "graph/edge_list.hpp"
#include "query/query_file.hpp"
#include "test_support.hpp"
#include "tools/tool_io.hpp"

namespace tk::test {
namespace {

// The same-seed test compares exactly these files, so an output missing from this list is not
// checked for repeatability.
const char* const kGenerated[] = {"edges.txt", "keywords.txt", "communities.txt", "queries.txt", "queries.truth"};

// Whether every tag of an XML text is closed in order (self-closing ones
// aside): enough to know that a browser draws the whole picture.
bool tags_balanced(const std::string& xml) {
  // Names of the tags still open, innermost last. Matching against the last one rejects crossed
  // tags such as <a><b></a></b>, which merely counting openings and closings would accept.
  std::vector<std::string> open;
  for (size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
    // A tag ends at the first '>' after its '<', so the check relies on attribute values holding
    // no raw '>'. A '<' that is never closed fails the whole text.
    const size_t end = xml.find('>', at);
    if (end == std::string::npos) return false;
    const std::string tag = xml.substr(at + 1, end - at - 1);
    if (tag.empty() || tag[0] == '?' || tag[0] == '!' || tag.back() == '/') continue;
    // The name runs from after a leading slash to the first white space. "font color=..." gives
    // "font"; in "/td" nothing is found, and substr cuts the huge length down to the end, giving
    // "td".
    const std::string name = tag.substr(tag[0] == '/' ? 1 : 0, tag.find_first_of(" \t\n") - (tag[0] == '/' ? 1 : 0));
    if (tag[0] != '/') {
      open.push_back(name);
    } else {
      if (open.empty() || open.back() != name) return false;
      open.pop_back();
    }
  }
  // Tags left open fail here. A text without any tag passes, so callers also have to look for the
  // content they expect.
  return open.empty();
}

RunResult generate(const TempDir& tmp, const std::string& name, const std::string& seed) {
  // The next tests depend on these figures: the density test expects about 3000 edges and exactly
  // 40 queries. Change them together.
  return run_program("gen_planted", {"--out", tmp.file(name), "--seed", seed, "--size", "3", "--queries", "40"});
}

TEST(GenPlanted, SameSeedSameBytesOtherSeedOtherGraph) {
  TempDir tmp;
  // Directories a and b share a seed and must match; c has another one. The first element names
  // its type so that the plain braces after it can convert to the same pair.
  for (auto [dir, seed] : {std::pair{"a", "11"}, {"b", "11"}, {"c", "12"}}) {
    RunResult r = generate(tmp, dir, seed);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  for (const char* f : kGenerated) {
    std::string a = read_text(tmp.file(std::string("a/") + f));
    // Two empty files would compare equal, so emptiness is ruled out first.
    EXPECT_FALSE(a.empty()) << f;
    EXPECT_EQ(a, read_text(tmp.file(std::string("b/") + f))) << f;
  }
  EXPECT_NE(read_text(tmp.file("a/edges.txt")), read_text(tmp.file("c/edges.txt")));
  EXPECT_NE(read_text(tmp.file("a/keywords.txt")), read_text(tmp.file("c/keywords.txt")));
}

TEST(GenPlanted, CommunitiesAreDenseAndQueriesComeFromThem) {
  TempDir tmp;
  RunResult r = generate(tmp, "g", "5");
  ASSERT_EQ(r.status, 0) << r.err;
  GraphStore gs;
  ASSERT_TRUE(Readin_Graph(tmp.file("g/edges.txt"), gs).ok());
  std::vector<std::vector<int32_t>> planted;
  ASSERT_TRUE(tools::read_planted(tmp.file("g/communities.txt"), planted).ok());
  EXPECT_NEAR(static_cast<double>(gs.edges()), 3000, 300);

  // Community of each vertex, by its position in communities.txt, or -1 while it has none. Filling
  // it also proves the communities disjoint, since a vertex met a second time no longer holds -1.
  std::vector<int32_t> of(gs.n, -1);
  for (size_t c = 0; c < planted.size(); ++c)
    for (int32_t v : planted[c]) {
      ASSERT_EQ(of[v], -1) << "vertex " << v << " in two communities";
      of[v] = static_cast<int32_t>(c);
    }
  int64_t internal = 0, in_triangle = 0;
  for (const edge_pair& e : gs.eg) {
    if (of[e.first] != of[e.second]) continue;
    ++internal;
    // Looks for a third vertex of the same community joined to both ends of the edge. The break
    // counts an edge once however many triangles it is in, which keeps in_triangle at most
    // internal.
    for (const endpoint& x : adj(gs, e.first))
      if (of[x.u] == of[e.first] && find_edge(gs, x.u, e.second) >= 0) {
        ++in_triangle;
        break;
      }
  }
  // Both bounds are in whole numbers: of 3000 edges more than 2400 must be internal, and of 2401
  // internal ones more than 2280 must lie in a triangle.
  EXPECT_GT(internal, gs.edges() * 8 / 10);        // sparsely linked to each other
  EXPECT_GT(in_triangle, internal * 95 / 100);     // dense inside

  QueryLists Q, W;
  ASSERT_TRUE(Readin_query(tmp.file("g/queries.txt"), Q, W).ok());
  std::vector<int32_t> truth;
  ASSERT_TRUE(tools::read_ints(tmp.file("g/queries.truth"), 0, 1000000, "community", truth).ok());
  ASSERT_EQ(Q.size(), 40u);
  // Checked before the loop because truth is indexed by query number there.
  ASSERT_EQ(truth.size(), Q.size());
  for (size_t i = 0; i < Q.size(); ++i) {
    EXPECT_TRUE(Q[i].size() >= 1 && Q[i].size() <= 3 && W[i].size() >= 1 && W[i].size() <= 3);
    // Every vertex of a query must lie in the one community its truth line names, counted from 0
    // in the order of communities.txt.
    for (int32_t v : Q[i]) EXPECT_EQ(of[v], truth[i]) << "query " << i + 1;
  }
}

TEST(Evaluate, FiguresOfAKnownAnswer) {
  TempDir tmp;
  write_text(tmp.file("planted"), "0 1 2 3\n4 5 6 7 8\n");
  // After the number of queries, each query gives its vertex and keyword counts, then the
  // vertices, then the keywords: query 1 is vertex 0 with keywords 10 and 11, query 2 is vertex 4
  // with keyword 20.
  write_text(tmp.file("queries"), "2\n1 2\n0\n10 11\n1 1\n4\n20\n");
  write_text(tmp.file("truth"), "0\n1\n");
  write_text(tmp.file("keywords"), "6\n0 2 10 11\n1 1 10\n2 1 11\n9 1 10\n4 2 20 3\n5 1 20\n");
  // bulk: {0,1,2,9} against {0,1,2,3}; nothing for the second query.
  write_text(tmp.file("bulk"), "2\n#1 4\n0 1 2 9 \n#2 0\n\n");
  // other: the planted community itself, then two of five.
  write_text(tmp.file("other"), "2\n#1 4\n0 1 2 3 \n#2 2\n4 5 \n");
  // Only query 1 has a line here, so query 2 shows "-" for kmax and the summary's k is 5.0 from
  // query 1 alone. The bulk answer comes without such a file and shows "-" throughout.
  write_text(tmp.file("other.stats"), "#1 10 0 0.00100 0 \t 0 0 4 5 5\n");
  std::vector<std::string> common = {tmp.file("planted"), tmp.file("queries"), tmp.file("truth"), tmp.file("keywords"),
                                     "bulk=" + tmp.file("bulk"), "other=" + tmp.file("other") + "," + tmp.file("other.stats")};

  std::vector<std::string> args = {"--tsv"};
  args.insert(args.end(), common.begin(), common.end());
  RunResult r = run_program("evaluate", args);
  // Vertex 9 is outside the planted community but carries keyword 10, so it lowers bulk's
  // precision to 3/4 while raising its score: 10 is on 0, 1 and 9, and 11 on 0 and 2. For other's
  // second answer, precision 2/2 and recall 2/5 give F1 0.8 / 1.4 = 0.571429.
  ASSERT_EQ(r.status, 0) << r.err;
  // Scores: (3^2 + 2^2) / 4, (2^2 + 2^2) / 4 and 2^2 / 2.
  EXPECT_EQ(r.out,
            "query\tplanted\tlabel\tsize\tkmax\tprecision\trecall\tf1\tscore\n"
            "1\t0\tbulk\t4\t-\t0.750000\t0.750000\t0.750000\t3.250000\n"
            "1\t0\tother\t4\t5\t1.000000\t1.000000\t1.000000\t2.000000\n"
            "2\t1\tbulk\t0\t-\t0.000000\t0.000000\t0.000000\t0.000000\n"
            "2\t1\tother\t2\t-\t1.000000\t0.400000\t0.571429\t2.000000\n");

  args = {"--summary"};
  args.insert(args.end(), common.begin(), common.end());
  r = run_program("evaluate", args);
  // Means are taken over both queries, the empty answer counting as zeros: bulk's F1 is 0.75 / 2 =
  // 0.375 and its score 3.25 / 2 = 1.625, an exact tie that prints as 1.62.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "method  queries  empty   size     k   prec    rec     F1    score\n"
            "bulk          2      1      2     -  0.375  0.375  0.375     1.62\n"
            "other         2      0      3   5.0  1.000  0.700  0.786     2.00\n");
}

TEST(Evaluate, ChartOfAKnownAnswer) {
  TempDir tmp;
  // The second community's 5 vertices outnumber every answer, the largest having 4, so it is a
  // planted size that sets the end of the size axis.
  write_text(tmp.file("planted"), "0 1 2 3\n4 5 6 7 8\n");
  write_text(tmp.file("queries"), "2\n1 2\n0\n10 11\n1 1\n4\n20\n");
  write_text(tmp.file("truth"), "0\n1\n");
  write_text(tmp.file("keywords"), "6\n0 2 10 11\n1 1 10\n2 1 11\n9 1 10\n4 2 20 3\n5 1 20\n");
  // The empty second answer must still get its F1 bar, of height 0.0, rather than be left out.
  write_text(tmp.file("bulk"), "2\n#1 4\n0 1 2 9 \n#2 0\n\n");
  write_text(tmp.file("other"), "2\n#1 4\n0 1 2 3 \n#2 2\n4 5 \n");
  const std::vector<std::string> inputs = {tmp.file("planted"), tmp.file("queries"), tmp.file("truth"),
                                           tmp.file("keywords"), "bulk=" + tmp.file("bulk"),
                                           "other=" + tmp.file("other")};
  auto run = [&](const std::string& chart) {
    std::vector<std::string> args = {"--summary", "--chart", chart};
    args.insert(args.end(), inputs.begin(), inputs.end());
    return run_program("evaluate", args);
  };
  std::vector<std::string> plain = {"--summary"};
  plain.insert(plain.end(), inputs.begin(), inputs.end());
  const RunResult without = run_program("evaluate", plain);
  const RunResult with = run(tmp.file("a.svg"));
  ASSERT_EQ(with.status, 0) << with.err;
  EXPECT_EQ(with.out, without.out);  // the report is the same with a chart
  // A second run on the same inputs, to show that the drawing is the same byte for byte.
  ASSERT_EQ(run(tmp.file("b.svg")).status, 0);
  const std::string svg = read_text(tmp.file("a.svg"));
  EXPECT_EQ(svg, read_text(tmp.file("b.svg")));
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
  EXPECT_TRUE(tags_balanced(svg));

  // F1 bars are 150 pixels at F1 1; the size axis ends at 5 (the largest
  // size, 5, is a round number), so 4 vertices are 120 pixels.
  for (const char* part : {"height=\"112.5\" fill=\"#1b9e77\"><title>query 1, bulk: F1 0.750</title>",
                           "height=\"150.0\" fill=\"#d95f02\"><title>query 1, other: F1 1.000</title>",
                           "height=\"0.0\" fill=\"#1b9e77\"><title>query 2, bulk: F1 0.000</title>",
                           "height=\"85.7\" fill=\"#d95f02\"><title>query 2, other: F1 0.571</title>",
                           "height=\"120.0\" fill=\"#1b9e77\"><title>query 1, bulk: 4 vertices</title>",
                           "height=\"60.0\" fill=\"#d95f02\"><title>query 2, other: 2 vertices</title>",
                           "<title>query 2: planted community of 5 vertices</title>", ">bulk (mean F1 0.375)<",
                           ">other (mean F1 0.786)<"})
    EXPECT_NE(svg.find(part), std::string::npos) << part;

  // The chart never replaces an input.
  const RunResult over = run(tmp.file("other"));
  // The chart path here is also the input of "other". The status alone would not show that the
  // file was left untouched, so its content is compared as well.
  EXPECT_EQ(over.status, 2) << over.err;
  EXPECT_EQ(read_text(tmp.file("other")), "2\n#1 4\n0 1 2 3 \n#2 2\n4 5 \n");
}

TEST(CommunityDot, NamesExactlyTheCommunityAndItsEdges) {
  TempDir tmp;
  // A 4-clique 0..3 with a tail 3-4 and edges leaving the community.
  write_text(tmp.file("edges"), "0 1\n0 2\n0 3\n1 2\n1 3\n2 3\n3 4\n4 5\n2 5\n0 6\n");
  // community_dot reads the index written here, so this has to succeed first.
  ASSERT_EQ(run_program("struct_index", {tmp.file("edges"), tmp.file("index")}).status, 0);
  write_text(tmp.file("keywords"), "2\n0 1 7\n4 2 7 8\n");
  write_text(tmp.file("queries"), "1\n1 1\n0\n7\n");
  // Vertices 0 to 4 keep the six clique edges and 3-4; the edges 4-5, 2-5 and 0-6 lead outside and
  // must not be drawn.
  write_text(tmp.file("community"), "1\n#1 5\n0 1 2 3 4 \n");
  RunResult r = run_program("community_dot", {"--no-render", tmp.file("index"), tmp.file("keywords"),
                                              tmp.file("queries"), tmp.file("community"), "1", tmp.file("c.dot")});
  ASSERT_EQ(r.status, 0) << r.err;

  // Sets make the order of lines in the drawing irrelevant, while the comparisons below still
  // catch a missing or extra vertex or edge.
  std::set<int> nodes;
  std::set<std::pair<int, int>> edges;
  std::istringstream dot(read_text(tmp.file("c.dot")));
  for (std::string line; std::getline(dot, line);) {
    int a, b, t;
    char rest[64];
    // Edges have to be tried before vertices: sscanf returns 1 for the vertex pattern as soon as
    // it has read a number, so an edge line would pass as a vertex too. The width 63 leaves room
    // for the terminator in rest.
    if (std::sscanf(line.c_str(), " %d -- %d [%63[^]]", &a, &b, rest) == 3) {
      edges.insert({a, b});
      ASSERT_NE(line.find("trussness"), std::string::npos);
      // Skips the 9 letters of "trussness" to reach the number; the assertion before it makes sure
      // the word is there.
      std::sscanf(line.c_str() + line.find("trussness") + 9, "%d", &t);
      // The only edge ending at 4 is 3-4, which is in no triangle and has trussness 2. Each clique
      // edge is in two triangles and has 4.
      EXPECT_EQ(t, b == 4 ? 2 : 4) << line;
    } else if (std::sscanf(line.c_str(), " %d [", &a) == 1) {
      nodes.insert(a);
      // Vertex 0 is the only query vertex, so it alone may have the double ring.
      EXPECT_EQ(line.find("doublecircle") != std::string::npos, a == 0) << line;
    }
  }
  EXPECT_EQ(nodes, (std::set<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(edges, (std::set<std::pair<int, int>>{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}, {3, 4}}));

  // The legend: the fills for 0 and 1 of the one query keyword, the ring,
  // a sample line for trussness 2 (thin) and 4 (wide), and the keyword.
  const std::string text = read_text(tmp.file("c.dot"));
  for (const char* part : {"<b>query 1: 5 vertices, 7 edges</b>", "bgcolor=\"#ffffff\"><font>0</font>",
                           "bgcolor=\"#7f0000\"><font color=\"#ffffff\">1</font>", "double ring: a query vertex",
                           "height=\"1\" bgcolor=\"#c6dbef\"></td></tr><tr><td>2</td>",
                           "height=\"4\" bgcolor=\"#08519c\"></td></tr><tr><td>4</td>", "query keywords: 7</td>"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
  // The 7 is the length of "label=<". The outer brackets are DOT's own delimiters, not tags, so
  // they are cut off before the balance check.
  const size_t label = text.find("label=<") + 7;  // the HTML-like label between < and >
  EXPECT_TRUE(tags_balanced(text.substr(label, text.find(">];", label) - label)));

  // Graphviz, where installed, draws the legend too.
  r = run_program("community_dot", {tmp.file("index"), tmp.file("keywords"), tmp.file("queries"),
                                    tmp.file("community"), "1", tmp.file("d.dot")});
  ASSERT_EQ(r.status, 0) << r.err;
  // The run must succeed even without a layout program. Skipping this late gives up only the two
  // checks on the rendered picture.
  if (r.out.find("rendered") == std::string::npos) GTEST_SKIP() << "no Graphviz layout program on PATH";
  const std::string svg = read_text(tmp.file("d.svg"));
  EXPECT_NE(svg.find("double ring: a query vertex"), std::string::npos);
  EXPECT_NE(svg.find("query keywords: 7"), std::string::npos);
}

}  // namespace
}  // namespace tk::test
