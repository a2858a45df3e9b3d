// The support of every community edge, each triangle found once.
#pragma once

#include <vector>

#include "community/query_state.hpp"

namespace tk {

// sup of every edge of hset: its triangles over hset. `members` are the
// vertices of hvset; the edges are oriented by tdeg (then id), which the
// caller sets to the community degrees, so that no list longer than the
// square root of the edge count is walked per edge. Uses d as scratch.
void count_supports(QueryState& qs, const std::vector<int32_t>& members);

// count_supports for a start community (hset at level kmax, h listing
// exactly its edges at each member, `members` ascending), through the
// supports kept in the state: when they are this community's they are
// taken, otherwise counted and kept for the next one. sup and d are left as
// count_supports leaves them.
void count_start_supports(QueryState& qs, const std::vector<int32_t>& members);

}  // namespace tk
