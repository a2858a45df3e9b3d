// The query file: N, then per query "qn kwn", qn vertex ids, kwn keyword ids.
#pragma once

#include <string>
#include <vector>

#include "graph/textio.hpp"

namespace tk {

// Appends the queries to Q and W; prints nothing. A file
// that ends before a query's "qn kwn" stops reading there; one that ends
// inside a query, or a token that is not an integer, is refused with a
// message naming the query.
Status Readin_query(const std::string& path, std::vector<std::vector<int32_t>>& Q,
                    std::vector<std::vector<int32_t>>& W);
Status Readin_query_text(std::string_view text, const std::string& name, std::vector<std::vector<int32_t>>& Q,
                         std::vector<std::vector<int32_t>>& W);

}  // namespace tk
