// Truss decomposition of the whole graph by bucket peeling (struct_index).
#pragma once

#include "graph/graph_store.hpp"

namespace tk {

// Requires `gs` as left by Readin_Graph (lists of g sorted by neighbour).
// Fills `truss`, `maxsup`, `maxtruss`, and `inde`: per vertex its edges as
// (neighbour, trussness) in peel order, with the offsets of `off`.
// `g`'s storage becomes `inde` (the adjacency is not needed afterwards) and
// `sup` is released.
void truss_decompostion(GraphStore& gs);

}  // namespace tk
