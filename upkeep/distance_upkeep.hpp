// The distance pass of the constrained deletion, kept up to date instead of
// searched again: after a deletion only the vertices whose distance from a
// query vertex grew are looked at (a bounded decremental search per query
// vertex), and the vertices that became too far are handed back.
#pragma once

#include <cstdint>
#include <vector>

#include "community/query_state.hpp"

namespace tk {

// Readies qs.distances for the query vertices Q (distinct, all in qset, and
// nothing else in it) and the bound: kept when it still describes the
// current community, built by one bounded search per query vertex
// otherwise. False when the table cannot serve (too many query vertices or
// too large a bound for its bytes): the caller then searches plainly.
bool ready_distances(QueryState& qs, const std::vector<int32_t>& Q, int32_t bound);

// Brings the table up to date after the edges rm[from..rm_m) left the
// community (and their vertices, when left without edges, hvset).
void distances_after_removal(QueryState& qs, int64_t from);

// False when some query vertex is farther than the bound from another.
// Otherwise `far` is every community vertex farther than the bound from
// some query vertex, ascending, and the table's far vertices are taken.
bool take_far_vertices(QueryState& qs, std::vector<int32_t>& far);

// Forgets the table (a new query, or a community put back together).
inline void forget_distances(QueryState& qs) { qs.distances.valid = false; }

}  // namespace tk
