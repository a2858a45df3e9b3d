// Keeping the community a kmax-truss while vertices are deleted.
#pragma once

#include <vector>

#include "community/query_state.hpp"

namespace tk {

// Deletes the listed vertices with the support cascade (kmax >= 3); the list
// grows by every vertex the cascade deletes. False when a query vertex would
// have to go.
bool Efficient_Truss_Maintain(QueryState& qs, std::vector<int32_t>& list);
// The same for kmax = 2.
bool K2_Truss_Maintain(QueryState& qs, std::vector<int32_t>& list);

}  // namespace tk
