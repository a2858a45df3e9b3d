// Entries bound for the lists of h, gathered in the order they would have
// been pushed and then laid out list by list: a walk that adds edges all
// over the community writes one buffer in order instead of looking up two
// lists for every edge, and each list is then copied whole.
#pragma once

#include <cstdint>
#include <vector>

#include "community/community_adjacency.hpp"
#include "graph/graph_store.hpp"

namespace tk {

struct PendingEntry {
  int32_t list;  // the vertex whose list takes it
  endpoint entry;
};

// The room of the lay-out, kept from query to query.
struct PendingRoom {
  std::vector<PendingEntry> entries;
  std::vector<int32_t> count;  // per vertex (n+1): zero between lay-outs
  std::vector<int32_t> lists;  // the vertices with entries, in the order first met
  std::vector<endpoint> laid;

  void init(size_t vertices) {
    entries.clear();
    count.assign(vertices, 0);
    lists.clear();
  }
};

// Appends every pending entry to its list, each list's entries in the order
// they were gathered (what pushing them one by one would have made), and
// empties the pending entries.
inline void append_pending(CommunityAdjacency& h, PendingRoom& r) {
  for (const PendingEntry& p : r.entries)
    if (r.count[static_cast<size_t>(p.list)]++ == 0) r.lists.push_back(p.list);
  int32_t total = 0;
  for (int32_t v : r.lists) {
    const int32_t c = r.count[static_cast<size_t>(v)];
    r.count[static_cast<size_t>(v)] = total;
    total += c;
  }
  r.laid.resize(static_cast<size_t>(total));
  for (const PendingEntry& p : r.entries) r.laid[static_cast<size_t>(r.count[static_cast<size_t>(p.list)]++)] = p.entry;
  int32_t from = 0;
  for (int32_t v : r.lists) {
    std::vector<endpoint>& list = h[v];
    const int32_t to = r.count[static_cast<size_t>(v)];
    list.insert(list.end(), r.laid.begin() + from, r.laid.begin() + to);
    from = to;
    r.count[static_cast<size_t>(v)] = 0;
  }
  r.lists.clear();
  r.entries.clear();
}

}  // namespace tk
