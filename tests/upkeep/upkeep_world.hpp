// A small loaded graph with a query state over it, and helpers to lay a
// community out by hand.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "attributes/attr_truss.hpp"
#include "attributes/keyword_store.hpp"
#include "graph/edge_list.hpp"
#include "graph/structure_index.hpp"
#include "graph/truss_decomposition.hpp"
#include "query/query_state.hpp"
#include "test_support.hpp"

namespace tk::test {

using Pairs = std::vector<std::pair<int, int>>;

// The graph goes through the same road as in the programs: edge list, truss
// decomposition, structure index file, loader; so `g` is in trussness order.
class World {
 public:
  explicit World(const std::string& edges) {
    GraphStore raw;
    Status st = Readin_Graph_text(edges, "edges", raw);
    EXPECT_TRUE(st.ok()) << st.error;
    truss_decompostion(raw);
    TempDir dir;
    st = Index_Output(raw, dir.file("idx"));
    EXPECT_TRUE(st.ok()) << st.error;
    st = Readin_index_text(read_text(dir.file("idx")), "idx", gs, IndexReader::kAttrQuery);
    EXPECT_TRUE(st.ok()) << st.error;
    keywords({});
    allocate_per_run(qs);
  }
  World(const World&) = delete;

  // Vertex keyword lists; vertices not named carry none.
  void keywords(const std::map<int, std::vector<int>>& kws) {
    ks = KeywordStore{};
    ks.kw_off.assign(static_cast<size_t>(gs.n) + 2, 0);
    std::map<int, std::vector<int>> byword;
    for (int v = 0; v <= gs.n; ++v) {
      auto it = kws.find(v);
      if (it != kws.end())
        for (int w : it->second) {
          ks.kw.push_back(w);
          byword[w].push_back(v);
          ks.kwn = std::max(ks.kwn, w);
        }
      ks.kw_off[v + 1] = static_cast<uint32_t>(ks.kw.size());
    }
    ks.kwnode_off.assign(static_cast<size_t>(ks.kwn) + 2, 0);
    for (int w = 0; w <= ks.kwn; ++w) {
      for (int v : byword[w]) ks.kwnode.push_back(v);
      ks.kwnode_off[w + 1] = static_cast<uint32_t>(ks.kwnode.size());
    }
  }

  int e(int a, int b) const {
    int id = find_edge(gs, a, b);
    EXPECT_GE(id, 0) << a << "-" << b;
    return id;
  }

  // Lays out the community: h lists the edges in the given order from both
  // ends; `extra` are community vertices without edges. The removal log and
  // its mark start empty.
  void community(const Pairs& edges, const std::vector<int>& Q, const std::vector<int>& extra = {}) {
    qs.hset.clear();
    qs.hvset.clear();
    qs.qset.clear();
    qs.h.reset();
    for (auto [a, b] : edges) {
      int id = e(a, b);
      qs.hset.insert(id);
      qs.hvset.insert(a);
      qs.hvset.insert(b);
      qs.h[a].push_back(endpoint{b, id});
      qs.h[b].push_back(endpoint{a, id});
    }
    for (int v : extra) {
      qs.hvset.insert(v);
      qs.h[v].clear();
    }
    for (int q : Q) qs.qset.insert(q);
    qs.rm_m = 0;
    qs.rm_point = 0;
    qs.max_score = 0;
  }

  std::vector<int> vertices() const { return {qs.hvset.ascending().begin(), qs.hvset.ascending().end()}; }
  // Community edges as vertex pairs, ascending.
  Pairs edges() const {
    Pairs out;
    for (int id : qs.hset.ascending()) out.emplace_back(gs.eg[id].first, gs.eg[id].second);
    std::sort(out.begin(), out.end());
    return out;
  }
  // The removal log as vertex pairs, in order.
  Pairs logged() const {
    Pairs out;
    for (int64_t i = 0; i < qs.rm_m; ++i) out.emplace_back(gs.eg[qs.rm[i]].first, gs.eg[qs.rm[i]].second);
    return out;
  }

  GraphStore gs;
  KeywordStore ks;
  AttrTruss at;
  QueryState qs{gs, ks, at};
};

inline std::vector<int> members(const IdSet& s) { return {s.ascending().begin(), s.ascending().end()}; }

// Edge list text of the pairs.
inline std::string edges_text(const Pairs& p) {
  std::string s;
  for (auto [a, b] : p) s += std::to_string(a) + " " + std::to_string(b) + "\n";
  return s;
}

inline Pairs clique(std::vector<int> vs) {
  Pairs out;
  for (size_t i = 0; i < vs.size(); ++i)
    for (size_t j = i + 1; j < vs.size(); ++j) out.emplace_back(vs[i], vs[j]);
  return out;
}

inline Pairs join(std::initializer_list<Pairs> parts) {
  Pairs out;
  for (const Pairs& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace tk::test
