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

// SteinerWork::mark of a vertex: -1 while unreached, else its cluster in
// the low bits with the bits below. The search reads a neighbour's mark
// first and its node only where the mark cannot decide, so that the one
// random read most entries cost is of a table four bytes a vertex.
constexpr int32_t kSteinerTaken = 1 << 30;    // already taken from the search queue
constexpr int32_t kSteinerQuery = 1 << 29;    // a query vertex
constexpr int32_t kSteinerOdd = 1 << 28;      // at an odd depth
constexpr int32_t kSteinerCluster = kSteinerOdd - 1;

// A joining edge (x, y), x < y, priced d, at place pos of x's list (-1: not
// known yet).
struct SteinerOffer {
  double d;
  int32_t x, y, e, pos;
};

struct SteinerWork {
  // Between calls every entry holds its clean value: weight the edge's
  // trussness, node cluster -1, depth INT_MAX, path 0, mark -1.
  std::vector<int32_t> weight;          // per edge id: attribute-aware weight
  std::vector<SteinerNode> node;        // per vertex
  std::vector<int32_t> mark;            // per vertex
  std::vector<int32_t> queue;           // search queue = every vertex reached
  std::vector<int32_t> joins, rivals;   // per taken vertex: places in its list
  std::vector<SteinerOffer> offers;     // joining edges that may decide their pair
  std::vector<double> least;            // per pair a * pairs_q + b, a < b: least offer so far
  size_t pairs_q = 0;                   // query vertices of the current call
  std::vector<int32_t> order;           // reached vertices, ascending
  // Per cluster, the highest rank among the vertices of the depth being
  // taken and among those of the depth before, for the early stop.
  std::vector<int64_t> top, top_before;
  // Per cluster, the highest rank a vertex reached from the depth being
  // taken can have.
  std::vector<int64_t> top_passed;
  std::vector<weigthed_edge> accepted;  // records a Kruskal pass accepted
  std::vector<int32_t> prune;           // leaf queue of the pruning
  // Per pair of query positions (a * q + b), the joining edge recorded with
  // the pair's distance this query, -1 before one is.
  std::vector<int32_t> join_edge;
  // Where a search that stopped early would go on in queue; queue.size()
  // or more when it went through.
  size_t resume = 0;
  // Whether the search left vertices out of a depth it took: it is then
  // started again rather than resumed.
  bool restart = false;
  // Per vertex, the largest trussness of its edges, -1 until asked for:
  // found once and kept from call to call, as the graph does not change.
  std::vector<int32_t> vertex_truss;
};

}  // namespace tk
