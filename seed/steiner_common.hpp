// The road shared by both seed-tree builders: clusters grown from all query
// vertices at once, the scan of the edges that join two clusters, the two
// Kruskal passes with the unfolding of the chosen pairs into graph paths, and
// the pruning of non-query leaves. The builders differ only in the value a
// vertex carries along its parent path and in how a joining edge is priced.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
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

// The joining edges are offered in increasing x and then adjacency order,
// and an offer within 1e-6 of the distance so far may replace the recorded
// edge, so the outcome depends on that order. The search meets the edges
// in its own order; it keeps only those within kNearJoin of their pair's
// least distance so far. Every other offer finds, in that order, a
// recorded distance below it by more than 1e-6 and changes nothing, unless
// some offer lies within 1e-6 of the least distance plus kNearJoin.
constexpr double kNearJoin = 0.01;
// Least distances at or above this one are those of pairs not joined yet.
constexpr double kNoFarJoin = 1e300;

// Keeps the joining edge (x, y), x < y, at distance d when it comes within
// kNearJoin (and 1e-6) of the least distance its pair has had; `pos` is its
// place in x's list, -1 when not known yet.
inline void steiner_note(QueryState& qs, int32_t a, int32_t b, int32_t x, int32_t y, int32_t e, int32_t pos,
                         double d) {
  SteinerWork& w = qs.steiner;
  double& least = w.least[a < b ? static_cast<size_t>(a) * w.pairs_q + b : static_cast<size_t>(b) * w.pairs_q + a];
  if (!(d < least + (kNearJoin + 1e-6))) return;
  if (d < least) least = d;
  w.offers.push_back(SteinerOffer{d, x, y, e, pos});
}

// Below every key: a cluster with no vertex left to take.
constexpr int64_t kNoTop = std::numeric_limits<int64_t>::min();

// Breadth-first search over the whole reachable graph. `candidate(path_u,
// u_is_query, e)` is the value a vertex would carry when reached over edge e
// from u, whose value is path_u; among shortest-hop parents a vertex keeps
// the one with the larger value, the first one found on a tie.
// An edge seen from its second end to be taken lies between two final
// clusters; when they differ, `distance(node_x, x_is_query, node_y,
// y_is_query, e)` prices it (x the smaller end) and steiner_note keeps it if
// it may decide its pair.
//
// `floor`, when given, bounds the joining edges still to come. Its
// key(node, is_query) ranks a vertex: every vertex a search reaches through
// it ranks no higher, and so does each vertex reached from those. Its
// floor(depth, key_a, key_b, key_up) is no more than the distance of any
// joining edge seen from a vertex taken at `depth` or deeper that ranks at
// most key_a, whose other end lies at `depth` or deeper and ranks at most
// key_b, or lies one depth up and ranks at most key_up; a key of kNoTop
// says that there is no such other end. At each new depth, once no
// such edge can come within kNearJoin (and 1e-6) of its pair's least
// distance, no later offer would be kept: the search stops there, and
// steiner_scan resumes it when it must go through after all. What it found
// by then, and every entry it gave a taken vertex, is what the whole search
// gives them.
//
// A depth's joining edges are all found before its vertices reach the next
// depth. If by then no joining edge seen from a vertex of the next depth or
// deeper can be kept, judged by the keys of this depth and floor.below(key),
// the most that a vertex reached from one that ranks key can rank, the
// search stops without queuing the next depth; such a search is not resumed
// but started again when it must go through. A floor with kBelowByVertex
// may tell that more closely by the largest trussness t of the edges of the
// vertex reached from: below_at(key, t).
//
// A floor with kSkips may also have a depth taken in part: when that is
// already so as the depth begins, only the vertices of this depth that may
// still be an end of a kept edge are taken, and the search stops there in
// the same way.
struct NoFloor {
  static constexpr bool kStops = false;
  static constexpr bool kSkips = false;
  static constexpr bool kBelowByVertex = false;
  int64_t key(const SteinerNode&, bool) const { return 0; }
  int64_t below(int64_t key) const { return key; }
  int64_t below_at(int64_t key, int32_t) const { return key; }
  double operator()(int32_t, int64_t, int64_t, int64_t) const { return -std::numeric_limits<double>::infinity(); }
};

