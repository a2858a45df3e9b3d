// The structure index reader on several threads: the writer's layout is
// parsed in pieces cut at line breaks, whose vertex lines must ascend across
// the cuts too. Against the plain reader, on a written index large enough to
// be cut and on edits in its middle and at its end: the same store, the same
// findings and the same message.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "graph/edge_list.hpp"
#include "graph/structure_index.hpp"
#include "graph/truss_decomposition.hpp"
#include "test_support.hpp"

namespace tk::test {
namespace {

std::string text_of(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) {
    s += l;
    s += '\n';
  }
  return s;
}

TEST(ParallelIndexReader, AsThePlainReaderWhereverThePiecesAreCut) {
  std::mt19937 r(3);
  std::string edges;
  for (int i = 0; i < 120000; ++i) {
    edges += std::to_string(r() % 20000);
    edges += ' ';
    edges += std::to_string(r() % 20000);
    edges += '\n';
  }
  for (int v = 1; v < 3000; ++v) edges += "0 " + std::to_string(v) + "\n";
  TempDir dir;
  GraphStore built;
  ASSERT_TRUE(Readin_Graph_text(edges, "edges", built).ok());
  truss_decompostion(built);
  ASSERT_TRUE(Index_Output(built, dir.file("idx")).ok());
  const std::string text = read_text(dir.file("idx"));
  ASSERT_GT(text.size(), size_t{1} << 20);
  const std::vector<std::string> lines = lines_of(text);
  const size_t mid = lines.size() / 2, last = lines.size() - 1;
  auto edited = [&](size_t at, const std::string& by) {
    std::vector<std::string> l = lines;
    l[at] = by;
    return text_of(l);
  };
  auto swapped = [&](size_t at) {
    std::vector<std::string> l = lines;
    std::swap(l[at], l[at + 1]);
    return text_of(l);
  };
  const std::string mid_u = lines[mid].substr(0, lines[mid].find('\t'));
  // Two copies of the vertex lines: cut in two, each piece ascends alone.
  const std::string body = text.substr(lines[0].size() + 1);
  struct Case {
    std::string what, text;
  } cases[] = {
      {"as written", text},
      {"two lines out of order", swapped(mid)},
      {"a line twice", edited(mid + 1, lines[mid])},
      {"an edge to itself", edited(mid, mid_u + "\t" + mid_u + " 2\t-1")},
      {"a trussness above maxtruss", edited(last, lines[last].substr(0, lines[last].find('\t')) + "\t0 999999\t-1")},
      {"a bad byte late in the file", edited(last, lines[last] + " ")},
      {"the text cut inside a line", text.substr(0, text.size() - 2)},
      {"the header alone", lines[0] + "\n"},
      {"the vertex lines twice over", lines[0] + "\n" + body + body},
  };
  for (const Case& c : cases) {
    GraphStore plain;
    IndexFound plain_found;
    const Status want = Readin_index_text_plain(c.text, "idx", plain, plain_found);
    for (int threads : {1, 2, 7}) {
      GraphStore gs;
      IndexFound found;
      const Status st = Readin_index_text(c.text, "idx", gs, found, {}, threads);
      EXPECT_EQ(st.error, want.error) << c.what << " " << threads;
      EXPECT_EQ(found.edges, plain_found.edges) << c.what << " " << threads;
      EXPECT_EQ(found.header_edges, plain_found.header_edges) << c.what << " " << threads;
      if (st.ok() && want.ok()) {
        EXPECT_TRUE(store_bytes(gs) == store_bytes(plain)) << c.what << " " << threads;
      }
    }
  }
}

}  // namespace
}  // namespace tk::test
