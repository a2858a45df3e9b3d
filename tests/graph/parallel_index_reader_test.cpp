// The structure index reader on several threads: the writer's layout is
// parsed in pieces cut at line breaks, whose vertex lines must ascend across
// the cuts too. Against the plain reader, on a written index large enough to
// be cut and on edits in its middle and at its end: the same store, the same
// findings and the same message.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "graph/edge_list.hpp"
#include "graph/structure_index.hpp"
#include "graph/truss_decomposition.hpp"
#include "test_support.hpp"

namespace tk::test {
namespace {

// The items "v t" of a vertex line.
std::vector<std::string> items_of(const std::string& line) {
  std::vector<std::string> items;
  for (size_t at = line.find('\t'); at != std::string::npos;) {
    const size_t next = line.find('\t', at + 1);
    if (next != std::string::npos) items.push_back(line.substr(at + 1, next - at - 1));
    at = next;
  }
  return items;
}

std::string text_of(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) {
    s += l;
    s += '\n';
  }
  return s;
}

// The structure index the writer gives for an edge list, large enough (over
// a megabyte) to be cut into pieces.
std::string written_index(const std::string& edges) {
  TempDir dir;
  GraphStore built;
  EXPECT_TRUE(Readin_Graph_text(edges, "edges", built).ok());
  truss_decompostion(built);
  EXPECT_TRUE(Index_Output(built, dir.file("idx")).ok());
  std::string text = read_text(dir.file("idx"));
  EXPECT_GT(text.size(), size_t{1} << 20);
  return text;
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
  const std::string text = written_index(edges);
  ASSERT_FALSE(HasFailure());
  std::vector<std::string> lines = lines_of(text);  // each without its line break
  for (std::string& l : lines) l.pop_back();
  const size_t mid = lines.size() / 2, last = lines.size() - 1;
  auto edited = [&](size_t at, const std::string& by) {
    std::vector<std::string> l = lines;
    l[at] = by;
    return text_of(l);
  };
  auto twice = [](const std::string& line, const std::string& item) {
    return replaced(line, "\t" + item + "\t", "\t" + item + "\t" + item + "\t", false);
  };
  auto swapped = [&](size_t at) {
    std::vector<std::string> l = lines;
    std::swap(l[at], l[at + 1]);
    return text_of(l);
  };
  const std::string mid_u = lines[mid].substr(0, lines[mid].find('\t'));
  // The middle line's first item that is an edge's first appearance (its
  // vertex above the line's).
  std::string up;
  for (const std::string& item : items_of(lines[mid]))
    if (up.empty() && std::stol(item) > std::stol(mid_u)) up = item;
  ASSERT_FALSE(up.empty());
  const std::string down = items_of(lines[last]).front();
  std::istringstream header(lines[0]);
  int64_t maxid, m;
  header >> maxid >> m;
  const std::string header_rest = lines[0].substr(lines[0].find(' ', lines[0].find(' ') + 1));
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
      {"an edge listed twice", edited(mid, twice(lines[mid], up))},
      {"an edge listed twice, counted in the header's m",
       [&] {
         std::vector<std::string> l = lines;
         l[0] = std::to_string(maxid) + " " + std::to_string(m + 2) + header_rest;
         l[mid] = twice(lines[mid], up);
         return text_of(l);
       }()},
      {"an edge's first appearance taken out", edited(mid, replaced(lines[mid], "\t" + up + "\t", "\t", false))},
      {"an item naming an edge twice", edited(last, twice(lines[last], down))},
      {"one edge more than the header's m",
       edited(0, std::to_string(maxid) + " " + std::to_string(m - 2) + header_rest)},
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

// A hub holding nearly every edge: cut by items, most vertex ranges are
// empty; with the hub the smallest vertex one range numbers nearly all the
// edges, with it the largest one range gathers them.
TEST(ParallelIndexReader, AsThePlainReaderWhereAHubHoldsTheEdges) {
  constexpr int kLeaves = 200000;
  for (int hub : {0, kLeaves}) {
    std::string edges;
    for (int v = 0; v <= kLeaves; ++v)
      if (v != hub) edges += std::to_string(hub) + " " + std::to_string(v) + "\n";
    for (int v = 1; v < 200; ++v) edges += std::to_string(v) + " " + std::to_string(v + 1) + "\n";
    const std::string text = written_index(edges);
    ASSERT_FALSE(HasFailure());
    GraphStore plain;
    IndexFound plain_found;
    ASSERT_TRUE(Readin_index_text_plain(text, "idx", plain, plain_found).ok());
    for (int threads : {2, 3, 7, 15}) {
      GraphStore gs;
      IndexFound found;
      ASSERT_TRUE(Readin_index_text(text, "idx", gs, found, {}, threads).ok()) << hub << " " << threads;
      EXPECT_EQ(found.edges, plain_found.edges) << hub << " " << threads;
      EXPECT_TRUE(store_bytes(gs) == store_bytes(plain)) << hub << " " << threads;
    }
  }
}

}  // namespace
}  // namespace tk::test