// Query vertices beyond this many leave no depth taken in part: the test
// per vertex runs over every cluster.
constexpr size_t kSkipClusters = 64;
// Outside a depth taken in part, only a vertex with at least this many
// edges per query vertex is asked whether it may be left out.
constexpr int64_t kSkipDegree = 8;

// Whether an edge between clusters a and b, seen from a vertex at `depth`
// or deeper that ranks at most key_a and meeting one at `depth` or deeper
// that ranks at most key_b or one a depth up that ranks at most key_up, may
// still come within kNearJoin (and 1e-6) of the pair's least distance.
template <class Floor>
bool steiner_may_keep(const SteinerWork& w, const Floor& floor, int32_t depth, size_t a, size_t b, int64_t key_a,
                      int64_t key_b, int64_t key_up) {
  const size_t q = w.pairs_q;
  const double least = w.least[a < b ? a * q + b : b * q + a];
  return !(least < kNoFarJoin) || !(floor(depth, key_a, key_b, key_up) > least + kNearJoin + 1e-3);
}

// True when no joining edge seen from a vertex taken at `depth` or deeper
// can come within kNearJoin (and 1e-6) of its pair's least distance. For
// pair (a, b) such an edge is seen from a vertex of a's cluster that ranks
// at most top[a], and meets one of b's that ranks at most top[b] or, one
// depth up, top_before[b]. Pairs neither of whose clusters has a vertex
// left get no more offers at all.
template <class Floor>
bool steiner_may_stop(const SteinerWork& w, const Floor& floor, int32_t depth) {
  const size_t q = w.pairs_q;
  for (size_t a = 0; a < q; ++a) {
    if (w.top[a] == kNoTop) continue;
    for (size_t b = 0; b < q; ++b) {
      if (b == a || (w.top[b] == kNoTop && w.top_before[b] == kNoTop)) continue;
      if (steiner_may_keep(w, floor, depth, a, b, w.top[a], w.top[b], w.top_before[b])) return false;
    }
  }
  return true;
}

// True when no joining edge seen from a vertex of the depth after `depth`
// or deeper can be kept: such an edge meets a vertex of `depth` or deeper;
// those of b's cluster rank at most top[b] there and below(top[b]) further
// on.
// `passed(c)` is the most that a vertex reached from one of cluster c at
// `depth` can rank.
template <class Floor, class Passed>
bool steiner_none_kept_after(const SteinerWork& w, const Floor& floor, int32_t depth, Passed&& passed) {
  const size_t q = w.pairs_q;
  for (size_t a = 0; a < q; ++a) {
    if (w.top[a] == kNoTop) continue;
    const int64_t key_a = passed(a);
    for (size_t b = 0; b < q; ++b)
      if (b != a && w.top[b] != kNoTop &&
          steiner_may_keep(w, floor, add32(depth, 1), a, b, key_a, passed(b), w.top[b]))
        return false;
  }
  return true;
}

template <class Floor>
bool steiner_may_stop_after(const SteinerWork& w, const Floor& floor, int32_t depth) {
  return steiner_none_kept_after(w, floor, depth, [&](size_t c) { return floor.below(w.top[c]); });
}

// Whether a vertex of `depth` in cluster a that ranks key_u may be an end
// of a kept edge towards a vertex of this depth or the one before.
template <class Floor>
bool steiner_may_join(const SteinerWork& w, const Floor& floor, int32_t depth, size_t a, int64_t key_u) {
  const size_t q = w.pairs_q;
  for (size_t b = 0; b < q; ++b) {
    if (b == a || (w.top[b] == kNoTop && w.top_before[b] == kNoTop)) continue;
    if (steiner_may_keep(w, floor, depth, a, b, key_u, w.top[b], w.top_before[b])) return true;
  }
  return false;
}

