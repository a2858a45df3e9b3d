#include "seed/steiner_common.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tk {

namespace {

// A pair whose distance still holds this value has no joining edge in this
// query: its dcen entries are left over from an earlier one.
constexpr double kNoJoin = 2147483647.0;

// Sized once per graph; afterwards every call leaves the tables clean, so
// nothing here is swept per query.
void ensure_work(QueryState& qs) {
  SteinerWork& w = qs.steiner;
  const size_t n1 = static_cast<size_t>(qs.gs.n) + 1;
  if (w.node.size() == n1) return;
  w.node.assign(n1, SteinerNode{-1, kUnreached, 0, 0});
  w.mark.assign(n1, -1);
  w.vertex_truss.assign(n1, -1);
  w.queue.clear();
}

void add_vertex(QueryState& qs, int32_t v) {
  if (qs.community.hvset.insert(v)) qs.community.h[v].clear();
}

}  // namespace

bool steiner_prepare(QueryState& qs, const std::vector<int32_t>& Q) {
  Community& com = qs.community;
  com.qset.clear();
  com.hset.clear();
  com.hvset.clear();
  qs.pairs.qclu.clear();
  // Lists of vertices outside the community are never read; emptying them
  // all here keeps h's bookkeeping to what this query touches.
  com.h.reset();
  ensure_work(qs);
  for (int32_t v : Q)
    if (v < 0 || v >= qs.gs.n) return false;
  const int32_t q = static_cast<int32_t>(Q.size());
  ensure_pair_tables(qs, Q.size());
  if (q == 1) add_vertex(qs, Q[0]);
  SteinerWork& w = qs.steiner;
  w.join_edge.assign(static_cast<size_t>(q) * static_cast<size_t>(q), -1);
  w.pairs_q = static_cast<size_t>(q);
  w.least.assign(static_cast<size_t>(q) * static_cast<size_t>(q), std::numeric_limits<double>::infinity());
  w.offers.clear();
  w.resume = 0;
  w.restart = false;
  for (int32_t i = 0; i < q; ++i) {
    const int32_t v = Q[i];
    w.queue.push_back(v);
    w.node[v] = SteinerNode{i, 0, kUnreached, v};
    w.mark[v] = i | kSteinerQuery;
    qs.pairs.qclu[v] = i;
    for (int32_t j = 0; j < q; ++j) qs.pairs.dist_at(i, j) = kNoJoin;
    qs.pairs.dist_at(i, i) = 0.0;
    com.qset.insert(v);
  }
  return q != 1;
}

int32_t steiner_vertex_truss(QueryState& qs, int32_t v) {
  int32_t& t = qs.steiner.vertex_truss[v];
  if (t < 0) {
    t = 0;
    for (const endpoint& x : adj(qs.gs, v)) t = std::max(t, qs.gs.truss[x.eid]);
  }
  return t;
}

void steiner_restart(QueryState& qs) {
  SteinerWork& w = qs.steiner;
  const size_t q = w.pairs_q;
  for (size_t i = q; i < w.queue.size(); ++i) {
    w.node[w.queue[i]] = SteinerNode{-1, kUnreached, 0, 0};
    w.mark[w.queue[i]] = -1;
  }
  w.queue.resize(q);
  // As steiner_prepare seeds them.
  for (size_t i = 0; i < q; ++i) {
    const int32_t v = w.queue[i];
    w.node[v] = SteinerNode{static_cast<int32_t>(i), 0, kUnreached, v};
    w.mark[v] = static_cast<int32_t>(i) | kSteinerQuery;
  }
  w.resume = 0;
  w.restart = false;
}

void steiner_offer(QueryState& qs, int32_t a, int32_t b, int32_t x, int32_t y, int32_t e, double d) {
  SteinerWork& w = qs.steiner;
  const size_t q = qs.pairs.qclu.size();
  int32_t& joined = w.join_edge[static_cast<size_t>(a) * q + b];
  double& cur = qs.pairs.dist_at(a, b);
  if (d < cur) {
    cur = d;
    qs.pairs.dist_at(b, a) = d;
    qs.pairs.dcen_at(a, b) = x;
    qs.pairs.dcen_at(b, a) = y;
    joined = e;
    w.join_edge[static_cast<size_t>(b) * q + a] = e;
  } else if (std::fabs(d - cur) < 1e-6) {
    // The edge recorded with the distance, or, for a distance this query
    // never recorded, whatever edge joins the pair's leftover entries.
    const int32_t old = joined >= 0 ? joined : find_edge(qs.gs, qs.pairs.dcen_at(a, b), qs.pairs.dcen_at(b, a));
    if (old < 0 || qs.gs.truss[old] < qs.gs.truss[e]) {
      qs.pairs.dcen_at(a, b) = x;
      qs.pairs.dcen_at(b, a) = y;
      joined = e;
      w.join_edge[static_cast<size_t>(b) * q + a] = e;
    }
  }
}

