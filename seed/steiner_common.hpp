// The road shared by both seed-tree builders: clusters grown from all query
// vertices at once, the scan of the edges that join two clusters, the two
// Kruskal passes with the unfolding of the chosen pairs into graph paths, and
// the pruning of non-query leaves. The builders differ only in the value a
// vertex carries along its parent path and in how a joining edge is priced.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "community/query_state.hpp"

namespace tk {

// Wrapping 32-bit arithmetic: path weights are plain ints, and a pathological
// input must not turn a long path into undefined behaviour.
inline int32_t add32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t sub32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t mul32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Clears the community, qset and qclu, resets the pair rows of the query and
// seeds the search with the query vertices. Returns false when there is
// nothing to search: a query vertex outside the graph (community and qset
// left empty) or a single query vertex (the community is that vertex).
bool steiner_prepare(QueryState& qs, const std::vector<int32_t>& Q);

// Breadth-first search over the whole reachable graph. `candidate(path_u,
// u_is_query, e)` is the value a vertex would carry when reached over edge e
// from u, whose value is path_u; among shortest-hop parents a vertex keeps
// the one with the larger value, the first one found on a tie. An edge seen
// from its second end to be taken joins two final clusters when they differ:
// both ends are then flagged as border vertices, so that the scan for
// joining edges visits those alone.
template <class Candidate>
void steiner_search(QueryState& qs, Candidate candidate) {
  SteinerWork& w = qs.steiner;
  SteinerNode* const node = w.node.data();
  uint8_t* const flags = w.flags.data();
  auto border = [&](int32_t v) {
    if (!(flags[v] & kSteinerBorder)) {
      flags[v] |= kSteinerBorder;
      w.border.push_back(v);
    }
  };
  for (size_t head = 0; head < w.queue.size(); ++head) {
    const int32_t u = w.queue[head];
    flags[u] |= kSteinerTaken;
    // u is taken: nothing changes its entry any more.
    const SteinerNode nu = node[u];
    const bool u_query = flags[u] & kSteinerQuery;
    const int32_t next = nu.depth + 1;
    // The value is priced only where it can count: at a vertex reached for
    // the first time, or at one the next level may still re-parent.
    for (const endpoint& x : adj(qs.gs, u)) {
      const int32_t v = x.u;
      SteinerNode& nv = node[v];
      if (nv.cluster < 0) {
        w.queue.push_back(v);
        nv = SteinerNode{nu.cluster, next, candidate(nu.path, u_query, x.eid), u};
        continue;
      }
      const uint8_t f = flags[v];
      if (f & kSteinerTaken) {
        if (nv.cluster != nu.cluster) {
          border(u);
          border(v);
        }
      } else if (nv.depth == next && !(f & kSteinerQuery)) {
        const int32_t c = candidate(nu.path, u_query, x.eid);
        if (nv.path < c) {
          nv.parent = u;
          nv.cluster = nu.cluster;
          nv.path = c;
        }
      }
    }
  }
}

// Offers edge e = (x, y), x in cluster a and y in cluster b, a != b, at
// distance d for the pair (a, b). Within 1e-6 of the recorded distance the
// joining edge of higher trussness replaces the recorded one, the distance
// unchanged.
void steiner_offer(QueryState& qs, int32_t a, int32_t b, int32_t x, int32_t y, int32_t e, double d);

// Every edge (x, y), x < y, whose ends the search put in two clusters, in
// increasing x and then adjacency order; `distance(node_x, x_is_query,
// node_y, y_is_query, e)` prices it.
template <class Distance>
void steiner_scan(QueryState& qs, Distance distance) {
  SteinerWork& w = qs.steiner;
  const SteinerNode* const node = w.node.data();
  const uint8_t* const flags = w.flags.data();
  // The border vertices ascending: by a sort when they are few, by one
  // pass over the flags when they are a good part of the graph.
  const size_t n = w.flags.size();
  if (w.border.size() > n / 8) {
    w.order.clear();
    for (size_t v = 0; v < n; ++v)
      if (flags[v] & kSteinerBorder) w.order.push_back(static_cast<int32_t>(v));
  } else {
    w.order.assign(w.border.begin(), w.border.end());
    std::sort(w.order.begin(), w.order.end());
  }
  for (int32_t x : w.order) {
    const SteinerNode& nx = node[x];
    const bool x_query = flags[x] & kSteinerQuery;
    for (const endpoint& p : adj(qs.gs, x)) {
      const int32_t y = p.u;
      // An edge inside one cluster joins nothing: it is not priced.
      const SteinerNode& ny = node[y];
      if (ny.cluster < 0 || ny.cluster == nx.cluster || !(x < y)) continue;
      const double d = distance(nx, x_query, ny, (flags[y] & kSteinerQuery) != 0, p.eid);
      steiner_offer(qs, nx.cluster, ny.cluster, x, y, p.eid, d);
    }
  }
}

// Both Kruskal passes, the unfolding of the accepted pairs and the leaf
// pruning: the tree becomes the community.
void steiner_join(QueryState& qs, const std::vector<int32_t>& Q);

// Repeatedly removes community vertices of degree one that are not query
// vertices.
void steiner_prune(QueryState& qs);

// Puts every work entry the call set back to its clean value.
void steiner_release(QueryState& qs);

}  // namespace tk