// Puts the search back to its start: only the query vertices queued, none
// taken.
void steiner_restart(QueryState& qs);

// The largest trussness of v's edges (0 without edges), v in the graph.
int32_t steiner_vertex_truss(QueryState& qs, int32_t v);

// steiner_may_stop_after with the keys that the vertices of `depth`, from
// head to end in the queue, can pass on told apart by the trussness of
// their edges: worth asking only where every pair of clusters with
// vertices at the depth has been joined.
template <class Floor>
bool steiner_may_stop_after_by_vertex(QueryState& qs, const Floor& floor, int32_t depth, size_t head, size_t end) {
  SteinerWork& w = qs.steiner;
  const size_t q = w.pairs_q;
  for (size_t a = 0; a < q; ++a)
    for (size_t b = a + 1; b < q; ++b)
      if (w.top[a] != kNoTop && w.top[b] != kNoTop && !(w.least[a * q + b] < kNoFarJoin)) return false;
  std::vector<int64_t>& passed = w.top_passed;
  passed.assign(q, kNoTop);
  for (size_t i = head; i < end; ++i) {
    const int32_t v = w.queue[i];
    const SteinerNode& x = w.node[v];
    int64_t& t = passed[static_cast<size_t>(x.cluster)];
    t = std::max(t, floor.below_at(floor.key(x, (w.mark[v] & kSteinerQuery) != 0), steiner_vertex_truss(qs, v)));
  }
  return steiner_none_kept_after(w, floor, depth, [&](size_t c) { return passed[c]; });
}

// The steps of steiner_search for one taken vertex u, whose list is
// sorted into places without a branch and each kind then worked through on
// its own: the value is priced only where it can count, at a vertex reached
// for the first time or at one the next depth may still re-parent. Each
// vertex is in u's list once, so what one entry writes no other entry of u
// has read.
template <class Candidate, class Distance>
struct SteinerStep {
  QueryState& qs;
  SteinerWork& w;
  SteinerNode* const node;
  int32_t* const mark;
  Candidate& candidate;
  Distance& distance;

  std::span<const endpoint> list_of(int32_t u) {
    const auto list = adj(qs.gs, u);
    if (w.joins.size() < list.size()) {
      w.joins.resize(list.size());
      w.rivals.resize(list.size());
    }
    return list;
  }

  // A vertex reached but not taken lies at u's depth or the next one, so
  // its parity tells which.
  static int32_t reached_mark(const SteinerNode& nu) { return nu.cluster | (((nu.depth + 1) & 1) ? kSteinerOdd : 0); }

  // Marks u taken: nothing changes its entry any more.
  void take(int32_t u) { mark[u] |= kSteinerTaken; }

  // Prices and notes the joining edges of u, taken, to vertices of other
  // clusters taken before it.
  void joins(int32_t u) {
    const int32_t mu = mark[u];
    const SteinerNode nu = node[u];
    const auto list = list_of(u);
    int32_t* const places = w.joins.data();
    size_t nj = 0;
    // Reached and taken: bit 30 alone of the top two (the mark -1 of a
    // vertex not reached has every bit set).
    for (size_t i = 0; i < list.size(); ++i) {
      const int32_t mv = mark[list[i].u];
      places[nj] = static_cast<int32_t>(i);
      nj += static_cast<size_t>(static_cast<uint32_t>(mv) >> 30 == 1) &
            static_cast<size_t>(((mv ^ mu) & kSteinerCluster) != 0);
    }
    note(u, mu, nu, list, places, nj);
  }

  void note(int32_t u, int32_t mu, const SteinerNode& nu, std::span<const endpoint> list, const int32_t* places,
            size_t nj) {
    const bool u_query = mu & kSteinerQuery;
    for (size_t k = 0; k < nj; ++k) {
      const size_t i = static_cast<size_t>(places[k]);
      const endpoint& x = list[i];
      const int32_t v = x.u;
      const SteinerNode& nv = node[v];
      const bool v_query = mark[v] & kSteinerQuery;
      if (u < v)
        steiner_note(qs, nu.cluster, nv.cluster, u, v, x.eid, static_cast<int32_t>(i),
                     distance(nu, u_query, nv, v_query, x.eid));
      else
        steiner_note(qs, nv.cluster, nu.cluster, v, u, x.eid, -1, distance(nv, v_query, nu, u_query, x.eid));
    }
  }

