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

}  // namespace tk
