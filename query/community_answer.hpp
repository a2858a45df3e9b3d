// One query answered into a value, for callers that present an answer
// instead of appending it to the result files: the resident service and the
// JSON output. The community is the one the result files would list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "community/query_state.hpp"

namespace tk {

struct CommunityEdge {
  int32_t u, v;    // u < v
  int32_t truss;   // the edge's trussness in the graph
};

struct CommunityAnswer {
  bool answered = false;              // false: a failed seed (no statistics line)
  std::vector<int32_t> vertices;      // ascending, as the community file lists them
  std::vector<CommunityEdge> edges;   // the community's edges, ascending by (u, v)
  std::vector<int32_t> carried;       // per vertex, how many distinct query keywords it carries
  int32_t k = 0;                      // truss level of the community
  double score = 0;                   // keyword score: sum over the query keywords of count^2 / size
  int32_t querydist = 0;              // largest hop distance inside the community from a query vertex
  double seconds = 0;                 // the statistics line's processor seconds
  int32_t hn = 0, hm = 0;             // the basic method's start community
  std::vector<std::string> warnings;  // why the answer may surprise, one sentence each
};

// Answers one query (number: its 1-based position) on tables of
// allocate_per_run, exactly as the answering loop does; the warnings the
// batch program prints are kept in the answer instead.
CommunityAnswer answer_community(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W,
                                 Method method, int number);

// The answer the state holds after answer_query (answered: it returned
// kAnswered), without warnings.
CommunityAnswer collect_answer(const QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W,
                               bool answered);

// Adds a warning to a failed seed that has none, saying why it failed.
void explain_failed_seed(const QueryState& qs, const std::vector<int32_t>& Q, CommunityAnswer& a);

// The keyword score of a vertex set, as the refinement scores a community.
double community_score(const KeywordStore& ks, const std::vector<int32_t>& vertices, const std::vector<int32_t>& W);

}  // namespace tk
