// Warnings that explain an answer which may surprise: a query keyword that
// no vertex carries, and an answer that is the community the refinement
// started from because it kept none of its steps (say, query vertices
// farther apart than the distance bound), with the constraint it breaks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "attributes/keyword_store.hpp"
#include "community/query_state.hpp"

namespace tk {

// One sentence per distinct keyword of W, in query order, that no vertex of
// the keyword file carries.
std::vector<std::string> uncarried_keywords(const KeywordStore& ks, const std::vector<int32_t>& W);

// For the answer the state holds after ShowComunity, when the refinement
// kept none of its steps (so the answer is the community it started from):
// one sentence saying so and which constraints that community breaks, with
// the values (a query vertex it lacks; the distance bound and the two query
// vertices farthest apart, or the vertex farthest from one; the truss level
// and the edge in the fewest triangles), or that no vertex of it carries a
// query keyword. When a step was kept, its community meets both
// constraints, but the answer is made of its edges alone: one sentence when
// that leaves out query vertices. "" otherwise (a refused first step leaves
// a community that meets them). Q: the distinct query vertices.
std::string unrefined_answer(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W);

}  // namespace tk