  // Queues the vertices u, taken, reaches first and re-parents those of
  // the next depth it offers more; with `with_joins`, also does what
  // joins(u) does, in the same pass over the list.
  template <bool with_joins>
  void reach(int32_t u) {
    const int32_t mu = mark[u];
    const SteinerNode nu = node[u];
    const bool u_query = mu & kSteinerQuery;
    const int32_t next = nu.depth + 1;
    const int32_t reached = reached_mark(nu);
    const auto list = list_of(u);
    int32_t* const places = w.joins.data();
    int32_t* const rivals = w.rivals.data();
    size_t nj = 0, nr = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      const endpoint& x = list[i];
      const int32_t v = x.u;
      const int32_t mv = mark[v];
      if (mv < 0) {
        w.queue.push_back(v);
        mark[v] = reached;
        node[v] = SteinerNode{nu.cluster, next, candidate(nu.path, u_query, x.eid), u};
        continue;
      }
      const size_t taken = (mv & kSteinerTaken) != 0;
      if constexpr (with_joins) {
        places[nj] = static_cast<int32_t>(i);
        nj += taken & static_cast<size_t>(((mv ^ mu) & kSteinerCluster) != 0);
      }
      rivals[nr] = static_cast<int32_t>(i);
      nr += (taken ^ 1) & static_cast<size_t>(((mv ^ reached) & (kSteinerOdd | kSteinerQuery)) == 0);
    }
    for (size_t k = 0; k < nr; ++k) {
      const endpoint& x = list[static_cast<size_t>(rivals[k])];
      const int32_t c = candidate(nu.path, u_query, x.eid);
      SteinerNode& nv = node[x.u];
      if (nv.path < c) {
        nv.parent = u;
        nv.cluster = nu.cluster;
        nv.path = c;
        mark[x.u] = reached;
      }
    }
    if constexpr (with_joins) note(u, mu, nu, list, places, nj);
  }
};

