// A loaded graph with keywords and a query state over it, as attr_query
// holds them, and a way to lay a community out by hand.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "attributes/attr_index.hpp"
#include "attributes/attr_truss.hpp"
#include "attributes/keyword_store.hpp"
#include "graph/edge_list.hpp"
#include "graph/structure_index.hpp"
#include "graph/truss_decomposition.hpp"
#include "query/query_state.hpp"
#include "test_support.hpp"

namespace tk::test {

using Pairs = std::vector<std::pair<int, int>>;
using Ids = std::vector<int32_t>;

class QueryWorld {
 public:
  // The graph takes the programs' road (edge list, decomposition, structure
  // index file, loader), so every list of g is in trussness order. With
  // `attr_index`, the attribute index is built from the keywords too.
  QueryWorld(const Pairs& edges, const std::map<int, Ids>& keywords, bool attr_index = false) {
    GraphStore raw;
    Status st = Readin_Graph_text(edge_text(edges), "edges", raw);
    EXPECT_TRUE(st.ok()) << st.error;
    truss_decompostion(raw);
    st = Index_Output(raw, dir.file("index"));
    EXPECT_TRUE(st.ok()) << st.error;
    testing::internal::CaptureStdout();
    st = Readin_index(dir.file("index"), gs, IndexReader::kAttrQuery);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(st.ok()) << st.error;
    set_keywords(keywords);
    if (attr_index) {
      st = Construct_index(gs, ks, dir.file("attr"), at);
      EXPECT_TRUE(st.ok()) << st.error;
    }
    qs = std::make_unique<QueryState>(gs, ks, at);
    allocate_per_run(*qs);
  }

  int e(int a, int b) const {
    int id = find_edge(gs, a, b);
    EXPECT_GE(id, 0) << a << "-" << b;
    return id;
  }

  // The community of these edges (h in this order from both ends) and these
  // query vertices, with supports and truss degrees counted inside it; the
  // removal log, the best mark and stnode start empty.
  void community(const Pairs& edges, const Ids& Q, int32_t kmax) {
    QueryState& s = *qs;
    s.hset.clear();
    s.hvset.clear();
    s.qset.clear();
    s.stnode.clear();
    s.h.reset();
    for (auto [a, b] : edges) {
      const int id = e(a, b);
      s.hset.insert(id);
      s.hvset.insert(a);
      s.hvset.insert(b);
      s.h[a].push_back(endpoint{b, id});
      s.h[b].push_back(endpoint{a, id});
    }
    for (int32_t q : Q) s.qset.insert(q);
    for (int32_t e : s.hset.ascending()) {
      const edge_pair p = gs.eg[e];
      gs.sup[e] = 0;
      for (const endpoint& x : s.h.at(p.first)) {
        const int32_t other = find_edge(gs, p.second, x.u);
        if (other >= 0 && s.hset.contains(other)) ++gs.sup[e];
      }
    }
    for (int32_t v : s.hvset.ascending()) s.tdeg[v] = static_cast<int32_t>(s.h.size_of(v));
    s.kmax = kmax;
    s.rm_m = 0;
    s.rm_point = 0;
  }

  Ids vertices() const { return qs->hvset.ascending(); }

  TempDir dir;
  GraphStore gs;
  KeywordStore ks;
  AttrTruss at;
  std::unique_ptr<QueryState> qs;

 private:
  // Per-vertex keyword lists are sorted, per-keyword lists in vertex order,
  // as the keyword reader leaves them for a file that names vertices in order.
  void set_keywords(const std::map<int, Ids>& keywords) {
    ks = KeywordStore{};
    ks.kw_off.assign(static_cast<size_t>(gs.n) + 2, 0);
    std::map<int32_t, Ids> byword;
    for (int32_t v = 0; v <= gs.n; ++v) {
      auto it = keywords.find(v);
      if (it != keywords.end()) {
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
};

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

}  // namespace tk::test
