// The one deletion step every strategy goes through.
#pragma once

#include <vector>

#include "community/query_state.hpp"

namespace tk {

// Deletes `list`, then the vertices beyond MAXDIST of a query vertex, until
// both constraints hold; on success scores the community and marks the
// removal log when the score is the best so far.
bool Maintain_DKtruss(QueryState& qs, const std::vector<int32_t>& Q, std::vector<int32_t> list,
                      const std::vector<int32_t>& W);

// The first Maintain_DKtruss of a start community whose supports are not
// counted yet, every edge of it in the kmax-truss: when vertices are beyond
// MAXDIST, they leave before the supports are counted over what is left,
// which is cheaper by what they held and ends where counting first and then
// deleting ends. False, having changed nothing but the distance table, when
// there is no such vertex or the way does not apply: the caller then counts
// and calls Maintain_DKtruss.
bool Start_DKtruss(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W);

}  // namespace tk
