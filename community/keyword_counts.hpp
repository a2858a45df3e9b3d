// The keyword counts and losses of the refinement, kept up to date as
// vertices leave the community instead of recounted at every step.
#pragma once

#include <cstdint>
#include <vector>

#include "community/query_state.hpp"

namespace tk {

// Sets cur_kw and the score as Keyword_H does, counting the whole community
// only when the kept counts do not describe it.
void kept_keyword_score(QueryState& qs, const std::vector<int32_t>& W);

// Takes out of the kept counts the vertices of `list` that have left hvset
// (the deletion that removed them logged its edges up to rm_m).
void keywords_leave(QueryState& qs, const std::vector<int32_t>& list);

// The community vertex of least loss (simple_score with the current
// counts), the smallest id among equals; -1 for an empty community.
// Counts the community first when the kept counts do not describe it.
int32_t cheapest_vertex(QueryState& qs, const std::vector<int32_t>& W, int32_t& loss);

// Forgets the kept counts (a new query, or a community put back together).
inline void forget_keywords(QueryState& qs) { qs.keyword_counts.valid = false; }

}  // namespace tk
