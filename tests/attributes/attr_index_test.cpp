#include <gtest/gtest.h>

#include <map>

#include "attributes/attr_index.hpp"
#include "fixtures.hpp"

namespace tk {
namespace {

using Attr = std::map<int, int>;

Attr attr_map(const AttrTruss& at, const GraphStore& gs, int a, int b) {
  Attr m;
  for (const keyword_truss& p : attr_of(at, find_edge(gs, a, b))) m[p.keyword] = p.truss;
  return m;
}

// Runs the writer into a temporary file; returns the file's text.
std::string construct(GraphStore& gs, const KeywordStore& ks, AttrTruss& at) {
  test::TempDir dir;
  Status st = Construct_index(gs, ks, dir.file("attr"), at);
  EXPECT_TRUE(st.ok()) << st.error;
  return test::read_text(dir.file("attr"));
}

Status load(const std::string& text, const GraphStore& gs, AttrTruss& at, AttrIndexFound* out = nullptr) {
  AttrIndexFound found;
  Status st = Read_AttrIndex_text(text, "attr", gs, at, found);
  if (out) *out = found;
  return st;
}

TEST(ConstructIndex, WorkedExampleFileAndLoad) {
  GraphStore gs = test::indexed_graph(test::kCliqueAndTriangle);
  // Vertex 1 carries both keywords: its line in keyword 2's block lists only
  // keyword 2's edge.
  KeywordStore ks = test::keywords("5\n0 1 1\n1 2 2 1\n2 1 1\n3 1 2\n4 1 1\n", gs);
  AttrTruss at;
  const std::string file = construct(gs, ks, at);
  EXPECT_EQ(file,
            "2\n"
            "1 4\n0\t1 3\t4 3\t2 3\t-1\n1\t4 3\t2 3\t-1\n2\t-1\n4\t-1\n"
            "2 2\n1\t3 2\t-1\n3\t-1\n");

  AttrTruss back;
  AttrIndexFound found;
  ASSERT_TRUE(load(file, gs, back, &found).ok());
  EXPECT_EQ(found.largest_keyword, 2);
  EXPECT_EQ(found.skipped, 0);
  for (const AttrTruss* t : {&at, &back}) {
    for (auto [a, b] : std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {0, 4}, {1, 2}, {1, 4}})
      EXPECT_EQ(attr_map(*t, gs, a, b), (Attr{{1, 3}})) << a << " " << b;
    EXPECT_EQ(attr_map(*t, gs, 3, 1), (Attr{{2, 2}}));
    EXPECT_EQ(attr_map(*t, gs, 0, 3), Attr{});
    EXPECT_EQ(attr_map(*t, gs, 2, 3), Attr{});
    EXPECT_EQ(attr_truss_get(*t, find_edge(gs, 1, 4), 1), 3);
    EXPECT_EQ(attr_truss_get(*t, find_edge(gs, 1, 4), 2), -1);
    EXPECT_EQ(attr_truss_get(*t, find_edge(gs, 1, 3), 2), 2);
  }
}

TEST(ConstructIndex, SmallKeywordSubgraphs) {
  // Triangle 0, 1, 2 with the pendant edge 2-3, and an isolated pair 4-5.
  GraphStore gs = test::indexed_graph("0 1\n1 2\n0 2\n2 3\n4 5\n");
  struct Case {
    const char* keywords;
    const char* file;
  } cases[] = {
      // Triangle and pendant; vertex 1 named twice gets two identical lines.
      {"4\n0 1 3\n1 2 3 3\n2 1 3\n3 1 3\n", "3\n3 5\n0\t1 3\t2 3\t-1\n1\t2 3\t-1\n1\t2 3\t-1\n2\t3 2\t-1\n3\t-1\n"},
      // No edge among the keyword's vertices; ids start at 1, none is 0.
      {"2\n0 1 2\n3 1 2\n", "2\n2 2\n0\t-1\n3\t-1\n"},
      // Keyword 0 in use: the header (1) is below the number of blocks (2).
      {"3\n4 2 1 0\n5 1 0\n0 1 1\n", "1\n0 2\n4\t5 2\t-1\n5\t-1\n1 2\n4\t-1\n0\t-1\n"},
      // Nothing at all.
      {"0\n", "0\n"},
  };
  for (const Case& c : cases) {
    KeywordStore ks = test::keywords(c.keywords, gs);
    AttrTruss at;
    const std::string file = construct(gs, ks, at);
    EXPECT_EQ(file, c.file) << c.keywords;
    AttrTruss back;
    ASSERT_TRUE(load(file, gs, back).ok());
    EXPECT_EQ(back.off, at.off) << c.keywords;
    ASSERT_EQ(back.items.size(), at.items.size()) << c.keywords;
    for (size_t i = 0; i < at.items.size(); ++i) {
      EXPECT_EQ(back.items[i].keyword, at.items[i].keyword);
      EXPECT_EQ(back.items[i].truss, at.items[i].truss);
    }
  }
  // The block of the largest keyword loads although keyword 0 takes a block.
  AttrTruss at;
  ASSERT_TRUE(load("1\n0 2\n4\t5 2\t-1\n5\t-1\n1 1\n0\t1 7\t-1\n", gs, at).ok());
  EXPECT_EQ(attr_map(at, gs, 0, 1), (Attr{{1, 7}}));
  EXPECT_EQ(attr_map(at, gs, 5, 4), (Attr{{0, 2}}));
}

TEST(ReadAttrIndex, RepeatsOrderSkipsAndReload) {
  GraphStore gs = test::indexed_graph(test::kCliqueAndTriangle);
  AttrTruss at;
  AttrIndexFound found;

  // Header 0 and no block: every edge empty.
  ASSERT_TRUE(load("0\n", gs, at).ok());
  ASSERT_EQ(at.off.size(), static_cast<size_t>(gs.edges()) + 1);
  EXPECT_TRUE(at.items.empty());

  // The later value wins; blocks out of order still give sorted keywords.
  ASSERT_TRUE(load("3\n3 1\n0\t1 4\t-1\n1 2\n0\t1 3\t-1\n1\t0 5\t2 3\t-1\n", gs, at).ok());
  EXPECT_EQ(attr_map(at, gs, 0, 1), (Attr{{1, 5}, {3, 4}}));
  EXPECT_EQ(attr_map(at, gs, 1, 2), (Attr{{1, 3}}));
  EXPECT_EQ(attr_truss_get(at, find_edge(gs, 0, 1), 3), 4);

  // Loading again replaces everything.
  ASSERT_TRUE(load("2\n2 1\n2\t3 9\t-1\n", gs, at).ok());
  EXPECT_EQ(attr_map(at, gs, 0, 1), Attr{});
  EXPECT_EQ(attr_map(at, gs, 2, 3), (Attr{{2, 9}}));

  // Pairs that are not edges ((2, 4), (3, 3)) are skipped and counted.
  const std::string skips = "1\n1 2\n2\t4 3\t3 3\t-1\n3\t3 3\t0 4\t-1\n";
  ASSERT_TRUE(load(skips, gs, at, &found).ok());
  EXPECT_EQ(found.skipped, 2);
  EXPECT_EQ(attr_map(at, gs, 2, 3), (Attr{{1, 3}}));
  EXPECT_EQ(attr_map(at, gs, 0, 3), (Attr{{1, 4}}));
}

TEST(ReadAttrIndex, MalformedFilesNameTheLine) {
  GraphStore gs = test::indexed_graph(test::kCliqueAndTriangle);
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "attr:1: file ends where largest keyword id"},
      {"x\n", "attr:1: largest keyword id expected, found 'x'"},
      {"-1\n", "attr:1: largest keyword id -1"},
      {"1\n-3 1\n0\t-1\n", "attr:2: keyword id -3"},
      {"1\n1 -1\n", "attr:2: vertex-line count -1"},
      {"1\n1\n", "file ends where vertex-line count"},
      {"1\n1 2\n0\t1 3\t-1\n", "attr:4: file ends where vertex id"},
      {"1\n1 1\n7\t-1\n", "attr:3: vertex id 7 is out of range"},
      {"1\n1 1\n0\t9 3\t-1\n", "attr:3: neighbour id or -1 9 is out of range"},
      {"1\n1 1\n0\t1 3\t", "attr:3: file ends where neighbour id or -1"},
      {"1\n1 1\n0\t1", "attr:3: file ends where trussness"},
      {"1\n1 1\n0\t1 3x\t-1\n", "attr:3: trussness expected, found '3x'"},
      {"1\n1 1\n0\t1 3\t-1\n2 1\n1\t0 x\t-1\n", "attr:5: trussness expected"},
      // Whole lines: the header alone, "x c", a vertex line ending in -1.
      {"1 1\n0\t-1\n", "attr:1: 2 fields: the header line holds the largest keyword id alone"},
      {"1\n1 1 0\t-1\n", "attr:2: 4 fields: a block line holds a keyword id and its vertex-line count"},
      {"1\n1 1\n0\t1\n3\t-1\n", "attr:3: line ends where trussness was expected"},
      {"1\n1 1\n0\t1 3\t\n-1\n", "attr:3: line ends before its -1: a vertex line is"},
      {"1\n1 2\n0\t1 3\t-1 1\t-1\n", "attr:3: 2 fields after the -1"},
  };
  for (const Case& c : cases) {
    AttrTruss at;
    Status st = load(c.text, gs, at);
    ASSERT_FALSE(st.ok()) << c.text;
    EXPECT_NE(st.error.find(c.message), std::string::npos) << c.text << " -> " << st.error;
    EXPECT_TRUE(at.off.empty());
  }
}

}  // namespace
}  // namespace tk
