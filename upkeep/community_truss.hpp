// Peeling a seed community to the densest truss that still holds the query.
#pragma once

#include <vector>

#include "community/query_state.hpp"

namespace tk {

void Triangle_Truss(QueryState& qs, const std::vector<int32_t>& Q, int32_t& k);
bool just_BFS(QueryState& qs, const std::vector<int32_t>& Q);

}  // namespace tk
