// The graph store: one undirected simple graph with the trussness of every
// edge, shared by all three programs.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "graph/large_pages.hpp"
#include "graph/table.hpp"

namespace tk {

// Adjacency entry: neighbour and edge id (in `inde`: neighbour and trussness).
struct endpoint {
  int32_t u;
  int32_t eid;
};

struct edge_pair {
  int32_t first;   // smaller endpoint
  int32_t second;  // larger endpoint
};

// Edge lookup by vertex pair: open addressing over edge ids, the key of a
// slot read back from `eg`, so a slot costs one int and a lookup one or two
// cache lines, whatever the degrees.
struct EdgeTable {
  Table<int32_t> slot;  // -1 = empty
  uint64_t mask = 0;

  void reserve(int64_t edges) {
    uint64_t cap = 16;
    while (cap < static_cast<uint64_t>(edges) * 2) cap <<= 1;
    assign_large(slot, cap, -1);
    mask = cap - 1;
  }
  static uint64_t hash(int32_t a, int32_t b) {
    uint64_t k = (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    return k;
  }
  // The slot holding the pair (a, b), a < b, or the empty slot where it goes.
  uint64_t find(const Table<edge_pair>& eg, int32_t a, int32_t b) const {
    uint64_t i = hash(a, b) & mask;
    while (slot[i] >= 0 && !(eg[slot[i]].first == a && eg[slot[i]].second == b)) i = (i + 1) & mask;
    return i;
  }
};

// Lists are flat arrays with offsets (CSR). `g` holds each vertex's edges in
// the order the loading program met them. `eset` finds an edge by its pair;
// when `g` itself is kept sorted by neighbour (struct_index, see
// Readin_Graph) `eset` stays empty and lookups search `g`.
struct GraphStore {
  int32_t n = 0;         // vertex ids 0..n-1
  int64_t m = 0;         // twice the number of edges
  int32_t dmax = 0;
  int32_t maxsup = 0;
  int32_t maxtruss = 0;

  // The tables that an image holds may lie in its mapping (see Table).
  Table<uint32_t> off;   // n+1 offsets into g
  Table<endpoint> g;
  bool g_sorted = false;       // g lists sorted by neighbour id (struct_index)

  EdgeTable eset;

  Table<edge_pair> eg;         // m/2 entries
  std::vector<int32_t> sup;    // m/2 entries
  Table<int32_t> truss;        // m/2 entries

  // Result of truss decomposition (struct_index): per vertex, its edges as
  // (neighbour, trussness) in peel order, with the offsets of `off`.
  std::vector<endpoint> inde;

  int64_t edges() const { return m / 2; }
};

inline std::span<const endpoint> adj(const GraphStore& gs, int32_t v) {
  return {gs.g.data() + gs.off[v], gs.g.data() + gs.off[v + 1]};
}
inline int32_t degree(const GraphStore& gs, int32_t v) {
  return static_cast<int32_t>(gs.off[v + 1] - gs.off[v]);
}

// Edge id of the pair (a, b) in either orientation, or -1 when there is none.
int32_t find_edge(const GraphStore& gs, int32_t a, int32_t b);

// find_edge(gs, p.first, p.second) for every pair p, into out. The lookups
// are independent, so each one's memory (the table slot, then the edge it
// holds) is fetched a few lookups ahead: the misses of many lookups then
// overlap instead of following one another. The readers look up their
// items in batches this way.
void find_edges(const GraphStore& gs, std::span<const edge_pair> pairs, int32_t* out);

// Builds `eset` from `eg`.
void build_eset(GraphStore& gs);

}  // namespace tk
