// The body of POST /api/query, checked against the loaded graph.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "community/query_state.hpp"
#include "service/serve_data.hpp"

namespace tk {

struct QueryRequest {
  std::vector<int32_t> Q, W;
  Method method = Method::kBulk;
};

// Most query vertices a request may name: the pair tables of the tree
// builders grow with the square of this.
constexpr size_t kMaxQueryVertices = 1000;

// Fills `req` from the JSON text, or says what is wrong with it (the text of
// a 400 answer). Ids are numbers; names are strings, looked up in the name
// tables, and a string of digits is an id where no table names it.
Status parse_query_request(const std::string& body, const ServeData& data, QueryRequest& req);

}  // namespace tk
