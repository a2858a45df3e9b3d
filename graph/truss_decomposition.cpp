#include "graph/truss_decomposition.hpp"

#include <algorithm>
#include <cassert>

namespace tk {

namespace {

// Initial supports, by degree-ordered triangle listing: every triangle is met
// once, from its lowest-ranked vertex, and credits its three edges. Only the
// counts matter here; the order in which edges are filed is fixed separately.
void count_supports(GraphStore& gs) {
  const int32_t n = gs.n;
  auto before = [&](int32_t a, int32_t b) {
    int32_t da = degree(gs, a), db = degree(gs, b);
    return da != db ? da < db : a < b;
  };
  std::vector<uint32_t> ooff(static_cast<size_t>(n) + 1, 0);
  for (int32_t v = 0; v < n; ++v) {
    uint32_t c = 0;
    for (const endpoint& x : adj(gs, v)) c += before(v, x.u);
    ooff[v + 1] = ooff[v] + c;
  }
  std::vector<endpoint> out(ooff[n]);
  for (int32_t v = 0; v < n; ++v) {
    uint32_t p = ooff[v];
    for (const endpoint& x : adj(gs, v))
      if (before(v, x.u)) out[p++] = x;
  }
  std::vector<int32_t> mark(n, -1);
  int32_t* sup = gs.sup.data();
  for (int32_t u = 0; u < n; ++u) {
    const uint32_t b = ooff[u], e = ooff[u + 1];
    if (e - b < 2) continue;
    for (uint32_t i = b; i < e; ++i) mark[out[i].u] = out[i].eid;
    for (uint32_t i = b; i < e; ++i) {
      const int32_t v = out[i].u, euv = out[i].eid;
      for (uint32_t j = ooff[v]; j < ooff[v + 1]; ++j) {
        const int32_t euw = mark[out[j].u];
        if (euw >= 0) {
          ++sup[euv];
          ++sup[out[j].eid];
          ++sup[euw];
        }
      }
    }
    for (uint32_t i = b; i < e; ++i) mark[out[i].u] = -1;
  }
}

// Support buckets as doubly linked lists in filing order. An edge whose
// support drops is unlinked and appended to the lower bucket; the order of
// the acted-on entries is exactly that of append-only buckets with stale
// entries skipped, but memory stays two ints per edge whatever the number of
// support changes. After peeling, each bucket lists the edges peeled in it,
// in peel order.
struct Buckets {
  std::vector<int32_t> head, tail, next, prev;
  Buckets(int32_t levels, int64_t edges)
      : head(levels, -1), tail(levels, -1), next(edges, -1), prev(edges, -1) {}
  void append(int32_t k, int32_t e) {
    next[e] = -1;
    prev[e] = tail[k];
    if (tail[k] >= 0) next[tail[k]] = e; else head[k] = e;
    tail[k] = e;
  }
  void unlink(int32_t k, int32_t e) {
    if (prev[e] >= 0) next[prev[e]] = next[e]; else head[k] = next[e];
    if (next[e] >= 0) prev[next[e]] = prev[e]; else tail[k] = prev[e];
  }
};

// Common neighbours z of x and y with both edges (x,z), (y,z) not yet peeled,
// as pairs (e1 = (x,z), e2 = (y,z)). Both lists are sorted by neighbour.
void common_live(const GraphStore& gs, int32_t x, int32_t y, std::vector<endpoint>& hits) {
  const endpoint* a = gs.g.data() + gs.off[x];
  const endpoint* ae = gs.g.data() + gs.off[x + 1];
  const endpoint* b = gs.g.data() + gs.off[y];
  const endpoint* be = gs.g.data() + gs.off[y + 1];
  const int32_t* truss = gs.truss.data();
  if ((be - b) > 16 * (ae - a)) {
    for (; a < ae && b < be; ++a) {
      if (truss[a->eid]) continue;
      b = std::lower_bound(b, be, a->u, [](const endpoint& p, int32_t key) { return p.u < key; });
      if (b < be && b->u == a->u && !truss[b->eid]) hits.push_back(endpoint{a->eid, b->eid});
    }
    return;
  }
  while (a < ae && b < be) {
    if (a->u < b->u) {
      ++a;
    } else if (b->u < a->u) {
      ++b;
    } else {
      if (!truss[a->eid] && !truss[b->eid]) hits.push_back(endpoint{a->eid, b->eid});
      ++a;
      ++b;
    }
  }
}

}  // namespace

void truss_decompostion(GraphStore& gs) {
  const int32_t n = gs.n;
  const int64_t M = gs.edges();
  gs.maxsup = 0;
  gs.maxtruss = 0;
  gs.sup.assign(M, 0);
  gs.truss.assign(M, 0);  // 0 = not yet peeled
  count_supports(gs);
  int32_t* sup = gs.sup.data();
  int32_t* truss = gs.truss.data();
  for (int64_t e = 0; e < M; ++e) gs.maxsup = std::max(gs.maxsup, sup[e]);

  // File the edges by smaller endpoint ascending, then in that endpoint's
  // first-appearance order, which is ascending edge id.
  Buckets L(gs.maxsup + 1, M);
  {
    std::vector<int32_t> up;
    for (int32_t v = 0; v < n; ++v) {
      up.clear();
      for (const endpoint& x : adj(gs, v))
        if (v < x.u) up.push_back(x.eid);
      std::sort(up.begin(), up.end());
      for (int32_t e : up) L.append(sup[e], e);
    }
  }

  std::vector<endpoint> hits;  // (e1, e2) per live triangle of the edge peeled
  for (int32_t k = 0; k <= gs.maxsup; ++k) {
    for (int32_t e = L.head[k]; e >= 0; e = L.next[e]) {
      truss[e] = k + 2;
      if (k + 2 > gs.maxtruss) gs.maxtruss = k + 2;
      const int32_t a = gs.eg[e].first, b = gs.eg[e].second;
      int32_t x = b, y = a;
      if (degree(gs, a) < degree(gs, b)) x = a, y = b;
      hits.clear();
      common_live(gs, x, y, hits);
      // The triangles in the order of x's first-appearance list, i.e. by e1.
      std::sort(hits.begin(), hits.end(), [](const endpoint& p, const endpoint& q) { return p.u < q.u; });
      for (const endpoint& h : hits) {
        const int32_t e1 = h.u, e2 = h.eid;
        if (sup[e2] > k) {
          L.unlink(sup[e2], e2);
          L.append(--sup[e2], e2);
        }
        if (sup[e1] > k) {
          L.unlink(sup[e1], e1);
          L.append(--sup[e1], e1);
        }
      }
    }
  }

  // Per-vertex peel-order lists, written over the adjacency storage.
  std::vector<uint32_t> pos(gs.off.begin(), gs.off.end() - 1);
  gs.inde = std::move(gs.g);
  gs.g.clear();
  std::vector<int32_t>().swap(L.prev);
  std::vector<int32_t>().swap(gs.sup);
  for (int32_t k = 0; k <= gs.maxsup; ++k)
    for (int32_t e = L.head[k]; e >= 0; e = L.next[e]) {
      const int32_t a = gs.eg[e].first, b = gs.eg[e].second;
      gs.inde[pos[a]++] = endpoint{b, k + 2};
      gs.inde[pos[b]++] = endpoint{a, k + 2};
    }
}

}  // namespace tk
