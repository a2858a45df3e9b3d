// The keyword truss decomposition against two oracles on random graphs and
// keyword files: a literal append-only-bucket peeling for the exact bytes of
// the attribute index (peel order included), and igraph's trussness of each
// keyword's induced subgraph for the values.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "attributes/attr_index.hpp"
#include "fixtures.hpp"

namespace tk {
namespace {

// Append-only buckets with stale entries, every vertex of kwnode[x] counted
// as often as it is named, and the whole adjacency lists scanned.
std::string reference_file(const GraphStore& gs, const KeywordStore& ks) {
  const int32_t n = gs.n;
  // Indexed by edge id and shared by all keywords; an edge's entries in sup and del are reset when
  // the edge is met in a keyword's block.
  std::vector<int32_t> sup(gs.edges(), 0);
  std::vector<char> del(gs.m, 0), inS(n, 0);
  std::vector<std::vector<int32_t>> L(n + 1);
  // The endpoint type is reused here for results: u is the neighbour, but eid holds the edge's
  // trussness, not an edge id.
  std::vector<std::vector<endpoint>> inde(n + 1);
  std::string out = std::to_string(ks.kwn) + "\n";
  // (scan side, other side) of an edge a < b: the shorter list, b on a tie.
  auto side = [&](int32_t a, int32_t b) { return degree(gs, a) < degree(gs, b) ? std::pair(a, b) : std::pair(b, a); };
  for (int32_t x = 0; x <= ks.kwn; ++x) {
    const auto nodes = kwnode_of(ks, x);
    if (nodes.empty()) continue;
    // Repeats count: a vertex named twice adds two to c and later gets two lines.
    const size_t c = nodes.size();
    for (int32_t v : nodes) inS[v] = 1;
    // Clearing c buckets is enough. An edge among at most c distinct vertices closes at most c - 2
    // triangles, so with c = 4 the supports are 0..2 and older entries in higher buckets are never
    // reached.
    for (size_t i = 0; i < c && i < L.size(); ++i) L[i].clear();
    for (int32_t v : nodes) inde[v].clear();
    out += std::to_string(x) + " " + std::to_string(c) + "\n";
    int32_t smax = 0;
    for (int32_t u : nodes)
      for (const endpoint& p : adj(gs, u)) {
        // An edge is taken from its lower endpoint, once for each time that vertex is named. A
        // second pass recounts the support from 0 and adds a duplicate bucket entry.
        if (!inS[p.u] || u > p.u) continue;
        const int32_t e = p.eid;
        sup[e] = 0;
        del[e] = 0;
        const auto [x1, y1] = side(u, p.u);
        for (const endpoint& q : adj(gs, x1))
          if (inS[q.u] && find_edge(gs, y1, q.u) >= 0) ++sup[e];
        smax = std::max(smax, sup[e]);
        L[sup[e]].push_back(e);
      }
    // Supports only fall from here on, so no bucket above the largest initial support can fill.
    for (int32_t k = 0; k <= smax; ++k)
      for (size_t i = 0; i < L[k].size(); ++i) {
        const int32_t e = L[k][i];
        // Skips duplicates and stale entries. An edge that falls from support 3 to 1 stands in
        // buckets 3, 2 and 1; it is peeled from bucket 1, and the other two entries find it
        // deleted.
        if (del[e]) continue;
        const int32_t a = gs.eg[e].first, b = gs.eg[e].second;
        // Set before the scan below, which meets this same edge in x1's list and must pass over
        // it.
        del[e] = 1;
        // An edge peeled at support k has trussness k + 2: in a lone triangle all three edges go
        // at k = 1 and get 3.
        inde[a].push_back(endpoint{b, k + 2});
        inde[b].push_back(endpoint{a, k + 2});
        const auto [x1, y1] = side(a, b);
        for (const endpoint& q : adj(gs, x1)) {
          const int32_t z = q.u, e1 = q.eid;
          if (!inS[z] || del[e1]) continue;
          const int32_t e2 = find_edge(gs, y1, z);
          if (e2 < 0 || del[e2]) continue;
          // The support never drops below the current k, and an edge that reaches k joins the
          // bucket being walked, whose size is read again at each step. Taking e2 before e1 is
          // part of the peel order that the bytes record.
          if (sup[e2] > k) L[--sup[e2]].push_back(e2);
          if (sup[e1] > k) L[--sup[e1]].push_back(e1);
        }
      }
    for (int32_t v : nodes) {
      out += std::to_string(v) + "\t";
      // Items run from the last peeled to the first, and only those with a higher neighbour are
      // written, so an edge appears on its lower endpoint's line alone.
      for (size_t j = inde[v].size(); j-- > 0;)
        if (inde[v][j].u >= v) out += std::to_string(inde[v][j].u) + " " + std::to_string(inde[v][j].eid) + "\t";
      out += "-1\n";
    }
    // Unmarking just this keyword's vertices leaves inS all zero for the next one.
    for (int32_t v : nodes) inS[v] = 0;
  }
  return out;
}

// Keyword files with several records per vertex, repeated ids, keyword 0,
// and vertices without keywords; records in random order.
std::string random_keywords(int n, int ids, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::string> recs;
  for (int v = 0; v < n; ++v) {
    const int records = static_cast<int>(rng() % 3);
    for (int r = 0; r < records; ++r) {
      // A count of 0 is drawn too, giving a record that names no keyword.
      const int c = static_cast<int>(rng() % 4);
      std::string s = std::to_string(v);
      s += ' ';
      s += std::to_string(c);
      for (int j = 0; j < c; ++j) {
        s += ' ';
        s += std::to_string(rng() % ids);
      }
      recs.push_back(s);
    }
  }
  // Record order decides vertex order within a block, so shuffling keeps the lines from simply
  // following the ids.
  std::shuffle(recs.begin(), recs.end(), rng);
  std::string text = std::to_string(recs.size()) + "\n";
  for (const std::string& s : recs) text += s + "\n";
  return text;
}

// n and p shape the graph, n and ids the keyword file, whose ids are drawn from 0..ids - 1.
struct Shape {
  int n;
  double p;
  int ids;
};
const Shape kShapes[] = {{12, 0.5, 2}, {40, 0.3, 3}, {60, 0.15, 4}, {90, 0.5, 3}, {150, 0.08, 5}};

TEST(KeywordTrussOracle, FileBytesMatchLiteralPeeling) {
  unsigned seed = 1;
  for (const Shape& s : kShapes)
    for (int rep = 0; rep < 3; ++rep, ++seed) {
      GraphStore gs = test::indexed_graph(test::edge_text(test::random_graph(s.n, s.p, seed)));
      KeywordStore ks = test::keywords(random_keywords(s.n, s.ids, seed), gs);
      AttrTruss at;
      test::TempDir dir;
      ASSERT_TRUE(Construct_index(gs, ks, dir.file("attr"), at).ok());
      // Stops at the first difference; the printed n and seed are enough to find the failing graph
      // and keywords again.
      ASSERT_EQ(test::read_text(dir.file("attr")), reference_file(gs, ks)) << "n=" << s.n << " seed=" << seed;
    }
}

#ifdef TK_HAVE_IGRAPH
TEST(KeywordTrussOracle, TrussnessMatchesIgraphPerKeyword) {
  unsigned seed = 100;
  for (const Shape& s : kShapes)
    for (int rep = 0; rep < 3; ++rep, ++seed) {
      GraphStore gs = test::indexed_graph(test::edge_text(test::random_graph(s.n, s.p, seed)));
      KeywordStore ks = test::keywords(random_keywords(s.n, s.ids, seed), gs);
      AttrTruss at, back;
      test::TempDir dir;
      ASSERT_TRUE(Construct_index(gs, ks, dir.file("attr"), at).ok());
      AttrIndexFound found;
      ASSERT_TRUE(Read_AttrIndex(dir.file("attr"), gs, back, found).ok());
      EXPECT_EQ(found.skipped, 0);
      size_t items = 0;
      for (int32_t x = 0; x <= ks.kwn; ++x) {
        // A flag per vertex drops the repeats, leaving the plain induced subgraph.
        std::vector<char> carries(gs.n, 0);
        for (int32_t v : kwnode_of(ks, x)) carries[v] = 1;
        std::vector<std::pair<int, int>> sub;
        for (const edge_pair& p : gs.eg)
          if (carries[p.first] && carries[p.second]) sub.emplace_back(p.first, p.second);
        if (sub.empty()) continue;
        const std::vector<int> want = test::igraph_truss(gs.n, sub);
        for (size_t i = 0; i < sub.size(); ++i) {
          const int32_t e = find_edge(gs, sub[i].first, sub[i].second);
          EXPECT_EQ(attr_truss_get(at, e, x), want[i]) << "keyword " << x << " edge " << e;
          EXPECT_EQ(attr_truss_get(back, e, x), want[i]) << "keyword " << x << " edge " << e;
        }
        items += sub.size();
      }
      // The loop looks up only the edges it expects, so the totals are what would reveal extra
      // items. An edge whose ends share two keywords counts twice.
      EXPECT_EQ(at.items.size(), items);
      EXPECT_EQ(back.items.size(), items);
    }
}
#endif

}  // namespace
}  // namespace tk
