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

// An image's tables may lie in its mapping (see Table).
struct AttrTruss {
  Table<uint32_t> off;          // edges+1 offsets (readers refuse more than 2^32-1 items)
  Table<keyword_truss> items;   // per edge, sorted by keyword, one per keyword
};

inline std::span<const keyword_truss> attr_of(const AttrTruss& at, int32_t e) {
  if (at.off.empty()) return {};
  return {at.items.data() + at.off[e], at.items.data() + at.off[e + 1]};
}

// Trussness of edge e in keyword x's subgraph, or -1 when e is not in it.
int32_t attr_truss_get(const AttrTruss& at, int32_t e, int32_t x);

}  // namespace tk
