#include <algorithm>

#include "attributes/keyword_truss.hpp"

namespace tk {

namespace {

using Nb = KeywordTrussWork::Nb;
using Rec = KeywordTrussWork::Rec;
using Hit = KeywordTrussWork::Hit;

// Support buckets as doubly linked lists in filing order: an edge whose
// support drops is unlinked and appended to the lower bucket. The edges acted
// on come in exactly the order of append-only buckets whose stale entries are
// skipped, while memory stays fixed however often supports drop.
struct Buckets {
  KeywordTrussWork& w;
  void append(int32_t k, int32_t e) {
    Rec& x = w.rec[e];
    x.next = -1;
    x.prev = w.tail[k];
    if (w.tail[k] >= 0) w.rec[w.tail[k]].next = e; else w.head[k] = e;
    w.tail[k] = e;
  }
  // Lowers the support of e by one and moves it to the end of that bucket.
  void lower(int32_t e) {
    Rec& x = w.rec[e];
    const int32_t k = x.sup;
    if (x.prev >= 0) w.rec[x.prev].next = x.next; else w.head[k] = x.next;
    if (x.next >= 0) w.rec[x.next].prev = x.prev; else w.tail[k] = x.prev;
    x.sup = k - 1;
    append(k - 1, e);
  }
};

// Calls f(entry of a, entry of b) for every neighbour the two sorted lists
// share. A list much shorter than the other is looked up in it instead of
// walking both, which keeps hubs cheap.
template <class F>
void intersect(const Nb* a, const Nb* ae, const Nb* b, const Nb* be, F&& f) {
  auto below = [](const Nb& p, int32_t z) { return p.z < z; };
  const size_t na = static_cast<size_t>(ae - a), nb = static_cast<size_t>(be - b);
  if (na * 16 < nb) {
    for (; a < ae && b < be; ++a) {
      b = std::lower_bound(b, be, a->z, below);
      if (b < be && b->z == a->z) f(*a, *b++);
    }
  } else if (nb * 16 < na) {
    for (; b < be && a < ae; ++b) {
      a = std::lower_bound(a, ae, b->z, below);
      if (a < ae && a->z == b->z) f(*a++, *b);
    }
  } else {
    while (a < ae && b < be) {
      if (a->z < b->z) {
        ++a;
      } else if (b->z < a->z) {
        ++b;
      } else {
        f(*a++, *b++);
      }
    }
  }
}

// Removes the entries of peeled edges from a vertex's list once they are the
// majority, so later intersections stop paying for them; each removal pass
// costs no more than twice the entries it drops.
void drop_peeled(KeywordTrussWork& w, int32_t l) {
  if (2 * (w.len[l] - w.live[l]) <= w.len[l]) return;
  Nb* p = w.nb.data() + w.loff[l];
  uint32_t kept = 0;
  for (uint32_t j = 0; j < w.len[l]; ++j)
    if (!w.del[p[j].le]) p[kept++] = p[j];
  w.len[l] = kept;
}

}  // namespace

void allocate_keyword_truss_work(const GraphStore& gs, KeywordTrussWork& w) {
  w.lid.assign(static_cast<size_t>(gs.n), -1);
}

void prepare_keyword_truss(const GraphStore& gs, const KeywordStore& ks, int32_t x, KeywordTrussWork& w,
                           int threads) {
  const std::span<const int32_t> nodes = kwnode_of(ks, x);
  int32_t* lid = w.lid.data();

  w.verts.clear();
  w.entry_lid.clear();
  for (int32_t v : nodes) {
    if (lid[v] < 0) {
      lid[v] = static_cast<int32_t>(w.verts.size());
      w.verts.push_back(v);
    }
    w.entry_lid.push_back(lid[v]);
  }
  const int64_t s = static_cast<int64_t>(w.verts.size());

  // Filing order, which numbers the local edges: by first occurrence in
  // kwnode[x], then by the order of g. A vertex named again would file the
  // same edges behind their first entries, which are always reached first,
  // so repeats add nothing. Each vertex's entries are counted first, so that
  // vertices fill their own ranges, on any number of threads.
  w.loff.assign(s + 1, 0);
  w.upoff.assign(s + 1, 0);
#pragma omp parallel for num_threads(threads) schedule(dynamic, 256)
  for (int64_t i = 0; i < s; ++i) {
    const int32_t u = w.verts[i];
    uint32_t all = 0, upward = 0;
    for (const endpoint& p : adj(gs, u)) {
      if (lid[p.u] < 0) continue;
      ++all;
      upward += u < p.u;
    }
    w.loff[i + 1] = all;
    w.upoff[i + 1] = upward;
  }
  for (int64_t i = 0; i < s; ++i) {
    w.loff[i + 1] += w.loff[i];
    w.upoff[i + 1] += w.upoff[i];
  }
  const size_t edges = w.upoff[s];
  w.edge.resize(edges);

  // Per vertex of S, its neighbours in S sorted by id, each with its
  // position in g: triangles are found by intersecting two lists and then
  // visited in the order of a scan of the scan side's list in g. An entry
  // towards a larger neighbour takes its local id in filing order; the entry
  // the other way finds it in the larger neighbour's sorted list. (No table
  // of the whole graph maps edges to local ids, so that keywords can be
  // decomposed side by side.)
  w.nb.resize(w.loff[s]);
  Nb* nb = w.nb.data();
  auto by_z = [](const Nb& a, const Nb& b) { return a.z < b.z; };
#pragma omp parallel for num_threads(threads) schedule(dynamic, 256)
  for (int64_t i = 0; i < s; ++i) {
    const int32_t u = w.verts[i];
    Nb* q = nb + w.loff[i];
    int32_t le = static_cast<int32_t>(w.upoff[i]);
    for (uint32_t j = gs.off[u]; j < gs.off[u + 1]; ++j) {
      const endpoint p = gs.g[j];
      if (lid[p.u] < 0) continue;
      if (u < p.u) w.edge[le] = p.eid;
      *q++ = Nb{p.u, u < p.u ? le++ : -1, j};
    }
    std::sort(nb + w.loff[i], q, by_z);
  }
#pragma omp parallel for num_threads(threads) schedule(dynamic, 256)
  for (int64_t i = 0; i < s; ++i) {
    const int32_t u = w.verts[i];
    for (uint32_t j = w.loff[i]; j < w.loff[i + 1]; ++j) {
      if (nb[j].z < u) continue;  // filled from the other side
      const int32_t l = lid[nb[j].z];
      Nb* back = std::lower_bound(nb + w.loff[l], nb + w.loff[l + 1], Nb{u, 0, 0}, by_z);
      back->le = nb[j].le;
    }
  }
  w.len.resize(s);
  w.live.resize(s);
  for (int64_t i = 0; i < s; ++i) w.len[i] = w.live[i] = w.loff[i + 1] - w.loff[i];

  // Supports: each edge intersects its endpoints' lists, independently of
  // the others.
  w.rec.resize(edges);
  w.del.assign(edges, 0);
  int32_t smax = 0;
  const int64_t m = static_cast<int64_t>(edges);
#pragma omp parallel for num_threads(threads) schedule(dynamic, 1024) reduction(max : smax)
  for (int64_t le = 0; le < m; ++le) {
    const edge_pair ends = gs.eg[w.edge[le]];
    const int32_t la = lid[ends.first], lb = lid[ends.second];
    int32_t c = 0;
    intersect(nb + w.loff[la], nb + w.loff[la] + w.len[la], nb + w.loff[lb], nb + w.loff[lb] + w.len[lb],
              [&](const Nb&, const Nb&) { ++c; });
    w.rec[le].sup = c;
    smax = std::max(smax, c);
  }
  w.smax = smax;
}

void peel_keyword_truss(const GraphStore& gs, KeywordTrussWork& w) {
  int32_t* lid = w.lid.data();
  const size_t s = w.verts.size();
  const size_t edges = w.edge.size();
  const int32_t smax = w.smax;
  Nb* nb = w.nb.data();
  auto list = [&](int32_t l) { return std::pair<const Nb*, const Nb*>(nb + w.loff[l], nb + w.loff[l] + w.len[l]); };
  Buckets L{w};
  w.head.assign(static_cast<size_t>(smax) + 1, -1);
  w.tail.assign(static_cast<size_t>(smax) + 1, -1);
  for (size_t le = 0; le < edges; ++le) L.append(w.rec[le].sup, static_cast<int32_t>(le));

  w.up.resize(w.upoff[s]);
  w.upfill.assign(w.upoff.begin(), w.upoff.end() - 1);
  uint8_t* del = w.del.data();
  Rec* rec = w.rec.data();
  for (int32_t k = 0; k <= smax; ++k) {
    // Edges lowered to k are appended behind the cursor and reached in this
    // same scan; nothing ahead of the cursor moves, since only supports above
    // k are lowered.
    for (int32_t le = w.head[k]; le >= 0; le = rec[le].next) {
      const int32_t t = k + 2;
      del[le] = 1;
      const int32_t a = gs.eg[w.edge[le]].first, b = gs.eg[w.edge[le]].second;
      w.up[w.upfill[lid[a]]++] = endpoint{b, t};
      --w.live[lid[a]];
      --w.live[lid[b]];
      // The scan side is the endpoint with the shorter list of the whole
      // graph, the larger id on a tie.
      int32_t x1 = b, y1 = a;
      if (degree(gs, a) < degree(gs, b)) x1 = a, y1 = b;
      const int32_t lx = lid[x1], ly = lid[y1];
      drop_peeled(w, lx);
      drop_peeled(w, ly);
      auto [p, pe] = list(lx);
      auto [q, qe] = list(ly);
      w.hits.clear();
      intersect(p, pe, q, qe, [&](const Nb& in_x, const Nb& in_y) {
        if (!del[in_x.le] && !del[in_y.le]) w.hits.push_back(Hit{in_x.le, in_y.le, in_x.gpos});
      });
      if (w.hits.size() > 1)
        std::sort(w.hits.begin(), w.hits.end(), [](const Hit& u, const Hit& v) { return u.gpos < v.gpos; });
      for (const Hit& h : w.hits) {
        // The edge at y1 before the edge at x1: this fixes the order within
        // the lower buckets and so the peel order.
        if (rec[h.e2].sup > k) L.lower(h.e2);
        if (rec[h.e1].sup > k) L.lower(h.e1);
      }
    }
  }

  for (int32_t v : w.verts) lid[v] = -1;
}

void keyword_truss_decompostion(const GraphStore& gs, const KeywordStore& ks, int32_t x, KeywordTrussWork& w) {
  prepare_keyword_truss(gs, ks, x, w, 1);
  peel_keyword_truss(gs, w);
}

}  // namespace tk
