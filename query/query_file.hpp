// The query file: N, then per query "qn kwn", qn vertex ids, kwn keyword ids.
#pragma once

#include <string>

#include "graph/textio.hpp"
#include "query/query_lists.hpp"

namespace tk {

// Appends the queries to Q and W; prints nothing. The layout within the file
// carries no meaning, but it holds exactly N queries: a file that ends before
// them, or holds more, is refused naming the line, and so is one that ends
// inside a query or holds a token that is not an integer. Lines whose first
// non-blank character is '#' or '%' are comments. A refused file leaves Q and
// W as they were.
Status Readin_query(const std::string& path, QueryLists& Q, QueryLists& W);
Status Readin_query_text(std::string_view text, const std::string& name, QueryLists& Q, QueryLists& W);
// Readin_query_text without its fast way for the generator's own layout: the
// plain reader that the fast one falls back to, kept as its oracle.
Status Readin_query_text_plain(std::string_view text, const std::string& name, QueryLists& Q, QueryLists& W);

}  // namespace tk
