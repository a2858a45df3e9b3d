// A small graph given edge by edge with its trussness, loaded through the
// structure index reader as attr_query loads it, with a query state over it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "attributes/attr_truss.hpp"
#include "attributes/keyword_store.hpp"
#include "graph/structure_index.hpp"
#include "query/query_state.hpp"

namespace tk::test {

struct TEdge {
  int a, b, t;
};
using Pairs = std::vector<std::pair<int, int>>;

class SeedWorld {
 public:
  // Every vertex line lists its edges by non-increasing trussness, equal
  // trussness in the order given here. maxtruss 0: the largest given.
  SeedWorld(int n, const std::vector<TEdge>& edges, int maxtruss = 0) {
    int top = 0;
    std::vector<std::vector<std::pair<int, int>>> line(n);
    for (const TEdge& x : edges) {
      line[x.a].emplace_back(x.b, x.t);
      line[x.b].emplace_back(x.a, x.t);
      top = std::max(top, x.t);
    }
    std::string text = std::to_string(n - 1) + " " + std::to_string(2 * edges.size()) + " 0 0 " +
                       std::to_string(maxtruss ? maxtruss : top) + "\n";
    for (int v = 0; v < n; ++v) {
      if (line[v].empty()) continue;
      std::stable_sort(line[v].begin(), line[v].end(), [](auto p, auto q) { return p.second > q.second; });
      text += std::to_string(v) + "\t";
      for (auto [u, t] : line[v]) text += std::to_string(u) + " " + std::to_string(t) + "\t";
      text += "-1\n";
    }
    Status st = Readin_index_text(text, "idx", gs, IndexReader::kAttrQuery);
    EXPECT_TRUE(st.ok()) << st.error;
    ks.kw_off.assign(static_cast<size_t>(gs.n) + 2, 0);
    ks.kwnode_off.assign(2, 0);
    attr({});
    allocate_per_run(qs);
  }
  SeedWorld(const SeedWorld&) = delete;

  // attr_truss entries (a, b, keyword, trussness).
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
  }

  int e(int a, int b) const {
    int id = find_edge(gs, a, b);
    EXPECT_GE(id, 0) << a << "-" << b;
    return id;
  }

  // Lays out a seed tree by hand: the community and the query.
  void tree(const Pairs& edges, const std::vector<int>& Q, const std::vector<int>& extra = {}) {
    qs.hset.clear();
    qs.hvset.clear();
    qs.qset.clear();
    qs.h.reset();
    for (auto [a, b] : edges) {
      const int id = e(a, b);
      for (int v : {a, b})
        if (qs.hvset.insert(v)) qs.h[v].clear();
      qs.hset.insert(id);
      qs.h[a].push_back(endpoint{b, id});
      qs.h[b].push_back(endpoint{a, id});
    }
    for (int v : extra)
      if (qs.hvset.insert(v)) qs.h[v].clear();
    for (int q : Q) qs.qset.insert(q);
  }

  std::vector<int> vertices() const { return {qs.hvset.ascending().begin(), qs.hvset.ascending().end()}; }
  std::vector<int> query() const { return {qs.qset.ascending().begin(), qs.qset.ascending().end()}; }
  // Community edges as vertex pairs, ascending.
  Pairs edges() const {
    Pairs out;
    for (int id : qs.hset.ascending()) out.emplace_back(gs.eg[id].first, gs.eg[id].second);
    std::sort(out.begin(), out.end());
    return out;
  }
  // The neighbours in h[v], in list order.
  std::vector<int> h_order(int v) const {
    std::vector<int> out;
    for (const endpoint& x : qs.h.at(v)) out.push_back(x.u);
    return out;
  }

  GraphStore gs;
  KeywordStore ks;
  AttrTruss at;
  QueryState qs{gs, ks, at};
};

inline std::vector<int> members(const IdSet& s) { return {s.ascending().begin(), s.ascending().end()}; }

}  // namespace tk::test
