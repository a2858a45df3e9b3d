// The attribute index reader's fast way, taken for the writer's own layout,
// against the plain reader it falls back to for everything else: on written
// files and on a table of edits to them, the same table, the same findings
// and the same message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attributes/attr_index.hpp"
#include "fixtures.hpp"

namespace tk {
namespace {

// Joins the raw bytes of both arrays, so two tables compare equal only if they hold the same
// entries in the same order. The factors 4 and 8 are the element sizes in bytes and have to follow
// if those types change.
std::string table_bytes(const AttrTruss& at) {
  return std::string(reinterpret_cast<const char*>(at.off.data()), at.off.size() * 4) + "|" +
         std::string(reinterpret_cast<const char*>(at.items.data()), at.items.size() * 8);
}

// Reads one text both ways. The error texts and findings must agree even when reading fails; the
// tables are compared only when both succeed, so nothing is asked of a table left by a failed
// read.
void expect_same_table(const GraphStore& gs, const std::string& text, const std::string& what) {
  AttrTruss fast, plain;
  AttrIndexFound fast_found, plain_found;
  const Status a = Read_AttrIndex_text(text, "attr", gs, fast, fast_found);
  const Status b = Read_AttrIndex_text_plain(text, "attr", gs, plain, plain_found);
  EXPECT_EQ(a.error, b.error) << what;
  EXPECT_EQ(fast_found.largest_keyword, plain_found.largest_keyword) << what;
  EXPECT_EQ(fast_found.skipped, plain_found.skipped) << what;
  if (a.ok() && b.ok()) {
    // Compared inside EXPECT_TRUE so that a mismatch prints `what` and not two long runs of binary
    // data.
    EXPECT_TRUE(table_bytes(fast) == table_bytes(plain)) << what;
  }
}

TEST(AttrFastReader, AsThePlainReader) {
  for (unsigned seed : {1u, 2u}) {
    const GraphStore gs = test::indexed_graph(test::edge_text(test::random_graph(60, 0.2, seed)));
    std::string kw = "60\n";
    for (int v = 0; v < 60; ++v) {
      // Gives each vertex 1 to 3 keywords below 6. With seed 1, vertex 0 gets the line "0 2 1 4"
      // and vertex 1 gets "1 3 0 3 0": a third keyword always repeats the first, since j * 3 has
      // then grown by 6.
      const int c = 1 + (v * 7 + static_cast<int>(seed)) % 3;
      kw += std::to_string(v) + " " + std::to_string(c);
      for (int j = 0; j < c; ++j) kw.append(" ").append(std::to_string((v * 5 + j * 3 + static_cast<int>(seed)) % 6));
      kw += "\n";
    }
    const KeywordStore ks = test::keywords(kw, gs);
    // The index is built from a copy, so gs, against which every case is read, stays as it was.
    GraphStore work = gs;
    test::TempDir dir;
    ASSERT_TRUE(Construct_index(work, ks, dir.file("attr")).ok());
    const std::string text = test::read_text(dir.file("attr"));
    std::vector<std::string> lines = test::lines_of(text);
    ASSERT_GT(lines.size(), 10u);
    // An item of the first vertex line with an item, repeated, and pointed
    // at a pair that is no edge.
    size_t li = 2;
    while (li < lines.size() && lines[li].find(' ') == std::string::npos) ++li;
    // Without a line that holds an item, lines[li] below would lie past the end.
    ASSERT_LT(li, lines.size());
    const std::string line = lines[li];
    const size_t tab = line.find('\t'), next_tab = line.find('\t', tab + 1);
    // The length takes in the closing tab, so the item can be spliced in as it is: from "0\t1
    // 4\t-1" it is "1 4\t".
    const std::string item = line.substr(tab + 1, next_tab - tab);
    std::vector<std::string> repeated = lines, no_edge = lines, short_block = lines;
    // For that line this gives "0\t1 4\t1 4\t-1".
    repeated[li] = line.substr(0, tab + 1) + item + line.substr(tab + 1);
    // Pairs the vertex with itself, as in "0\t0 7\t1 4\t-1".
    no_edge[li] = line.substr(0, tab + 1) + line.substr(0, tab) + " 7\t" + line.substr(tab + 1);
    short_block.erase(short_block.begin() + static_cast<long>(li));
    // No case says whether its text is valid; only agreement between the readers is tested. The
    // negative trussness case keeps the neighbour and swaps the value, so "1 4\t" becomes "1
    // -3\t". Vertex ids run from 0 to 59, which makes 60 the first one out of range.
    const struct {
      const char* what;
      std::string text;
    } cases[] = {
        {"as written", text},
        {"an item repeated", test::joined(repeated)},
        {"a pair that is no edge", test::joined(no_edge)},
        {"a block one line short", test::joined(short_block)},
        {"negative trussness", test::replaced(text, item, item.substr(0, item.find(' ') + 1) + "-3\t", false)},
        {"spaces for tabs", test::replaced(text, "\t", " ", true)},
        {"CRLF", test::replaced(text, "\n", "\r\n", true)},
        {"a blank line", lines[0] + "\n" + text.substr(lines[0].size())},
        {"no last line break", text.substr(0, text.size() - 1)},
        {"cut inside a line", text.substr(0, text.size() - 5)},
        {"a letter", test::replaced(text, "\t-1", "\tx", false)},
        {"a long number", test::replaced(text, "\t", "\t0000000000", false)},
        {"a field after -1", test::replaced(text, "-1\n", "-1 5\n", false)},
        {"a vertex out of range", test::replaced(text, "\n0\t", "\n60\t", false)},
        {"header only", lines[0]},
        {"empty", ""},
        {"repeats, blocks out of order, both orientations", "3\n3 1\n0\t1 4\t-1\n1 2\n0\t1 3\t-1\n1\t0 5\t2 3\t-1\n"},
    };
    for (const auto& c : cases) expect_same_table(gs, c.text, c.what);
  }
}

// Covers the keyword number and all four arrays, with bars between them. The element size comes
// from sizeof, which doesn't evaluate v[0], so an empty array is no problem.
std::string store_text(const KeywordStore& ks) {
  auto raw = [](const auto& v) {
    return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(v[0]));
  };
  return std::to_string(ks.kwn) + "|" + raw(ks.kw_off) + "|" + raw(ks.kw) + "|" + raw(ks.kwnode_off) + "|" +
         raw(ks.kwnode);
}

// A blank before every line break keeps what the keyword file says but
// takes it off the fast way, so the plain way reads it.
TEST(KeywordFastReader, AsThePlainReader) {
  const GraphStore gs = test::indexed_graph(test::edge_text(test::random_graph(40, 0.2, 5)));
  std::string written = "40\n";
  for (int v = 0; v < 40; ++v) {
    // Cycles through 0 to 3 keywords, so every fourth vertex has none. Vertex 7 gets "7 3 3 14 2",
    // which shows that the lists aren't sorted.
    const int c = v % 4;
    written += std::to_string(v) + " " + std::to_string(c);
    for (int j = 0; j < c; ++j) written.append(" ").append(std::to_string((v * 7 + j * 11) % 23));
    written += "\n";
  }
  // The graph has ids 0 to 39 and the calls below pass 1000 as the keyword limit, so 1000, 1001
  // and vertex 40 sit right at the edges.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"as written", written},
      {"a vertex twice, repeated keywords", "3\n1 2 5 5\n1 1 0\n2 0\n"},
      {"vertices ascending with gaps, keywords unsorted and repeated", "3\n0 4 9 2 9 0\n5 1 7\n39 3 8 1 8\n"},
      {"vertices descending", "3\n2 1 4\n1 3 5 3 5\n0 0\n"},
      {"a vertex out of order after ascending ones", "4\n0 1 3\n2 2 4 3\n1 1 5\n3 0\n"},
      {"a keyword at the limit", "1\n0 1 1000\n"},
      {"a keyword beyond the limit", "1\n0 1 1001\n"},
      {"a vertex beyond the graph", "1\n40 1 3\n"},
      {"more records than R", "1\n0 1 3\n1 1 3\n"},
      {"fewer records than R", "3\n0 1 3\n1 1 3\n"},
      {"a count too large", "1\n0 3 1 2\n"},
      {"a count too small", "1\n0 1 1 2\n"},
      {"comments", "# keywords\n2\n0 1 3\n% more\n1 1 4\n"},
      {"tabs", "1\n0\t2\t3\t4\n"},
      {"a letter", "1\n0 1 x\n"},
      {"no last line break", "1\n0 1 3"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    KeywordStore fast, plain;
    KeywordsFound fast_found, plain_found;
    const Status a = Readin_keyword_text(c.text, "kw", gs, 1000, fast, fast_found);
    // The empty case has no line break to change, so there both calls read the same text.
    const Status b = Readin_keyword_text(test::replaced(c.text, "\n", " \n", true), "kw", gs, 1000, plain, plain_found);
    EXPECT_EQ(a.error, b.error) << c.what;
    // Checked for failed reads too, unlike the stores below.
    EXPECT_EQ(fast_found.out_of_bound, plain_found.out_of_bound) << c.what;
    if (a.ok() && b.ok()) {
      EXPECT_TRUE(store_text(fast) == store_text(plain)) << c.what;
    }
  }
}

}  // namespace
}  // namespace tk
