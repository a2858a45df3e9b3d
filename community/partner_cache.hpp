// The lookups of the truss upkeep's triangle walks. A walk of community
// edge (a, b) needs the edges (a, x) and (b, x) for every x the two lists
// share. One list, not much longer than the other, is marked: a bit per
// vertex, read for every entry of the other list and small enough to stay
// in the nearest cache, and beside it the entry's place in a copy of the
// marked list, read only where the bit is set. The next walks at the same
// vertex read the marks again; the edges of a deleted vertex come one after
// another, so its list is marked once for all of them, and whichever end is
// marked, the walk reads the other list. A list far longer than the one to
// walk would cost more to mark than the walk itself, so it gets a small
// hash table instead, built once and read by every later walk at it.
#pragma once

#include <cstdint>
#include <vector>

#include "graph/graph_store.hpp"

namespace tk {

struct PartnerCache {
  // Per vertex x: the place of x's entry in `copy`, the list marked last.
  // Read only where x's bit is set, which it is exactly for the ends of
  // that list, so no entry is ever cleared or needs its owner beside it:
  // four bytes a vertex keep the marks of a graph of a few hundred thousand
  // vertices within the nearer caches.
  std::vector<int32_t> marks;
  // A bit per vertex, set for the ends of the list last marked, and
  // cleared through them.
  std::vector<uint64_t> bits;
  std::vector<endpoint> copy;
  int32_t marked = -1;  // the vertex whose whole live list the marks hold
  // Scratch of a walk that reads the other list than the marked one: a bit
  // per place in `copy` for each triangle met (all clear between walks),
  // and the closing edge met there, so that the triangles go out in the
  // marked list's order.
  std::vector<uint64_t> met;
  std::vector<int32_t> closing;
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
    marks.assign(vertices, -1);
    bits.assign((vertices + 63) / 64, 0);
    table_first.assign(vertices, 0);
    table_size.assign(vertices, 0);
    tabled.clear();
    pool.clear();
    // A table has twice the entries of its list: at most 16 bytes per edge
    // of the graph.
    pool_limit = 2 * edges + 64;
    copy.clear();
    met.clear();
    closing.clear();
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
    for (const endpoint& t : copy) bits[static_cast<uint32_t>(t.u) >> 6] &= ~(uint64_t{1} << (t.u & 63));
    copy.clear();
    marked = -1;
  }
};

}  // namespace tk
