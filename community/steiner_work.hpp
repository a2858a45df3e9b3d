// Work tables of the Steiner-tree builders, kept for the whole run so that a
// query pays only for the part of the graph its search reaches: every entry
// a call sets is put back by that call, and nothing is swept over all
// vertices or edges per query.
#pragma once

#include <cstdint>
#include <vector>

#include "community/union_find.hpp"

namespace tk {

// What the search knows of one vertex, side by side so that a look at a
// neighbour costs one cache line.
struct SteinerNode {
  int32_t cluster;  // query index of its cluster
  int32_t depth;    // hops from the cluster's query vertex
  int32_t path;     // path weight (bulk) or bottleneck (local)
  int32_t parent;   // towards that query vertex
};

// Bits of SteinerWork::flags.
constexpr uint8_t kSteinerTaken = 1;  // already taken from the search queue
constexpr uint8_t kSteinerQuery = 2;  // a query vertex

// A joining edge (x, y), x < y, priced d, at place pos of x's list (-1: not
// known yet).
struct SteinerOffer {
  double d;
  int32_t x, y, e, pos;
};

struct SteinerWork {
  // Between calls every entry holds its clean value: weight the edge's
  // trussness, node cluster -1, depth INT_MAX, path 0, flags 0.
  std::vector<int32_t> weight;          // per edge id: attribute-aware weight
  std::vector<SteinerNode> node;        // per vertex
  std::vector<uint8_t> flags;           // per vertex
  std::vector<int32_t> queue;           // search queue = every vertex reached
  std::vector<SteinerOffer> offers;     // joining edges that may decide their pair
  std::vector<double> least;            // per pair a * pairs_q + b, a < b: least offer so far
  size_t pairs_q = 0;                   // query vertices of the current call
  std::vector<int32_t> order;           // reached vertices, ascending
  std::vector<weigthed_edge> accepted;  // records a Kruskal pass accepted
  std::vector<int32_t> prune;           // leaf queue of the pruning
  // Per pair of query positions (a * q + b), the joining edge recorded with
  // the pair's distance this query, -1 before one is.
  std::vector<int32_t> join_edge;
};

}  // namespace tk
