// The edge-list reader on several threads: the text is parsed in pieces and
// the lists are built in ranges of vertices, so on inputs large enough to be
// cut, the store must be that of one thread and of a plain reading (edge ids
// by first appearance, lists sorted by neighbour), and a bad line must be
// reported as one pass reports it, in whichever piece it falls.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "graph/edge_list.hpp"
#include "graph/memory_guard.hpp"
#include "test_support.hpp"

namespace tk::test {
namespace {

// Lines of pairs over `n` ids (more than a megabyte of them: the size at
// which the text is cut), with repeats in either orientation, self-loops,
// comment lines and tabs; `hubs` percent of the new pairs from one of the
// ids 0..3, so that a few neighbouring lists are long and out of order.
std::vector<std::string> pair_lines(int n, size_t count, unsigned seed, int hubs = 0) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> id(0, n - 1), roll(0, 99);
  std::vector<std::string> lines;
  std::vector<std::pair<int, int>> seen;
  while (lines.size() < count) {
    const int r = roll(rng);
    if (r < 2) {
      lines.push_back(r == 0 ? "# a comment" : "% another");
    } else if (r < 12 && !seen.empty()) {
      auto [a, b] = seen[std::uniform_int_distribution<size_t>(0, seen.size() - 1)(rng)];
      lines.push_back(r < 7 ? std::to_string(b) + " " + std::to_string(a) : std::to_string(a) + "\t" + std::to_string(b));
    } else if (r < 13) {
      const int a = id(rng);
      lines.push_back(std::to_string(a) + " " + std::to_string(a));
    } else {
      // skewed towards low ids, so that some lists are long
      const int a = roll(rng) < hubs ? id(rng) % 4 : std::min(id(rng), id(rng)), b = id(rng);
      seen.emplace_back(a, b);
      lines.push_back(std::to_string(a) + " " + std::to_string(b));
    }
  }
  return lines;
}

std::string text_of(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// The store a plain reading makes of `lines` (all in the layout above).
GraphStore plain_store(const std::vector<std::string>& lines) {
  GraphStore gs;
  std::map<std::pair<int, int>, int> id;
  int top = -1;
  for (const std::string& l : lines) {
    if (l[0] == '#' || l[0] == '%') continue;
    const size_t sep = l.find_first_of(" \t");
    int a = std::stoi(l.substr(0, sep)), b = std::stoi(l.substr(sep + 1));
    top = std::max({top, a, b});
    if (a == b) continue;
    if (b < a) std::swap(a, b);
    if (id.emplace(std::pair{a, b}, static_cast<int>(gs.eg.size())).second) gs.eg.push_back(edge_pair{a, b});
  }
  gs.n = std::max(top + 1, 1);
  gs.m = 2 * static_cast<int64_t>(gs.eg.size());
  std::vector<std::vector<endpoint>> lists(gs.n);
  for (const auto& [p, e] : id) {
    lists[p.first].push_back(endpoint{p.second, e});
    lists[p.second].push_back(endpoint{p.first, e});
  }
  gs.off.push_back(0);
  for (auto& l : lists) {
    std::sort(l.begin(), l.end(), [](const endpoint& x, const endpoint& y) { return x.u < y.u; });
    gs.g.insert(gs.g.end(), l.begin(), l.end());
    gs.off.push_back(static_cast<uint32_t>(gs.g.size()));
    gs.dmax = std::max(gs.dmax, static_cast<int32_t>(l.size()));
  }
  gs.g_sorted = true;
  return gs;
}

TEST(ParallelEdgeList, SameStoreAtAnyThreadCountAsAPlainReading) {
  struct Case {
    int n;
    size_t lines;
    unsigned seed;
    int hubs;
  };
  // Few ids (long lists, many repeats), then ids spread over many vertex
  // ranges, then long lists side by side in a range of several vertices.
  for (const Case& c : {Case{300, 160000, 1, 0}, Case{400000, 150000, 2, 0}, Case{9000, 150000, 4, 40}}) {
    const std::vector<std::string> lines = pair_lines(c.n, c.lines, c.seed, c.hubs);
    const std::string text = text_of(lines);
    ASSERT_GT(text.size(), size_t{1} << 20);
    const std::string want = store_bytes(plain_store(lines));
    for (int threads : {1, 2, 7}) {
      GraphStore gs;
      ASSERT_TRUE(Readin_Graph_text(text, "edges", gs, {}, threads).ok()) << c.n << " " << threads;
      EXPECT_TRUE(store_bytes(gs) == want) << c.n << " " << threads;
    }
    // A limit too small for the vertex tables names the first line holding
    // the largest id, wherever the pieces were cut.
    size_t top_line = 0;
    int top = -1;
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i][0] != '#' && lines[i][0] != '%') {
        const size_t sep = lines[i].find_first_of(" \t");
        const int v = std::max(std::stoi(lines[i].substr(0, sep)), std::stoi(lines[i].substr(sep + 1)));
        if (v > top) top = v, top_line = i + 1;
      }
    for (int threads : {1, 2, 7}) {
      GraphStore gs;
      const Status st = Readin_Graph_text(text, "edges", gs, MemoryLimit{1000}, threads);
      EXPECT_EQ(st.error.rfind("edges:" + std::to_string(top_line) + ":", 0), 0u) << st.error;
    }
  }
}

TEST(ParallelEdgeList, TheFirstBadLineIsReportedAsInOnePass) {
  const std::vector<std::string> good = pair_lines(5000, 150000, 3);
  struct Case {
    std::vector<double> at;  // where bad lines go, as fractions of the text
    std::string line;
    std::string what;
  };
  const Case cases[] = {
      {{0.6}, "1 2 3", "3 fields"},             // in a later piece
      {{0.3, 0.8}, "7", "1 field"},             // in two pieces: the first one counts
      {{0.99}, "4 x", "vertex id"},             // in the last piece
      {{0.5}, "", ""},                          // a blank line is no error
      {{0.5}, "5 6 # note", "fields"},          // a comment after a pair
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = good;
    size_t first = lines.size();
    for (double f : c.at) {
      const size_t i = static_cast<size_t>(f * static_cast<double>(lines.size()));
      lines[i] = c.line;
      first = std::min(first, i);
    }
    const std::string text = text_of(lines);
    GraphStore one;
    const Status st = Readin_Graph_text(text, "edges", one, {}, 1);
    if (c.what.empty()) {
      EXPECT_TRUE(st.ok()) << st.error;
    } else {
      EXPECT_EQ(st.error.rfind("edges:" + std::to_string(first + 1) + ":", 0), 0u) << st.error;
      EXPECT_NE(st.error.find(c.what), std::string::npos) << st.error;
    }
    for (int threads : {2, 7}) {
      GraphStore gs;
      const Status many = Readin_Graph_text(text, "edges", gs, {}, threads);
      EXPECT_EQ(many.error, st.error) << c.line << " " << threads;
      if (st.ok()) {
        EXPECT_TRUE(store_bytes(gs) == store_bytes(one)) << c.line << " " << threads;
      }
    }
  }
}

}  // namespace
}  // namespace tk::test
