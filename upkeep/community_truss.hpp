// Peeling a seed community to the densest truss that still holds the query.
#pragma once

#include <vector>

#include "community/query_state.hpp"

namespace tk {

void Triangle_Truss(QueryState& qs, const std::vector<int32_t>& Q, int32_t& k);
// Its two forms, which give the same: over rows of bits, for a dense
// community whose every edge has both ends in hvset (what Triangle_Truss
// picks when the rows pay), and over the walks of community_walk.hpp.
// Over a square of members, the rows either peel level by level or look for
// the densest truss that holds the query; `chosen`: whichever should cost
// less.
enum class RowPeeling { chosen, by_levels, by_trusses };
void peel_by_bit_rows(QueryState& qs, const std::vector<int32_t>& Q, int32_t& k,
                      RowPeeling how = RowPeeling::chosen);
void peel_by_triangle_walks(QueryState& qs, const std::vector<int32_t>& Q, int32_t& k);
bool just_BFS(QueryState& qs, const std::vector<int32_t>& Q);

}  // namespace tk
