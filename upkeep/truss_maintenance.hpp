// Keeping the community a kmax-truss while vertices are deleted.
#pragma once

#include <vector>

#include "community/query_state.hpp"

namespace tk {

// Deletes the listed vertices with the support cascade (kmax >= 3); the list
// grows by every vertex the cascade deletes. False when a query vertex would
// have to go, the community then left part-way through the cascade (over
// the rows of bits, as soon as a query vertex is found to go).
bool Efficient_Truss_Maintain(QueryState& qs, std::vector<int32_t>& list);
// Efficient_Truss_Maintain on a community whose supports are not counted
// yet, every edge of it in the kmax-truss: the listed vertices leave, the
// supports are counted over what is left, and the cascade runs from there.
// The community, supports (of the edges left, and below kmax - 2 for those
// gone with an end left) and truss degrees are those Efficient_Truss_Maintain
// leaves after counting first; only the removal log may hold its edges in
// another order.
bool Truss_Maintain_Before_Counting(QueryState& qs, std::vector<int32_t>& list);

// The support the upkeep keeps for community edge e: in row_sup while it
// is kept, in sup otherwise.
int32_t kept_support(const QueryState& qs, int32_t e);

// The same for kmax = 2.
bool K2_Truss_Maintain(QueryState& qs, std::vector<int32_t>& list);

}  // namespace tk
