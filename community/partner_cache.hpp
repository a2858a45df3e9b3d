// The lookups of the truss upkeep's triangle walks. A walk of community
// edge (a, b) needs the edge (b, x) for every x it meets at a. A list at b
// not much longer than the walk is marked: a bit per vertex, read for every
// entry of the walk and small enough to stay in the nearest cache, and
// beside it the edge id, read only where the bit is set. The next walks at
// the same b read the marks again. A list far longer than the walk would
// cost more to mark than the walk itself, so b gets a small hash table of
// its list instead, built once and read by every later walk at b.
#pragma once

#include <cstdint>
#include <vector>

namespace tk {

struct PartnerCache {
  // Per vertex x: (b << 32) | the id of edge (b, x), for a b whose list was
  // marked. A fact about the graph, true in every query, so no entry is
  // ever cleared: the owner named beside the id tells whose it is.
  std::vector<uint64_t> marks;
  // A bit per vertex, set for the ends of the list last marked, and
  // cleared through them.
  std::vector<uint64_t> bits;
  std::vector<int32_t> ends;
  int32_t marked = -1;  // the b whose whole live list the marks hold
  // The end of the last walks and the lookups they wanted there, while they
  // keep to that end.
  int32_t run_b = -1;
  uint64_t run_probes = 0;
  // The hash tables, laid one after another in `pool`: entries (x << 32) |
  // the id of edge (b, x), empty ones ~0. Per vertex its table's first entry
  // and size (0: none yet), cleared through `tabled`.
  std::vector<uint64_t> pool;
  std::vector<uint32_t> table_first, table_size;
  std::vector<int32_t> tabled;
  // The most entries the tables of one community may take: beyond it the
  // walks search the edge table.
  size_t pool_limit = 0;
  // The live lists the marks and tables were made from (see
  // CommunityAdjacency); 0: none, they only last while one upkeep runs.
  uint64_t generation = 0;

  void allocate(size_t vertices, size_t edges) {
    marks.assign(vertices, ~uint64_t{0});
    bits.assign((vertices + 63) / 64, 0);
    table_first.assign(vertices, 0);
    table_size.assign(vertices, 0);
    tabled.clear();
    pool.clear();
    // A table has twice the entries of its list: at most 16 bytes per edge
    // of the graph.
    pool_limit = 2 * edges + 64;
    ends.clear();
    forget();
  }
  // No marks or tables kept.
  void forget() {
    unmark();
    for (int32_t v : tabled) table_size[v] = 0;
    tabled.clear();
    pool.clear();
    generation = 0;
    run_b = -1;
    run_probes = 0;
  }
  void unmark() {
    for (int32_t x : ends) bits[static_cast<uint32_t>(x) >> 6] &= ~(uint64_t{1} << (x & 63));
    ends.clear();
    marked = -1;
  }
};

}  // namespace tk
