#include "graph/truss_decomposition.hpp"

#include <algorithm>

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
// entries skipped, but memory stays fixed whatever the number of support
// changes. An edge's support and links share one record, so a support change
// touches one cache line. After peeling, each bucket lists the edges peeled
// in it, in peel order.
struct Buckets {
  struct Node {
    int32_t sup, next, prev;
  };
  std::vector<int32_t> head, tail;
  std::vector<Node> node;
  Buckets(int32_t levels, int64_t edges) : head(levels, -1), tail(levels, -1), node(edges, Node{0, -1, -1}) {}
  void append(int32_t k, int32_t e) {
    Node& x = node[e];
    x.next = -1;
    x.prev = tail[k];
    if (tail[k] >= 0) node[tail[k]].next = e; else head[k] = e;
    tail[k] = e;
  }
  // Lowers the support of e by one and moves it to the end of that bucket.
  void lower(int32_t e) {
    Node& x = node[e];
    const int32_t k = x.sup;
    if (x.prev >= 0) node[x.prev].next = x.next; else head[k] = x.next;
    if (x.next >= 0) node[x.next].prev = x.prev; else tail[k] = x.prev;
    x.sup = k - 1;
    append(k - 1, e);
  }
};

// Marks the entry of `to` in the list of `from` as peeled (negative edge id),
// so that walks test the entry itself instead of the edge's flag elsewhere.
// A list that is more than half peeled entries is compacted, which keeps the
// searches in hub lists short as peeling proceeds.
void mark_peeled(GraphStore& gs, std::vector<uint32_t>& live, std::vector<uint32_t>& dead, int32_t from,
                 int32_t to) {
  endpoint* b = gs.g.data() + gs.off[from];
  endpoint* e = gs.g.data() + live[from];
  endpoint* it = std::lower_bound(b, e, to, [](const endpoint& p, int32_t key) { return p.u < key; });
  if (it < e && it->u == to) it->eid = ~it->eid;
  if (++dead[from] * 2 > static_cast<uint32_t>(e - b)) {
    endpoint* w = b;
    for (endpoint* r = b; r < e; ++r)
      if (r->eid >= 0) *w++ = *r;
    live[from] = static_cast<uint32_t>(w - gs.g.data());
    dead[from] = 0;
  }
}

// Common neighbours z of x and y whose edges (x,z) and (y,z) are both still
// unpeeled, as pairs (e1 = (x,z), e2 = (y,z)). Lists are sorted by neighbour,
// with peeled entries marked by a negative edge id; [off[v], live[v]) is the
// part not yet compacted. The shorter list is walked and compacted on the
// way, the longer one searched by galloping, so a hub costs the logarithm of
// its degree.
void common_live(GraphStore& gs, std::vector<uint32_t>& live, std::vector<uint32_t>& dead, int32_t x, int32_t y,
                 std::vector<endpoint>& hits) {
  endpoint* base = gs.g.data();
  int32_t s = x, l = y;
  if (live[x] - gs.off[x] > live[y] - gs.off[y]) s = y, l = x;
  mark_peeled(gs, live, dead, l, s);
  endpoint* a = base + gs.off[s];
  endpoint* ae = base + live[s];
  endpoint* w = a;
  const endpoint* b = base + gs.off[l];
  const endpoint* be = base + live[l];
  auto less = [](const endpoint& p, int32_t key) { return p.u < key; };
  for (; a < ae; ++a) {
    if (a->eid < 0 || a->u == l) continue;  // peeled, or the edge being peeled
    *w++ = *a;
    if (b == be) continue;
    const int32_t z = a->u;
    // a few linear steps serve lists of similar length; then gallop: find a
    // bracket [b + step/2, b + step] holding z and search it
    for (int i = 0; i < 8 && b < be && b->u < z; ++i) ++b;
    if (b < be && b->u < z) {
      size_t step = 1, len = static_cast<size_t>(be - b);
      while (step < len && b[step].u < z) step <<= 1;
      const endpoint* lo = b + (step >> 1);
      const endpoint* hi = b + std::min(step + 1, len);
      b = std::lower_bound(lo, hi, z, less);
    }
    if (b < be && b->u == z) {
      if (b->eid >= 0) {
        if (s == x) hits.push_back(endpoint{(w - 1)->eid, b->eid});
        else hits.push_back(endpoint{b->eid, (w - 1)->eid});
      }
      ++b;
    }
  }
  live[s] = static_cast<uint32_t>(w - base);
  dead[s] = 0;
}

}  // namespace

