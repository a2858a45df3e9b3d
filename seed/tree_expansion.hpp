// Growing a seed tree into the seed community.
#pragma once

#include <vector>

#include "community/query_state.hpp"

namespace tk {

// Bulk method; false when the query's single vertex has no edge.
bool Expand_Attr_Tree(QueryState& qs, const std::vector<int32_t>& Q, int32_t L);
// Local method.
void Expand_Tree(QueryState& qs, const std::vector<int32_t>& Q, int32_t L);

}  // namespace tk
