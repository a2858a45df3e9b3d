// Keyword counts, the community's keyword score, and the losses of deleting
// a vertex.
#pragma once

#include <map>
#include <vector>

#include "community/query_state.hpp"

namespace tk {

// node_attr_num[v] = number of pairs (entry of W, occurrence of v in that
// keyword's vertex list).
void Compute_Node_Score(QueryState& qs, const std::vector<int32_t>& W);

// Recounts cur_kw over hvset and sets the community's score = sum over W of
// cur_kw[w]^2 / |hvset|.
void Keyword_H(QueryState& qs, const std::vector<int32_t>& W);

// Sets the community's score from its counts cur_kw: sum over W of
// cur_kw[w]^2 / |hvset| (0/0 for an empty community, never a best score).
void score_from_counts(Community& c, const std::vector<int32_t>& W);

// Keyword loss of v: sum over kw[v] entries k that are keys of counts of 2*counts[k]-1.
int32_t simple_score(const QueryState& qs, const std::map<int32_t, int32_t>& counts, int32_t v);

// d[v] plus d[u] of every community neighbour u with tdeg[u] == kmax - 1.
int32_t simulate_score(const QueryState& qs, int32_t v);

struct kwScore {
  int32_t vertex;
  int32_t score;
  int32_t hop;
};
// a < b: smaller score, or equal score and larger hop distance.
inline bool operator<(const kwScore& a, const kwScore& b) {
  return a.score < b.score || (a.score == b.score && a.hop > b.hop);
}

}  // namespace tk
