// attr_truss: for every edge, its trussness inside each keyword's subgraph
// that contains it, as (keyword, trussness) pairs sorted by keyword.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "graph/table.hpp"

namespace tk {

struct keyword_truss {
  int32_t keyword;
  int32_t truss;
};

// The items lie run after run, a run per edge with items; `off` bounds the
// runs. Built here, edge e's run is run e. An image keeps its runs in the
// order of its vertex pairs, where it is loaded in place (its tables may lie
// in its mapping, see Table): `run` then names each edge's run, -1 for none.
struct AttrTruss {
  Table<uint32_t> off;          // runs+1 offsets (readers refuse more than 2^32-1 items)
  Table<keyword_truss> items;   // run after run, each sorted by keyword, one per keyword
  Table<int32_t> run;           // per edge, its run or -1; empty: run e is edge e's
};

// The number of edges the table covers.
inline size_t attr_edges(const AttrTruss& at) {
  if (!at.run.empty()) return at.run.size();
  return at.off.empty() ? 0 : at.off.size() - 1;
}

inline std::span<const keyword_truss> attr_of(const AttrTruss& at, int32_t e) {
  if (at.off.empty()) return {};
  size_t r = static_cast<size_t>(e);
  if (!at.run.empty()) {
    if (at.run[r] < 0) return {};
    r = static_cast<size_t>(at.run[r]);
  }
  return {at.items.data() + at.off[r], at.items.data() + at.off[r + 1]};
}

// Trussness of edge e in keyword x's subgraph, or -1 when e is not in it.
int32_t attr_truss_get(const AttrTruss& at, int32_t e, int32_t x);

}  // namespace tk
