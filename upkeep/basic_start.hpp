// The start community of the basic method: the connected truss around the
// query taken straight from the structure index.
#pragma once

#include <vector>

#include "community/query_state.hpp"

namespace tk {

void Get_D_KTruss(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W);
void Triangle_Counting(QueryState& qs);

}  // namespace tk
