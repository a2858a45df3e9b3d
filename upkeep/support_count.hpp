// The support of every community edge, each triangle found once.
#pragma once

#include <vector>

#include "community/query_state.hpp"

namespace tk {

// sup of every edge of hset: its triangles over hset. `members` are the
// vertices of hvset; the edges are oriented by tdeg (then id), which the
// caller sets to the community degrees, so that no list longer than the
// square root of the edge count is walked per edge. Uses d as scratch.
// With `lay_upward`, the oriented lists are kept as the community's upward
// lists, for the live lists of h now kept (none: nothing is kept).
void count_supports(QueryState& qs, const std::vector<int32_t>& members, bool lay_upward = false);

// The community's upward lists laid as count_supports lays them, for the
// live lists of h now kept (none: nothing is kept); d is left numbered as
// count_supports leaves it.
void lay_upward_lists(QueryState& qs, const std::vector<int32_t>& members);

// count_supports for a start community (hset at level kmax, h listing
// exactly its edges at each member, `members` ascending), through the
// supports kept in the state: when they are this community's they are
// taken, otherwise counted and kept for the next one. sup, d and the upward
// lists are left as count_supports leaves them with `lay_upward`.
void count_start_supports(QueryState& qs, const std::vector<int32_t>& members);

}  // namespace tk
