// Edge-list reader of struct_index.
#pragma once

#include <string>

#include "graph/graph_store.hpp"
#include "graph/memory_guard.hpp"
#include "graph/textio.hpp"

namespace tk {

// Reads the edge list at `path` into `gs`: one pair of vertex ids per line
// (a line with fewer or more fields is refused); self-loops and repeated
// pairs (in either orientation) are dropped; edge ids follow the first
// appearance of each edge. Blank lines are skipped, and lines whose first
// non-blank character is '#' or '%' are comments.
//
// Representation: each list of `gs.g` is kept sorted by neighbour id and
// `gs.g_sorted` is set. A vertex's edges in order of first appearance are its
// edges in ascending edge id, so that order is never lost.
//
// A largest id whose per-vertex tables would not fit in `limit` is refused
// before they are allocated.
//
// `threads` threads parse pieces of the text and build the lists; the store,
// and the message about a bad line (the first one), are the same for any
// number.
Status Readin_Graph(const std::string& path, GraphStore& gs, MemoryLimit limit = {}, int threads = 1);

// The same from text already in memory (`name` is used in messages).
Status Readin_Graph_text(std::string_view text, const std::string& name, GraphStore& gs, MemoryLimit limit = {},
                         int threads = 1);

}  // namespace tk
