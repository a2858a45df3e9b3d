// The readers' fast ways, taken for the common layout, against the plain
// readers they fall back to for everything else: on written files and on a
// table of edits to them (other layouts, odd edge orders, damage), the same
// store, the same findings and the same message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/edge_list.hpp"
#include "graph/structure_index.hpp"
#include "graph/truss_decomposition.hpp"
#include "test_support.hpp"

namespace tk::test {
namespace {

// Takes an edge list through the whole build: read, decompose, write to a temporary file, read
// back as text. The decomposition has to run before Index_Output, which writes the trussness it
// computed. The checks are EXPECT because gtest's ASSERT macros return without a value and so
// don't compile in a function that returns a string.
std::string written_index(const std::string& edges) {
  TempDir dir;
  GraphStore gs;
  EXPECT_TRUE(Readin_Graph_text(edges, "edges", gs).ok());
  truss_decompostion(gs);
  EXPECT_TRUE(Index_Output(gs, dir.file("idx")).ok());
  return read_text(dir.file("idx"));
}

// Runs both readers on the same text under the same name, so that even messages quoting the name
// must agree. The findings are compared after a failed read too: both readers have to stop with
// the same counts, not just the same error.
void expect_same_index(const std::string& text, const std::string& what) {
  GraphStore fast, plain;
  IndexFound fast_found, plain_found;
  const Status a = Readin_index_text(text, "idx", fast, fast_found);
  const Status b = Readin_index_text_plain(text, "idx", plain, plain_found);
  EXPECT_EQ(a.error, b.error) << what;
  EXPECT_EQ(fast_found.header, plain_found.header) << what;
  EXPECT_EQ(fast_found.edges, plain_found.edges) << what;
  EXPECT_EQ(fast_found.header_edges, plain_found.header_edges) << what;
  // The stores are compared only when both reads succeed; if just one fails, the error comparison
  // above has already reported it.
  if (a.ok() && b.ok()) {
    EXPECT_TRUE(store_bytes(fast) == store_bytes(plain)) << what;
  }
}

TEST(FastReaders, StructureIndexAsThePlainReader) {
  std::vector<std::string> written = {written_index(read_text(std::string(TK_SOURCE_DIR) + "/examples/edges.txt"))};
  for (unsigned seed : {1u, 2u, 3u}) written.push_back(written_index(edge_text(random_graph(80, 0.12, seed))));
  for (const std::string& text : written) {
    std::vector<std::string> lines = lines_of(text);
    ASSERT_GT(lines.size(), 4u);
    // Each element of lines keeps its line break. That is why body can start at header.size(), and
    // why header + "\n" + body below makes a blank line.
    const std::string header = lines[0], body = text.substr(header.size());
    // rend() - 1 stops before the header, so only the body is reversed; the header then goes back
    // in front.
    std::vector<std::string> reversed(lines.rbegin(), lines.rend() - 1);
    reversed.insert(reversed.begin(), header);
    std::vector<std::string> swapped = lines;
    std::swap(swapped[1], swapped[2]);
    std::vector<std::string> doubled = lines;  // a vertex's line twice
    doubled.insert(doubled.begin() + 2, lines[1]);
    // An item "v t" of the first line, listed once more on it, or dropped
    // from it (the edge then first appears on the line of its larger end).
    const std::string first = lines[1];
    // For a first line "0\t1 3\t-1\n", tab is 1 and next_tab is 5, so item is "1 3\t" with its
    // closing tab. Repeating it gives "0\t1 3\t1 3\t-1\n" and dropping it gives "0\t-1\n"; both
    // keep the tab layout intact.
    const size_t tab = first.find('\t'), next_tab = first.find('\t', tab + 1);
    const std::string item = first.substr(tab + 1, next_tab - tab);
    std::vector<std::string> repeated = lines, dropped = lines;
    repeated[1] = first.substr(0, tab + 1) + item + first.substr(tab + 1);
    dropped[1] = first.substr(0, tab + 1) + first.substr(next_tab + 1);
    // The header from its first blank on, line break included, so putting "3" in front replaces
    // the first field alone.
    const std::string fields = header.substr(header.find(' '));
    // The two cases that change m cut the header at its second blank, found by the nested find: "3
    // 6 2 1 3" becomes "1000 2 2 1 3" in the first and "3 100000 2 1 3" in the second. The
    // self-loop case puts "\t0 2\t" in place of a tab when the first line belongs to vertex 0.
    const struct {
      const char* what;
      std::string text;
    } cases[] = {
        {"as written", text},
        {"lines reversed", joined(reversed)},
        {"two lines swapped", joined(swapped)},
        {"a line twice", joined(doubled)},
        {"an item repeated", joined(repeated)},
        {"an item dropped", joined(dropped)},
        {"spaces for tabs", replaced(text, "\t", " ", true)},
        {"CRLF", replaced(text, "\n", "\r\n", true)},
        {"a blank line", header + "\n" + body},
        {"no last line break", text.substr(0, text.size() - 1)},
        {"cut inside a line", text.substr(0, text.size() - 7)},
        {"cut inside a number", text.substr(0, header.size() + lines[1].size() + 2)},
        {"a letter", replaced(text, "\t-1", "\tx", false)},
        {"a sign", replaced(text, "\t", "\t+", false)},
        {"a long number", replaced(text, "\t", "\t0000000000", false)},
        {"leading zeros", replaced(text, "\t", "\t00", true)},
        {"a field after -1", replaced(text, "-1\n", "-1 5\n", false)},
        {"header m too small", "1000 2" + header.substr(header.find(' ', header.find(' ') + 1)) + body},
        {"header m too large", header.substr(0, header.find(' ')) + " 100000" +
                                   header.substr(header.find(' ', header.find(' ') + 1)) + body},
        {"header maxtruss 2", header.substr(0, header.rfind(' ')) + " 2\n" + body},
        {"header maxid 3", "3" + fields + body},
        {"a self-loop", replaced(text, "\t", std::string("\t").append(first, 0, tab).append(" 2\t"), false)},
        {"a comment", header + "# note\n" + body},
        {"header only", header},
        {"empty", ""},
    };
    for (const auto& c : cases) expect_same_index(c.text, c.what);
  }
}

// A blank before every line break keeps what the edge list says but takes
// it off the fast way, so the plain way reads it.
void expect_same_edges(const std::string& text, const std::string& what) {
  GraphStore fast, plain;
  const Status a = Readin_Graph_text(text, "edges", fast);
  // Both reads use the name "edges", so messages can be compared whole. A text without a line
  // break, such as the empty one, is unchanged by the replacement and is simply read twice in the
  // same way.
  const Status b = Readin_Graph_text(replaced(text, "\n", " \n", true), "edges", plain);
  EXPECT_EQ(a.error, b.error) << what;
  if (a.ok() && b.ok()) {
    EXPECT_TRUE(store_bytes(fast) == store_bytes(plain)) << what;
  }
}

TEST(FastReaders, EdgeListAsThePlainReader) {
  const std::string example = read_text(std::string(TK_SOURCE_DIR) + "/examples/edges.txt");
  const std::string random = edge_text(random_graph(80, 0.12, 4));
  const std::vector<std::string> random_lines = lines_of(random);
  // The case of self-loops and repeats has six lines but two distinct edges, 1-2 and 0-9, since a
  // pair written the other way round is the same edge. The malformed cases check that both ways
  // give the same message.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"the example", example},
      {"a random graph", random},
      {"lines reversed", joined(std::vector<std::string>(random_lines.rbegin(), random_lines.rend()))},
      {"comments", "# a graph\n% and more\n" + random + "# the end\n"},
      {"tabs", replaced(random, " ", "\t", true)},
      {"self-loops and repeats", "3 3\n1 2\n2 1\n1 2\n0 9\n9 0\n"},
      {"the largest id twice", "0 7\n7 1\n2 3\n"},
      {"no last line break", "0 1\n1 2"},
      {"a letter", "0 1\n1 x\n"},
      {"a third column", "0 1 5\n"},
      {"one column", "0 1\n2\n"},
      {"a negative id", "0 -1\n"},
      {"a long number", "0 0000000001\n1 2\n"},
      {"CRLF", "0 1\r\n1 2\r\n"},
      {"empty", ""},
  };
  for (const auto& c : cases) expect_same_edges(c.text, c.what);
}

}  // namespace
}  // namespace tk::test
