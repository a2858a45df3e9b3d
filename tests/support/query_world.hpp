// A small loaded graph with keywords and a query state over it, as attr_query
// holds them, and one way to lay a community out by hand, for the tests of
// the seed, upkeep and query routines.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "attributes/attr_index.hpp"
#include "attributes/attr_truss.hpp"
#include "attributes/keyword_store.hpp"
#include "graph/structure_index.hpp"
#include "community/query_state.hpp"
#include "indexed_graph.hpp"
#include "test_support.hpp"

namespace tk::test {

using Pairs = std::vector<std::pair<int, int>>;
using Ids = std::vector<int32_t>;

// An edge with the trussness the index file is to claim for it.
struct TEdge {
  int a, b, t;
};

// How a random community of dense groups over a sparse rest is drawn: its
// vertex count, the size of each of its one to four groups (capped at the
// vertex count), and the groups' edge probability, p_lo plus a tenth times
// 0..p_steps.
struct GroupsShape {
  int n_lo, n_hi, size_lo, size_hi;
  double p_lo;
  int p_steps;
};

// The groups' edges, then up to twice the vertex count of random pairs;
// never empty. Draws from `rng`, which the caller goes on drawing from.
inline Pairs dense_groups(std::mt19937& rng, const GroupsShape& s) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int n = pick(s.n_lo, s.n_hi);
  std::set<std::pair<int, int>> seen;
  Pairs all;
  auto add = [&](int a, int b) {
    if (a == b) return;
    if (a > b) std::swap(a, b);
    if (seen.insert({a, b}).second) all.emplace_back(a, b);
  };
  for (int g = pick(1, 4); g > 0; --g) {
    const int size = pick(s.size_lo, std::min(n, s.size_hi)), base = pick(0, n - size);
    const double p = s.p_lo + 0.1 * pick(0, s.p_steps);
    for (int a = base; a < base + size; ++a)
      for (int b = a + 1; b < base + size; ++b)
        if (std::bernoulli_distribution(p)(rng)) add(a, b);
  }
  for (int i = pick(0, 2 * n); i > 0; --i) add(pick(0, n - 1), pick(0, n - 1));
  if (all.empty()) add(0, 1);
  return all;
}

class QueryWorld {
 public:
  // The graph takes the programs' road (edge list, decomposition, structure
  // index file, loader), so every list of g is in trussness order. With
  // `attr_index`, the attribute index is built from the keywords too.
  explicit QueryWorld(const Pairs& edges, const std::map<int, Ids>& kws = {}, bool attr_index = false) {
    gs = indexed_graph(edge_text(edges));
    keywords(kws);
    if (attr_index) {
      Status st = Construct_index(gs, ks, dir.file("attr"), at);
      EXPECT_TRUE(st.ok()) << st.error;
    }
    allocate_per_run(qs);
  }

  // Vertices 0..n-1 with the trussness given per edge instead of computed,
  // so that the Steiner builders can be steered by trussness whatever the
  // triangles. Every vertex line lists its edges by non-increasing
  // trussness, equal trussness in the order given here; maxtruss 0: the
  // largest given. Every edge has an empty attribute list until attr().
  QueryWorld(int n, const std::vector<TEdge>& edges, int maxtruss = 0) {
    int top = 0;
    std::vector<std::vector<std::pair<int, int>>> line(n);
    for (const TEdge& x : edges) {
      line[x.a].emplace_back(x.b, x.t);
      line[x.b].emplace_back(x.a, x.t);
      top = std::max(top, x.t);
    }
    // A k-truss has at least k vertices, and the loader holds the header to
    // that: vertices without edges pad the graph up to maxtruss.
    const int claimed = maxtruss ? maxtruss : top;
    std::string text = std::to_string(std::max(n, claimed) - 1) + " " + std::to_string(2 * edges.size()) + " 0 0 " +
                       std::to_string(claimed) + "\n";
    for (int v = 0; v < n; ++v) {
      if (line[v].empty()) continue;
      std::stable_sort(line[v].begin(), line[v].end(), [](auto p, auto q) { return p.second > q.second; });
      text += std::to_string(v) + "\t";
      for (auto [u, t] : line[v]) text += std::to_string(u) + " " + std::to_string(t) + "\t";
      text += "-1\n";
    }
    Status st = Readin_index_text(text, "idx", gs);
    EXPECT_TRUE(st.ok()) << st.error;
    keywords({});
    attr({});
    allocate_per_run(qs);
  }

  // The same loaded graph, keywords and attribute index with a query state
  // of its own, as every worker of the service holds one over the stores it
  // shares: the cases of one world load it once and each starts afresh.
  // keywords() and attr() change the stores of every such world.
  QueryWorld(const QueryWorld& same) : stores_(same.stores_) { allocate_per_run(qs); }
  QueryWorld& operator=(const QueryWorld&) = delete;

  // Vertex keyword lists; vertices not named carry none. Per-vertex lists
  // are sorted, per-keyword lists in vertex order, as the keyword reader
  // leaves them for a file that names vertices in order.
  void keywords(const std::map<int, Ids>& kws) {
    ks = KeywordStore{};
    ks.kw_off.assign(static_cast<size_t>(gs.n) + 2, 0);
    std::map<int32_t, Ids> byword;
    for (int32_t v = 0; v <= gs.n; ++v) {
      auto it = kws.find(v);
      if (it != kws.end()) {
        Ids sorted = it->second;
        std::sort(sorted.begin(), sorted.end());
        for (int32_t w : sorted) {
          ks.kw.push_back(w);
          byword[w].push_back(v);
          ks.kwn = std::max(ks.kwn, w);
        }
      }
      ks.kw_off[v + 1] = static_cast<uint32_t>(ks.kw.size());
    }
    ks.kwnode_off.assign(static_cast<size_t>(ks.kwn) + 2, 0);
    for (int32_t w = 0; w <= ks.kwn; ++w) {
      for (int32_t v : byword[w]) ks.kwnode.push_back(v);
      ks.kwnode_off[w + 1] = static_cast<uint32_t>(ks.kwnode.size());
    }
  }

