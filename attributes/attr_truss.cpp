/*
 * Finds an edge's trussness by binary search over its keyword-sorted items.
 */
#include "attributes/attr_truss.hpp"

#include <algorithm>

namespace tk {

int32_t attr_truss_get(const AttrTruss& at, int32_t e, int32_t x) {
  // attr_of indexes by e without a bounds check.
  if (e < 0 || static_cast<size_t>(e) >= attr_edges(at)) return -1;
  const std::span<const keyword_truss> items = attr_of(at, e);
  auto it = std::lower_bound(items.begin(), items.end(), x,
                             [](const keyword_truss& p, int32_t key) { return p.keyword < key; });
  // Among keywords 2 and 5, x = 3 lands on 5, giving -1.
  return it != items.end() && it->keyword == x ? it->truss : -1;
}

}  // namespace tk