bool steiner_replay(QueryState& qs) {
  SteinerWork& w = qs.steiner;
  const SteinerNode* const node = w.node.data();
  std::vector<SteinerOffer>& offers = w.offers;
  size_t kept = 0;
  for (const SteinerOffer& o : offers) {
    const int32_t a = node[o.x].cluster, b = node[o.y].cluster;
    const double least = w.least[a < b ? static_cast<size_t>(a) * w.pairs_q + b : static_cast<size_t>(b) * w.pairs_q + a];
    const double band = least + kNearJoin;
    if (!(o.d < kNoJoin - 1.0) || std::fabs(o.d - band) < 2e-6) return false;
    if (o.d < band) offers[kept++] = o;
  }
  offers.resize(kept);
  for (SteinerOffer& o : offers) {
    if (o.pos >= 0) continue;
    const auto list = adj(qs.gs, o.x);
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].eid == o.e) {
        o.pos = static_cast<int32_t>(i);
        break;
      }
  }
  std::sort(offers.begin(), offers.end(),
            [](const SteinerOffer& p, const SteinerOffer& r) { return p.x != r.x ? p.x < r.x : p.pos < r.pos; });
  for (const SteinerOffer& o : offers) steiner_offer(qs, node[o.x].cluster, node[o.y].cluster, o.x, o.y, o.e, o.d);
  return true;
}

void steiner_join(QueryState& qs, const std::vector<int32_t>& Q) {
  Community& com = qs.community;
  SteinerWork& w = qs.steiner;
  std::vector<comp_rec>& comp = qs.work.comp;
  const int32_t q = static_cast<int32_t>(Q.size());

  // First pass: a spanning tree over the query vertices. The sort is stable
  // so that pairs of equal distance are taken in the order they were listed.
  qs.pairs.qg.clear();
  w.accepted.clear();
  for (int32_t i = 0; i < q; ++i) {
    Init(comp, Q[i], 1);
    for (int32_t j = i + 1; j < q; ++j) qs.pairs.qg.push_back(weigthed_edge{Q[i], Q[j], qs.pairs.dist_at(i, j)});
  }
  std::stable_sort(qs.pairs.qg.begin(), qs.pairs.qg.end());
  for (const weigthed_edge& r : qs.pairs.qg) {
    // Query vertices in different components: nothing to unfold, the
    // community becomes a forest.
    if (!(r.weight < kNoJoin)) continue;
    if (Find_Father(comp, r.first) != Find_Father(comp, r.second)) {
      Union(comp, r.first, r.second);
      w.accepted.push_back(r);
    }
  }

  // Unfolding: query vertex, parents, joining edge, parents, query vertex.
  // Every vertex on a path becomes a fresh singleton, even where paths meet.
  qs.pairs.qg.clear();
  for (const weigthed_edge& r : w.accepted) {
    const int32_t a = qs.pairs.qclu[r.first], b = qs.pairs.qclu[r.second];
    int32_t p = qs.pairs.dcen_at(a, b), o = qs.pairs.dcen_at(b, a);
    Init(comp, p, 1);
    Init(comp, o, 1);
    qs.pairs.qg.push_back(weigthed_edge{p, o, 1.0});
    while (p != r.first) {
      qs.pairs.qg.push_back(weigthed_edge{p, w.node[p].parent, 1.0});
      p = w.node[p].parent;
      Init(comp, p, 1);
    }
    while (o != r.second) {
      qs.pairs.qg.push_back(weigthed_edge{o, w.node[o].parent, 1.0});
      o = w.node[o].parent;
      Init(comp, o, 1);
    }
  }

  // Second pass, unit weights: overlapping paths give each edge once and
  // cycles between paths are broken, first listed first kept.
  std::stable_sort(qs.pairs.qg.begin(), qs.pairs.qg.end());
  w.accepted.clear();
  for (const weigthed_edge& r : qs.pairs.qg) {
    if (Find_Father(comp, r.first) == Find_Father(comp, r.second)) continue;
    Union(comp, r.first, r.second);
    w.accepted.push_back(r);
    add_vertex(qs, r.first);
    add_vertex(qs, r.second);
    const int32_t e = find_edge(qs.gs, r.first, r.second);
    com.hset.insert(e);
    com.h[r.first].push_back(endpoint{r.second, e});
    com.h[r.second].push_back(endpoint{r.first, e});
  }
  steiner_prune(qs);
}

void steiner_prune(QueryState& qs) {
  Community& com = qs.community;
  std::vector<int32_t>& leaves = qs.steiner.prune;
  leaves.clear();
  for (int32_t x : com.hvset.ascending())
    if (com.h.size_of(x) == 1 && !com.qset.contains(x)) leaves.push_back(x);
  for (size_t head = 0; head < leaves.size(); ++head) {
    const int32_t x = leaves[head];
    if (!com.hvset.contains(x)) continue;
    std::vector<endpoint>& hx = com.h[x];
    // Both ends of a lone non-query edge are queued; the second one has lost
    // its only entry by the time it is taken and simply leaves.
    if (hx.empty()) {
      com.hvset.erase(x);
      continue;
    }
    const endpoint only = hx.front();
    hx.clear();
    com.hvset.erase(x);
    com.hset.erase(only.eid);
    std::vector<endpoint>& hy = com.h[only.u];
    std::erase_if(hy, [x](const endpoint& p) { return p.u == x; });
    if (hy.size() == 1 && !com.qset.contains(only.u)) leaves.push_back(only.u);
  }
}

void steiner_release(QueryState& qs) {
  SteinerWork& w = qs.steiner;
  for (int32_t v : w.queue) {
    w.node[v] = SteinerNode{-1, kUnreached, 0, 0};
    w.mark[v] = -1;
  }
  w.queue.clear();
  w.offers.clear();
  w.order.clear();
}

}  // namespace tk
