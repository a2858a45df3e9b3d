// The deletion steps of the basic and the local method.
#pragma once

#include <vector>

#include "community/query_state.hpp"

namespace tk {

// One step each; true asks for another step.
bool basic_KTC(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W,
               std::vector<int32_t>& list);
bool local_KTC(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W,
               std::vector<int32_t>& list);

// Batch size of a local step for a community of N vertices.
int32_t local_batch_size(size_t N);

// Local method: choose the farthest vertices; false when the query vertices
// do not all reach each other inside the community.
bool local_maxQ(QueryState& qs, const std::vector<int32_t>& Q, std::vector<int32_t>& list);
// Search from query vertex s folded into maxdist and sumdist; returns the
// number of query vertices reached, s included.
int32_t maxBFS(QueryState& qs, int32_t s);

}  // namespace tk
