// The refinement loop and the bulk method's deletion step.
#pragma once

#include <vector>

#include "community/query_state.hpp"

namespace tk {

void KW_framework(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W, Method method);

// One step; true asks for another step.
bool bulk_KTC(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W,
              std::vector<int32_t>& list);

// Batch size of a bulk step for a community of N vertices.
int32_t bulk_batch_size(size_t N);

}  // namespace tk
