// The hop distances from each query vertex inside the community, up to the
// distance bound, kept while the community shrinks: distances only grow
// then, so each step updates the vertices whose distance changed instead of
// searching the whole community again. Distances above the bound are stored
// as bound + 1 ("far"); one byte per vertex and query vertex.
#pragma once

#include <cstdint>
#include <vector>

namespace tk {

struct BoundedDistances {
  // The table describes the community only while `valid`, for these sources
  // and this bound, and while the community still has `edges` edges with
  // the removal log at `logged`: anything else changing the community shows
  // in one of these, and the table is then built again.
  bool valid = false;
  int32_t bound = 0;
  std::vector<int32_t> sources;
  size_t edges = 0;
  int64_t logged = 0;

  // dist[i][v]: distance from sources[i] to v, capped at bound + 1; only the
  // community's entries mean anything. Kept allocated from query to query.
  std::vector<std::vector<uint8_t>> dist;
  // Vertices of each level waiting for a check of their distance.
  std::vector<std::vector<int32_t>> level;
  // Vertices that became far since the far list was last taken, once each.
  std::vector<int32_t> pending;
  std::vector<uint8_t> pending_flag;
};

}  // namespace tk