template <class Candidate, class Distance, class Floor = NoFloor>
void steiner_search(QueryState& qs, Candidate candidate, Distance distance, Floor floor = {}) {
  SteinerWork& w = qs.steiner;
  SteinerStep<Candidate, Distance> step{qs, w, w.node.data(), w.mark.data(), candidate, distance};
  const SteinerNode* const node = step.node;
  const int32_t* const mark = step.mark;
  if (w.restart) steiner_restart(qs);
  const size_t from = w.resume;
  w.resume = std::numeric_limits<size_t>::max();
  if constexpr (!Floor::kStops) {
    for (size_t head = from; head < w.queue.size(); ++head) {
      const int32_t u = w.queue[head];
      step.take(u);
      step.template reach<true>(u);
    }
  } else {
    const size_t q = w.pairs_q;
    w.top.assign(q, kNoTop);
    w.top_before.assign(q, kNoTop);
    // A depth at a time. Its vertices are all queued, with their final
    // values, once the first of them is taken, and none of the next is
    // queued yet. Every vertex taken from here on descends from one of
    // them, in its cluster and with no larger value; a joining edge seen
    // from it meets a vertex of this depth or deeper, or one of the depth
    // before.
    for (size_t head = from; head < w.queue.size();) {
      const size_t end = w.queue.size();
      const int32_t depth = node[w.queue[head]].depth;
      w.top.swap(w.top_before);
      std::fill(w.top.begin(), w.top.end(), kNoTop);
      for (size_t i = head; i < end; ++i) {
        const int32_t v = w.queue[i];
        int64_t& top = w.top[static_cast<size_t>(node[v].cluster)];
        top = std::max(top, floor.key(node[v], (mark[v] & kSteinerQuery) != 0));
      }
      if (head > from && steiner_may_stop(w, floor, depth)) {
        w.resume = head;
        return;
      }
      // Taking the depth in part.
      bool in_part = false;
      if constexpr (Floor::kSkips)
        in_part = head > from && q <= kSkipClusters && steiner_may_stop_after(w, floor, depth);
      // The joining edges first: those of a vertex meet only vertices of
      // this depth or the one before, whose entries are final, and once
      // they are all known the next depth may turn out not to be needed.
      // Taken in part or not, a vertex whose list is long enough for the
      // test to pay is left out of them when none of its edges to those
      // can be kept any more, as the least distances found so far tell.
      const bool may_leave = Floor::kSkips && head > from && q <= kSkipClusters;
      bool left_out = false;
      for (size_t i = head; i < end; ++i) {
        const int32_t u = w.queue[i];
        // No edge of a vertex left out would be kept. It is not taken yet,
        // so the vertices taken after it see it as one of their depth not
        // taken yet: no end of a joining edge.
        if ((in_part || (may_leave && degree(qs.gs, u) >= kSkipDegree * static_cast<int64_t>(q))) &&
            !steiner_may_join(w, floor, depth, static_cast<size_t>(node[u].cluster),
                              floor.key(node[u], (mark[u] & kSteinerQuery) != 0))) {
          left_out = true;
          continue;
        }
        step.take(u);
        step.joins(u);
      }
      // Nothing reads the next depth before the search is started again.
      if (in_part || steiner_may_stop_after(w, floor, depth) ||
          (Floor::kBelowByVertex && steiner_may_stop_after_by_vertex(qs, floor, depth, head, end))) {
        w.resume = 0;
        w.restart = true;
        return;
      }
      // The vertices left out reach the next depth as the others do.
      if (left_out)
        for (size_t i = head; i < end; ++i) step.take(w.queue[i]);
      for (size_t i = head; i < end; ++i) step.template reach<false>(w.queue[i]);
      head = end;
    }
  }
}

// Offers edge e = (x, y), x in cluster a and y in cluster b, a != b, at
// distance d for the pair (a, b). Within 1e-6 of the recorded distance the
// joining edge of higher trussness replaces the recorded one, the distance
// unchanged.
void steiner_offer(QueryState& qs, int32_t a, int32_t b, int32_t x, int32_t y, int32_t e, double d);

// Offers the kept joining edges in the order of the scan below. False when
// that order cannot be told apart from the whole scan's: an offer near the
// edge of the kept band, or at a distance near that of no join at all.
bool steiner_replay(QueryState& qs);

// Every edge (x, y), x < y, whose ends the search put in two clusters, in
// increasing x and then adjacency order, priced as in the search: what the
// kept offers stand for, when steiner_replay cannot.
template <class Distance, class Resume>
void steiner_scan(QueryState& qs, Distance distance, Resume resume) {
  if (steiner_replay(qs)) return;
  SteinerWork& w = qs.steiner;
  if (w.resume < w.queue.size()) resume();
  const SteinerNode* const node = w.node.data();
  const int32_t* const mark = w.mark.data();
  w.order.assign(w.queue.begin(), w.queue.end());
  std::sort(w.order.begin(), w.order.end());
  w.order.erase(std::unique(w.order.begin(), w.order.end()), w.order.end());
  for (int32_t x : w.order) {
    const SteinerNode& nx = node[x];
    const bool x_query = mark[x] & kSteinerQuery;
    for (const endpoint& p : adj(qs.gs, x)) {
      const int32_t y = p.u;
      // An edge inside one cluster joins nothing: it is not priced.
      const SteinerNode& ny = node[y];
      if (ny.cluster < 0 || ny.cluster == nx.cluster || !(x < y)) continue;
      const double d = distance(nx, x_query, ny, (mark[y] & kSteinerQuery) != 0, p.eid);
      steiner_offer(qs, nx.cluster, ny.cluster, x, y, p.eid, d);
    }
  }
}

template <class Distance>
void steiner_scan(QueryState& qs, Distance distance) {
  steiner_scan(qs, distance, [] {});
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