void truss_decompostion(GraphStore& gs) {
  const int32_t n = gs.n;
  const int64_t M = gs.edges();
  gs.maxsup = 0;
  gs.maxtruss = 0;
  gs.truss.clear();
  gs.sup.assign(M, 0);
  count_supports(gs);
  int32_t* sup = gs.sup.data();
  for (int64_t e = 0; e < M; ++e) gs.maxsup = std::max(gs.maxsup, sup[e]);

  // File the edges by smaller endpoint ascending, then in that endpoint's
  // first-appearance order, which is ascending edge id.
  Buckets L(gs.maxsup + 1, M);
  for (int64_t e = 0; e < M; ++e) L.node[e].sup = sup[e];
  std::vector<int32_t>().swap(gs.sup);
  {
    std::vector<int32_t> up;
    for (int32_t v = 0; v < n; ++v) {
      up.clear();
      for (const endpoint& x : adj(gs, v))
        if (v < x.u) up.push_back(x.eid);
      std::sort(up.begin(), up.end());
      for (int32_t e : up) L.append(L.node[e].sup, e);
    }
  }

  std::vector<endpoint> hits;  // (e1, e2) per live triangle of the edge peeled
  std::vector<uint32_t> live(gs.off.begin() + 1, gs.off.end());
  std::vector<uint32_t> dead(n, 0);
  for (int32_t k = 0; k <= gs.maxsup; ++k) {
    for (int32_t e = L.head[k]; e >= 0; e = L.node[e].next) {
      gs.maxtruss = k + 2;
      const int32_t a = gs.eg[e].first, b = gs.eg[e].second;
      int32_t x = b, y = a;
      if (degree(gs, a) < degree(gs, b)) x = a, y = b;
      hits.clear();
      common_live(gs, live, dead, x, y, hits);
      // The triangles in the order of x's first-appearance list, i.e. by e1.
      std::sort(hits.begin(), hits.end(), [](const endpoint& p, const endpoint& q) { return p.u < q.u; });
      for (size_t i = 0; i < hits.size(); ++i) {
        if (i + 4 < hits.size()) {
          __builtin_prefetch(&L.node[hits[i + 4].u]);
          __builtin_prefetch(&L.node[hits[i + 4].eid]);
        }
        const int32_t e1 = hits[i].u, e2 = hits[i].eid;
        if (L.node[e2].sup > k) L.lower(e2);
        if (L.node[e1].sup > k) L.lower(e1);
      }
    }
  }

  // Per-vertex peel-order lists, written over the adjacency storage. An
  // edge's support never changes once it is peeled, so its final support is
  // the bucket it was peeled in.
  std::vector<uint32_t> pos(gs.off.begin(), gs.off.end() - 1);
  gs.inde = std::move(gs.g);
  gs.g.clear();
  for (int32_t k = 0; k <= gs.maxsup; ++k)
    for (int32_t e = L.head[k]; e >= 0; e = L.node[e].next) {
      const int32_t a = gs.eg[e].first, b = gs.eg[e].second;
      gs.inde[pos[a]++] = endpoint{b, k + 2};
      gs.inde[pos[b]++] = endpoint{a, k + 2};
    }
  gs.truss.resize(M);
  for (int64_t e = 0; e < M; ++e) gs.truss[e] = L.node[e].sup + 2;
}

}  // namespace tk
