// Seed trees over the query vertices: attribute-weighted (bulk) and
// truss-weighted (local).
#pragma once

#include <vector>

#include "community/query_state.hpp"

namespace tk {

void Steiner_Attr_Truss_Tree(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W);
void Steiner_Truss_Tree(QueryState& qs, const std::vector<int32_t>& Q);

}  // namespace tk
