// The structure index bytes against a plain transcription of the peeling:
// node-based edge map, adjacency in first-appearance order, append-only
// buckets with stale entries. Every ordering rule (filing order, scan side,
// e2 before e1, entries appended to the bucket under scan) shows in the
// bytes, so any drift of the fast representation shows here.
#include <gtest/gtest.h>

#include <map>

#include "graph/edge_list.hpp"
#include "graph/structure_index.hpp"
#include "graph/truss_decomposition.hpp"
#include "test_support.hpp"

namespace tk {
namespace {

std::string reference_index(const std::vector<std::pair<int, int>>& pairs) {
  int n = 0;
  for (auto [a, b] : pairs) n = std::max({n, a, b});
  ++n;
  std::map<std::pair<int, int>, int> eset;
  std::vector<std::vector<std::pair<int, int>>> g(n);
  std::vector<std::pair<int, int>> eg;
  for (auto [a, b] : pairs) {
    if (b < a) std::swap(a, b);
    if (a == b || eset.count({a, b})) continue;
    int c = static_cast<int>(eg.size());
    eset[{a, b}] = eset[{b, a}] = c;
    g[a].push_back({b, c});
    g[b].push_back({a, c});
    eg.push_back({a, b});
  }
  int dmax = 0;
  for (auto& l : g) dmax = std::max(dmax, static_cast<int>(l.size()));
  const int M = static_cast<int>(eg.size());
  std::vector<int> sup(M, 0);
  std::vector<char> del(M, 0);
  std::vector<std::vector<int>> L(dmax + 1);
  std::vector<std::vector<std::pair<int, int>>> inde(n);
  int maxsup = 0, maxtruss = 0;
  auto side = [&](int a, int b) { return g[a].size() < g[b].size() ? std::pair{a, b} : std::pair{b, a}; };
  for (int v = 0; v < n; ++v)
    for (auto [w, e] : g[v])
      if (v < w) {
        auto [x, y] = side(v, w);
        for (auto [z, unused] : g[x]) sup[e] += eset.count({y, z}) ? 1 : 0;
        maxsup = std::max(maxsup, sup[e]);
        L[sup[e]].push_back(e);
      }
  for (int k = 0; k <= maxsup; ++k)
    for (size_t i = 0; i < L[k].size(); ++i) {
      int e = L[k][i];
      if (del[e]) continue;
      maxtruss = std::max(maxtruss, k + 2);
      auto [a, b] = eg[e];
      del[e] = 1;
      inde[a].push_back({b, k + 2});
      inde[b].push_back({a, k + 2});
      auto [x, y] = side(a, b);
      for (auto [z, e1] : g[x]) {
        if (del[e1]) continue;
        auto it = eset.find({y, z});
        if (it == eset.end() || del[it->second]) continue;
        int e2 = it->second;
        if (sup[e2] > k) L[--sup[e2]].push_back(e2);
        if (sup[e1] > k) L[--sup[e1]].push_back(e1);
      }
    }
  std::string out = std::to_string(n - 1) + " " + std::to_string(2 * M) + " " + std::to_string(dmax) + " " +
                    std::to_string(maxsup) + " " + std::to_string(maxtruss) + "\n";
  for (int v = 0; v < n; ++v) {
    if (inde[v].empty()) continue;
    out += std::to_string(v) + "\t";
    for (auto it = inde[v].rbegin(); it != inde[v].rend(); ++it)
      out += std::to_string(it->first) + " " + std::to_string(it->second) + "\t";
    out += "-1\n";
  }
  return out;
}

TEST(PeelOrderOracle, IndexBytesMatchAPlainTranscription) {
  // Dense small graphs have many equal degrees and long support cascades.
  struct Case {
    int n;
    double p;
  } cases[] = {{8, 0.6}, {12, 0.5}, {20, 0.35}, {30, 0.3}, {60, 0.15}, {120, 0.08}};
  unsigned seed = 1;
  test::TempDir dir;
  for (const Case& c : cases)
    for (int rep = 0; rep < 5; ++rep, ++seed) {
      auto pairs = test::random_graph(c.n, c.p, seed);
      // repeats in the other orientation must not disturb first appearances
      for (size_t i = 0; i < pairs.size(); i += 3) pairs.push_back({pairs[i].second, pairs[i].first});
      GraphStore gs;
      ASSERT_TRUE(Readin_Graph_text(test::edge_text(pairs), "edges", gs).ok());
      truss_decompostion(gs);
      ASSERT_TRUE(Index_Output(gs, dir.file("idx")).ok());
      ASSERT_EQ(test::read_text(dir.file("idx")), reference_index(pairs)) << "n=" << c.n << " seed=" << seed;
    }
}

}  // namespace
}  // namespace tk
