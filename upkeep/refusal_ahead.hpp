// A deletion step that cannot end well, told before its cascade.
#pragma once

#include <vector>

#include "community/query_state.hpp"

namespace tk {

// True when deleting `list` from the community must end with a query vertex
// lost, whatever the truss upkeep and the distance bound then remove. Under
// a bound of one hop, what a step keeps lies among the vertices next to
// every query vertex (those included) once `list` is gone, and as a truss of
// level kmax each vertex it keeps has kmax - 1 neighbours kept: so when the
// (kmax - 1)-core of that common neighbourhood lacks a query vertex, no
// step can keep them all. False says nothing. Wider bounds reach most of a
// dense community, where the core holds, and are not tried.
bool refusal_ahead(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& list);

}  // namespace tk
