// Truss decomposition of the whole graph by bucket peeling (struct_index).
#pragma once

#include "graph/graph_store.hpp"

namespace tk {

// Requires `gs` as left by Readin_Graph (lists of g sorted by neighbour).
// Fills `truss`, `maxsup`, `maxtruss`, and `inde`: per vertex its edges as
// (neighbour, trussness) in peel order, with the offsets of `off`.
// `g`'s storage becomes `inde` (the adjacency is not needed afterwards) and
// `sup` is released. `threads` threads count the supports and file the
// edges; the peeling itself is one thread's, which hands the search for
// triangles ahead of their turn to the others, and the result is the same
// for every thread count.
void truss_decompostion(GraphStore& gs, int threads = 1);

}  // namespace tk
