// The answering loop of attr_query and its two result files.
#pragma once

#include <string>
#include <vector>

#include "graph/textio.hpp"
#include "query/query_state.hpp"

namespace tk {

// Method name on the command line: "bulk", "basic" or "local".
bool parse_method(const std::string& name, Method& method);

// Answers every query of Q and W with the method, writing the statistics
// file and the community file (each under a temporary name until complete).
// Queries that are empty or name ids out of range are answered as failed
// seeds, with a warning on standard error.
Status Keyword_Answer(QueryState& qs, const std::vector<std::vector<int32_t>>& Q,
                      const std::vector<std::vector<int32_t>>& W, Method method, const std::string& statistics_path,
                      const std::string& community_path);

// Puts back every edge removed after the best mark and rebuilds hvset and h
// from hset.
void ShowComunity(QueryState& qs);

// "#number size\n", the vertices of hvset ascending as "v ", then "\n".
void Fprint_Community(OutFile& out, const QueryState& qs, int number);

}  // namespace tk
