// The structure index file: the graph with every edge's trussness.
#pragma once

#include <string>

#include "graph/graph_store.hpp"
#include "graph/textio.hpp"

namespace tk {

// Writes the header "n-1 m dmax maxsup maxtruss" and one line per vertex with
// edges: "v\t" then its `inde` entries from last to first as "u t\t", then "-1".
Status Index_Output(const GraphStore& gs, const std::string& path);

// Which program loads the index: the two print different console lines.
enum class IndexReader { kAttrIndex, kAttrQuery };

// Loads a structure index into `gs` (n, m, dmax, maxsup, maxtruss, g, eset,
// eg, truss; sup allocated). Edge ids follow first appearance in the file.
// Prints "Completed Index." / "****Index_ERROR.****" (attr_index) or
// "n=%d m=%d " and "Finish: Load Index." (attr_query) on standard output.
// A body with fewer edges than the header announces is kept (and m becomes
// twice the edges read); malformed input is refused with a message.
Status Readin_index(const std::string& path, GraphStore& gs, IndexReader who);
Status Readin_index_text(std::string_view text, const std::string& name, GraphStore& gs, IndexReader who);

}  // namespace tk