  // attr_truss entries (a, b, keyword, trussness), set directly so that the
  // Steiner weights can be chosen independently of the keywords.
  void attr(const std::vector<std::tuple<int, int, int, int>>& entries) {
    const size_t m = static_cast<size_t>(gs.edges());
    std::vector<std::vector<keyword_truss>> per(m);
    for (auto [a, b, k, t] : entries) per[e(a, b)].push_back(keyword_truss{k, t});
    at.off.assign(m + 1, 0);
    at.items.clear();
    for (size_t i = 0; i < m; ++i) {
      std::sort(per[i].begin(), per[i].end(), [](auto p, auto q) { return p.keyword < q.keyword; });
      at.items.insert(at.items.end(), per[i].begin(), per[i].end());
      at.off[i + 1] = at.items.size();
    }
    // The state's table by keyword is made from the old entries.
    qs.keyword_edges.reset();
  }

  int e(int a, int b) const {
    int id = find_edge(gs, a, b);
    EXPECT_GE(id, 0) << a << "-" << b;
    return id;
  }

  // The community of these edges, h listing them in this order from both
  // ends (the routines walk h in list order, so tests choose it), these
  // query vertices, and `extra` community vertices without edges. The
  // removal log, the best mark and stnode start empty, so a world can be
  // laid out again between cases.
  void community(const Pairs& edges, const Ids& Q, const Ids& extra = {}) {
    qs.community.hset.clear();
    qs.community.hvset.clear();
    qs.community.qset.clear();
    qs.community.stnode.clear();
    qs.community.h.reset();
    qs.community.rows.clear();
    for (auto [a, b] : edges) {
      const int id = e(a, b);
      qs.community.hset.insert(id);
      qs.community.hvset.insert(a);
      qs.community.hvset.insert(b);
      qs.community.h[a].push_back(endpoint{b, id});
      qs.community.h[b].push_back(endpoint{a, id});
    }
    for (int32_t v : extra)
      if (qs.community.hvset.insert(v)) qs.community.h[v].clear();
    for (int32_t q : Q) qs.community.qset.insert(q);
    qs.removal.rm_m = 0;
    qs.removal.rm_point = 0;
    qs.removal.max_score = 0;
  }

  // The community as the refinement steps receive it: supports and truss
  // degrees counted inside it, at level kmax. Counted here, not by
  // Triangle_Counting, so that a fault there cannot hide in these tests.
  void community_at(const Pairs& edges, const Ids& Q, int32_t kmax) {
    community(edges, Q);
    for (int32_t id : qs.community.hset.ascending()) {
      const edge_pair p = gs.eg[id];
      qs.community.sup[id] = 0;
      for (const endpoint& x : qs.community.h.at(p.first)) {
        const int32_t other = find_edge(gs, p.second, x.u);
        if (other >= 0 && qs.community.hset.contains(other)) ++qs.community.sup[id];
      }
    }
    for (int32_t v : qs.community.hvset.ascending()) qs.community.tdeg[v] = static_cast<int32_t>(qs.community.h.size_of(v));
    qs.community.kmax = kmax;
  }

  Ids vertices() const { return qs.community.hvset.ascending(); }
  Ids query() const { return qs.community.qset.ascending(); }
  // Community edges as vertex pairs, ascending.
  Pairs edges() const {
    Pairs out;
    for (int id : qs.community.hset.ascending()) out.emplace_back(gs.eg[id].first, gs.eg[id].second);
    std::sort(out.begin(), out.end());
    return out;
  }
  // The removal log as vertex pairs, in order.
  Pairs logged() const {
    Pairs out;
    for (int64_t i = 0; i < qs.removal.rm_m; ++i) out.emplace_back(gs.eg[qs.removal.rm[i]].first, gs.eg[qs.removal.rm[i]].second);
    return out;
  }
  // The neighbours in h[v], in list order.
  Ids h_order(int v) const {
    Ids out;
    for (const endpoint& x : qs.community.h.at(v)) out.push_back(x.u);
    return out;
  }

 private:
  // What the programs load once and every query reads.
  struct Stores {
    TempDir dir;
    GraphStore gs;
    KeywordStore ks;
    AttrTruss at;
  };
  std::shared_ptr<Stores> stores_ = std::make_shared<Stores>();

 public:
  TempDir& dir = stores_->dir;
  GraphStore& gs = stores_->gs;
  KeywordStore& ks = stores_->ks;
  AttrTruss& at = stores_->at;
  QueryState qs{gs, ks, at};
};

inline Ids members(const IdSet& s) { return s.ascending(); }

// Every pair of the listed vertices.
inline Pairs clique(const Ids& vs) {
  Pairs out;
  for (size_t i = 0; i < vs.size(); ++i)
    for (size_t j = i + 1; j < vs.size(); ++j) out.emplace_back(vs[i], vs[j]);
  return out;
}
inline Ids range(int32_t from, int32_t to) {  // from..to-1
  Ids out;
  for (int32_t v = from; v < to; ++v) out.push_back(v);
  return out;
}
inline Pairs join(std::initializer_list<Pairs> parts) {
  Pairs out;
  for (const Pairs& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace tk::test
