// Hop-distance searches inside the community.
#pragma once

#include <vector>

#include "community/query_state.hpp"

namespace tk {

// Largest hop distance inside the community between a query vertex and
// another query vertex it reaches; 0 for a one-vertex query, 1 when none
// reaches another.
int32_t Shortest_Query(QueryState& qs, const std::vector<int32_t>& Q);

// Search from u up to `bound` hops; inserts into `far` every community vertex
// farther than bound; returns 1 + the query vertices other than u reached.
int32_t D_maxBFS(QueryState& qs, int32_t u, IdSet& far, int32_t bound);

}  // namespace tk
