// The attribute index turned around: per keyword, the edges that have an
// item for it. A query's few keywords then find their edges directly, where
// the index by edge would have to be asked about every edge a search meets.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "attributes/attr_truss.hpp"

namespace tk {

struct KeywordEdges {
  std::vector<uint32_t> off;  // keywords + 1 offsets into edge
  std::vector<int32_t> edge;  // per keyword, its edges ascending
  // Beside each entry of edge, the edge's trussness for the keyword as
  // attr_truss_get gives it: the seed tree raises its weights from these
  // without a search of each edge's run.
  std::vector<int32_t> truss;
};

// Every keyword from 0 to the largest one an item names (but not above the
// largest keyword a query may ask for) gets its list.
KeywordEdges keyword_edges(const AttrTruss& at);

inline std::span<const int32_t> edges_of(const KeywordEdges& ke, int32_t k) {
  if (k < 0 || static_cast<size_t>(k) + 1 >= ke.off.size()) return {};
  return {ke.edge.data() + ke.off[k], ke.edge.data() + ke.off[k + 1]};
}
// The trussness of each edge of edges_of(ke, k), in the same order.
inline std::span<const int32_t> truss_of(const KeywordEdges& ke, int32_t k) {
  if (k < 0 || static_cast<size_t>(k) + 1 >= ke.off.size()) return {};
  return {ke.truss.data() + ke.off[k], ke.truss.data() + ke.off[k + 1]};
}

}  // namespace tk
