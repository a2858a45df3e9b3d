#include "graph/truss_decomposition.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <parallel/algorithm>

namespace tk {

namespace {

// Initial supports, by degree-ordered triangle listing: every triangle is met
// once, from its lowest-ranked vertex, and credits its three edges. Only the
// counts matter here; the order in which edges are filed is fixed separately,
// so the vertices may be taken in any order and by any number of threads.
void count_supports(GraphStore& gs, int threads) {
  const int32_t n = gs.n;
  auto before = [&](int32_t a, int32_t b) {
    int32_t da = degree(gs, a), db = degree(gs, b);
    return da != db ? da < db : a < b;
  };
  std::vector<uint32_t> ooff(static_cast<size_t>(n) + 1, 0);
#pragma omp parallel for num_threads(threads) schedule(static)
  for (int32_t v = 0; v < n; ++v) {
    uint32_t c = 0;
    for (const endpoint& x : adj(gs, v)) c += before(v, x.u);
    ooff[v + 1] = c;
  }
  for (int32_t v = 0; v < n; ++v) ooff[v + 1] += ooff[v];
  std::vector<endpoint> out(ooff[n]);
#pragma omp parallel for num_threads(threads) schedule(static)
  for (int32_t v = 0; v < n; ++v) {
    uint32_t p = ooff[v];
    for (const endpoint& x : adj(gs, v))
      if (before(v, x.u)) out[p++] = x;
  }
  // Counts are kept per oriented entry, so the three increments of a
  // triangle land in the two lists being intersected rather than anywhere in
  // the edge table; they are moved to edge ids at the end. Another thread's
  // triangle may credit the same entry, hence the atomic increments when
  // several threads count.
  std::vector<int32_t> cnt(ooff[n], 0);
  auto count_from = [&](int32_t u, std::vector<int32_t>& mark, auto add) {
    const uint32_t b = ooff[u], e = ooff[u + 1];
    if (e - b < 2) return;
    for (uint32_t i = b; i < e; ++i) mark[out[i].u] = static_cast<int32_t>(i);
    for (uint32_t i = b; i < e; ++i) {
      const int32_t v = out[i].u;
      int32_t c = 0;
      for (uint32_t j = ooff[v]; j < ooff[v + 1]; ++j) {
        const int32_t w = mark[out[j].u];
        if (w >= 0) {
          ++c;
          add(cnt[j], 1);
          add(cnt[w], 1);
        }
      }
      add(cnt[i], c);
    }
    for (uint32_t i = b; i < e; ++i) mark[out[i].u] = -1;
  };
  if (threads <= 1) {
    std::vector<int32_t> mark(n, -1);
    for (int32_t u = 0; u < n; ++u) count_from(u, mark, [](int32_t& x, int32_t d) { x += d; });
  } else {
#pragma omp parallel num_threads(threads)
    {
      std::vector<int32_t> mark(n, -1);
      // The cost of a vertex is the out-lists of its out-neighbours, which
      // the degree order keeps short even at hubs: small dynamic chunks
      // spread them.
#pragma omp for schedule(dynamic, 64)
      for (int32_t u = 0; u < n; ++u)
        count_from(u, mark, [](int32_t& x, int32_t d) {
          std::atomic_ref<int32_t>(x).fetch_add(d, std::memory_order_relaxed);
        });
    }
  }
  int32_t* sup = gs.sup.data();
  const int64_t entries = ooff[n];
#pragma omp parallel for num_threads(threads) schedule(static)
  for (int64_t i = 0; i < entries; ++i) sup[out[i].eid] = cnt[i];
}

// Per edge during peeling: its support, and when it entered the bucket of
// that support, as (step, sub): the number of the peeling step that lowered
// it there (0 for the initial filing), then its place among that step's
// changes (its filing position for step 0). See truss_decompostion.
struct Rec {
  int32_t sup;
  uint32_t step;
  uint32_t sub;
};
inline uint64_t stamp(const Rec& r) { return (static_cast<uint64_t>(r.step) << 32) | r.sub; }

// Marks the entry of `to` in the list of `from` as peeled (negative edge id),
// so that walks test the entry itself instead of the edge's flag elsewhere.
// A list that is more than half peeled entries is compacted, which keeps the
// searches in hub lists short as peeling proceeds.
void mark_peeled(GraphStore& gs, std::vector<uint32_t>& live, std::vector<uint32_t>& dead, int32_t from, int32_t to) {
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
                 std::vector<endpoint>& hits, const Rec* rec) {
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
        // the records of both edges are read right after the walk
        __builtin_prefetch(rec + b->eid);
        __builtin_prefetch(rec + (w - 1)->eid);
        if (s == x)
          hits.push_back(endpoint{(w - 1)->eid, b->eid});
        else
          hits.push_back(endpoint{b->eid, (w - 1)->eid});
      }
      ++b;
    }
  }
  live[s] = static_cast<uint32_t>(w - base);
  dead[s] = 0;
}

// A stretch of edges next in the peel queue, peeled on several threads. Its
// edges and their order are fixed before it starts: the edges dropping to
// the level under scan meanwhile join the queue behind it. So each edge's
// live triangles can be found ahead, from lists that nobody changes
// meanwhile, and a triangle is live at the edge's turn when neither of its
// other edges comes earlier in the stretch. The records then change as one
// pass in step order would change them, each record by the one thread that
// owns its range of edge ids: the changes to one record come in step order,
// and those of one step to different records commute. The edges dropping to
// the level are then queued by (step, position among the step's changes), as
// one pass queues them.
struct Stretch {
  static constexpr size_t kPiece = 16;
  struct Change {
    int32_t f;       // the record
    uint32_t step;   // the peeling step
    uint32_t sub;    // its place among that step's changes
  };
  std::vector<int32_t> edges;
  std::vector<int32_t> at;                   // per edge id, its place in the stretch, or -1
  std::vector<std::vector<Change>> changes;  // per piece and owner
  std::vector<std::vector<Change>> drops;    // per owner
  std::vector<Change> merged;
  size_t owners = 1;
  int64_t M = 0;

  size_t owner(int32_t f) const {
    return static_cast<size_t>(static_cast<uint64_t>(f) * owners / static_cast<uint64_t>(M));
  }

  // The changes of piece c: per edge, its live triangles, (e1 = (x,z),
  // e2 = (y,z)) in the order of z, e2 changed first, as common_live finds
  // and the one pass applies them.
  void find(const GraphStore& gs, const std::vector<uint32_t>& live, size_t c, uint32_t step0) {
    for (size_t o = 0; o < owners; ++o) changes[c * owners + o].clear();
    const endpoint* base = gs.g.data();
    auto less = [](const endpoint& p, int32_t key) { return p.u < key; };
    auto earlier = [&](int32_t f, size_t i) { return at[f] >= 0 && static_cast<size_t>(at[f]) < i; };
    for (size_t i = c * kPiece; i < std::min(edges.size(), (c + 1) * kPiece); ++i) {
      const int32_t e = edges[i];
      const uint32_t step = step0 + static_cast<uint32_t>(i) + 1;
      const int32_t a = gs.eg[e].first, b = gs.eg[e].second;
      int32_t x = b, y = a;
      if (degree(gs, a) < degree(gs, b)) x = a, y = b;
      int32_t s = x, l = y;
      if (live[x] - gs.off[x] > live[y] - gs.off[y]) s = y, l = x;
      const endpoint* p = base + gs.off[s];
      const endpoint* pe = base + live[s];
      const endpoint* q = base + gs.off[l];
      const endpoint* qe = base + live[l];
      for (; p < pe && q < qe; ++p) {
        if (p->eid < 0 || p->u == l) continue;
        const int32_t z = p->u;
        for (int k = 0; k < 8 && q < qe && q->u < z; ++k) ++q;
        if (q < qe && q->u < z) {
          size_t stride = 1, len = static_cast<size_t>(qe - q);
          while (stride < len && q[stride].u < z) stride <<= 1;
          q = std::lower_bound(q + (stride >> 1), q + std::min(stride + 1, len), z, less);
        }
        if (q < qe && q->u == z) {
          if (q->eid >= 0 && !earlier(p->eid, i) && !earlier(q->eid, i)) {
            const int32_t e1 = s == x ? p->eid : q->eid, e2 = s == x ? q->eid : p->eid;
            const uint32_t sub = 2 * static_cast<uint32_t>(e1);
            changes[c * owners + owner(e2)].push_back(Change{e2, step, sub});
            changes[c * owners + owner(e1)].push_back(Change{e1, step, sub + 1});
          }
          ++q;
        }
      }
    }
  }
};

}  // namespace

// The buckets are kept implicitly. An edge's record holds its support and the
// moment it entered the bucket of that support. The live entries of bucket k,
// in the order an append-only bucket would list them, are the unpeeled edges
// of support k sorted by that moment; edges that drop to k while k is being
// peeled join the end. So a support change touches one record, and memory is
// fixed whatever the number of changes. The peel order is one array, filled
// level after level.
//
// Peeling an edge visits its live triangles in the order of e1 (the edge from
// the scan side x), lowering e2 and then e1. Their moments are therefore
// (step, 2*e1) and (step, 2*e1 + 1), which can be written as the triangles
// are found, in any order; only the edges dropping into the bucket under
// scan are sorted, into their order of arrival. On several threads, long
// runs of the queue are peeled a stretch at a time (see Stretch).
void truss_decompostion(GraphStore& gs, int threads) {
  const int32_t n = gs.n;
  const int64_t M = gs.edges();
  gs.maxsup = 0;
  gs.maxtruss = 0;
  gs.truss.clear();
  gs.sup.assign(M, 0);
  count_supports(gs, threads);
  std::vector<Rec> rec(M);
  int32_t maxsup = 0;
#pragma omp parallel for num_threads(threads) schedule(static) reduction(max : maxsup)
  for (int64_t e = 0; e < M; ++e) {
    rec[e].sup = gs.sup[e];
    maxsup = std::max(maxsup, gs.sup[e]);
  }
  gs.maxsup = maxsup;
  std::vector<int32_t>().swap(gs.sup);

  // Filing order: by smaller endpoint ascending, then in that endpoint's
  // first-appearance order, which is ascending edge id. The counts of upper
  // neighbours give each vertex its first position, so vertices file apart.
  {
    std::vector<uint32_t> first(static_cast<size_t>(n) + 1, 0);
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int32_t v = 0; v < n; ++v) {
      uint32_t c = 0;
      for (const endpoint& x : adj(gs, v)) c += v < x.u;
      first[v + 1] = c;
    }
    for (int32_t v = 0; v < n; ++v) first[v + 1] += first[v];
#pragma omp parallel num_threads(threads)
    {
      std::vector<int32_t> up;
#pragma omp for schedule(dynamic, 256)
      for (int32_t v = 0; v < n; ++v) {
        up.clear();
        for (const endpoint& x : adj(gs, v))
          if (v < x.u) up.push_back(x.eid);
        std::sort(up.begin(), up.end());
        uint32_t pos = first[v];
        for (int32_t e : up) rec[e].step = 0, rec[e].sub = pos++;
      }
    }
  }

  // Unpeeled edges, one bit each, so each level's search for its entries
  // reads the records in ascending edge order and skips peeled runs.
  const size_t words = static_cast<size_t>((M + 63) / 64);
  std::vector<uint64_t> unpeeled(words, ~uint64_t{0});
  if (M % 64) unpeeled[words - 1] = (uint64_t{1} << (M % 64)) - 1;

  std::vector<int32_t> order(M);  // peel order
  size_t head = 0, tail = 0;
  uint32_t step = 0;
  std::vector<endpoint> hits;   // (e1, e2) per live triangle of the edge peeled
  std::vector<uint64_t> drops;  // (sub, edge) of the edges dropping to k
  std::vector<uint32_t> live(gs.off.begin() + 1, gs.off.end());
  std::vector<uint32_t> dead(n, 0);
  Stretch st;
  constexpr size_t kStretch = 16384, kLeast = 64;
  if (threads > 1) {
    st.at.assign(static_cast<size_t>(M), -1);
    st.owners = static_cast<size_t>(threads);
    st.M = M;
    st.drops.resize(st.owners);
  }
  while (tail < static_cast<size_t>(M)) {
    const size_t start = tail;
    // The next non-empty bucket: the lowest support among unpeeled edges.
    int32_t k = INT32_MAX;
    for (size_t w = 0; w < words; ++w)
      for (uint64_t bits = unpeeled[w]; bits; bits &= bits - 1) {
        const int32_t e = static_cast<int32_t>(w * 64 + __builtin_ctzll(bits));
        const int32_t s = rec[e].sup;
        if (s < k) k = s, tail = start;
        if (s == k) order[tail++] = e;
      }
    // Stamps are distinct, so any sort gives the one order.
    auto by_stamp = [&](int32_t a, int32_t b) { return stamp(rec[a]) < stamp(rec[b]); };
    if (threads > 1 && tail - start > (size_t{1} << 16))
      __gnu_parallel::sort(order.begin() + start, order.begin() + tail, by_stamp,
                           __gnu_parallel::multiway_mergesort_tag(threads));
    else
      std::sort(order.begin() + start, order.begin() + tail, by_stamp);
    gs.maxtruss = k + 2;
    // Applies one live triangle of the edge peeled at `step`.
    auto lower = [&](const endpoint& t) {
      const uint32_t sub = 2 * static_cast<uint32_t>(t.u);
      for (const auto& [f, fs] : {std::pair{t.eid, sub}, std::pair{t.u, sub + 1}}) {  // e2, then e1
        Rec& r = rec[f];
        if (r.sup > k) {
          r.step = step;
          r.sub = fs;
          if (--r.sup == k) drops.push_back((static_cast<uint64_t>(fs) << 32) | static_cast<uint32_t>(f));
        }
      }
    };
    // With threads to spare, a long run of the queue is taken a stretch at
    // a time: its triangles are found on every thread, then its edges are
    // peeled in order, each marking its two list entries instead of walking.
    auto peel_stretch = [&] {
      st.edges.assign(order.begin() + static_cast<ptrdiff_t>(head),
                      order.begin() + static_cast<ptrdiff_t>(std::min(tail, head + kStretch)));
      const size_t S = st.edges.size();
      const size_t pieces = (S + Stretch::kPiece - 1) / Stretch::kPiece;
      if (st.changes.size() < pieces * st.owners) st.changes.resize(pieces * st.owners);
      for (size_t i = 0; i < S; ++i) st.at[st.edges[i]] = static_cast<int32_t>(i);
      const uint32_t step0 = step;
#pragma omp parallel num_threads(threads)
      {
#pragma omp for schedule(dynamic, 1)
        for (size_t c = 0; c < pieces; ++c) st.find(gs, live, c, step0);
        // The records, by owner; the marks below touch only the lists.
#pragma omp for schedule(static, 1) nowait
        for (size_t o = 0; o < st.owners; ++o) {
          std::vector<Stretch::Change>& dropped = st.drops[o];
          dropped.clear();
          for (size_t c = 0; c < pieces; ++c)
            for (const Stretch::Change& ch : st.changes[c * st.owners + o]) {
              Rec& r = rec[ch.f];
              if (r.sup > k) {
                r.step = ch.step;
                r.sub = ch.sub;
                if (--r.sup == k) dropped.push_back(ch);
              }
            }
        }
        // The stretch's entries marked as peeled (each entry is one
        // thread's); the lists are compacted after.
#pragma omp for schedule(static)
        for (size_t i = 0; i < S; ++i) {
          const int32_t e = st.edges[i];
          for (const auto& [from, to] : {std::pair{gs.eg[e].first, gs.eg[e].second}, std::pair{gs.eg[e].second, gs.eg[e].first}}) {
            endpoint* b = gs.g.data() + gs.off[from];
            endpoint* en = gs.g.data() + live[from];
            endpoint* it = std::lower_bound(b, en, to, [](const endpoint& p, int32_t key) { return p.u < key; });
            if (it < en && it->u == to) it->eid = ~it->eid;
          }
        }
      }
      for (size_t i = 0; i < S; ++i) {
        const int32_t e = st.edges[i];
        st.at[e] = -1;
        unpeeled[e >> 6] &= ~(uint64_t{1} << (e & 63));
        for (const int32_t v : {gs.eg[e].first, gs.eg[e].second}) {
          endpoint* b = gs.g.data() + gs.off[v];
          endpoint* en = gs.g.data() + live[v];
          // Tighter than one pass keeps them: the stretch's walks do not
          // compact as they go.
          if (++dead[v] * 4 <= static_cast<uint32_t>(en - b)) continue;
          endpoint* w = b;
          for (endpoint* r = b; r < en; ++r)
            if (r->eid >= 0) *w++ = *r;
          live[v] = static_cast<uint32_t>(w - gs.g.data());
          dead[v] = 0;
        }
      }
      head += S;
      step += static_cast<uint32_t>(S);
      // (step, sub) is distinct per change: the queue gets the dropping
      // edges in one pass's order.
      st.merged.clear();
      for (size_t o = 0; o < st.owners; ++o) st.merged.insert(st.merged.end(), st.drops[o].begin(), st.drops[o].end());
      std::sort(st.merged.begin(), st.merged.end(), [](const Stretch::Change& u, const Stretch::Change& v) {
        return u.step != v.step ? u.step < v.step : u.sub < v.sub;
      });
      for (const Stretch::Change& ch : st.merged) order[tail++] = ch.f;
    };
    while (head < tail) {
      if (threads > 1 && tail - head >= kLeast) {
        peel_stretch();
        continue;
      }
      // The queue is known ahead: fetch the records the next edges will need,
      // their endpoints first, then those endpoints' list bounds and heads.
      if (head + 16 < tail) __builtin_prefetch(&gs.eg[order[head + 16]]);
      if (head + 8 < tail) {
        const edge_pair p = gs.eg[order[head + 8]];
        __builtin_prefetch(&gs.off[p.first]);
        __builtin_prefetch(&gs.off[p.second]);
        __builtin_prefetch(&live[p.first]);
        __builtin_prefetch(&live[p.second]);
      }
      if (head + 4 < tail) {
        const edge_pair p = gs.eg[order[head + 4]];
        __builtin_prefetch(&gs.g[gs.off[p.first]]);
        __builtin_prefetch(&gs.g[gs.off[p.second]]);
      }
      const int32_t e = order[head++];
      ++step;
      unpeeled[e >> 6] &= ~(uint64_t{1} << (e & 63));
      const int32_t a = gs.eg[e].first, b = gs.eg[e].second;
      int32_t x = b, y = a;
      if (degree(gs, a) < degree(gs, b)) x = a, y = b;
      hits.clear();
      common_live(gs, live, dead, x, y, hits, rec.data());
      drops.clear();
      for (const endpoint& t : hits) lower(t);
      if (drops.size() > 1) std::sort(drops.begin(), drops.end());
      for (const uint64_t d : drops) order[tail++] = static_cast<int32_t>(d & 0xffffffffu);
    }
  }

  // Per-vertex peel-order lists, written over the adjacency storage. An
  // edge's support never changes once it is peeled, so its final support is
  // the level it was peeled at.
  std::vector<uint32_t> pos(gs.off.begin(), gs.off.end() - 1);
  gs.inde = std::move(gs.g);
  gs.g.clear();
  for (const int32_t e : order) {
    const int32_t a = gs.eg[e].first, b = gs.eg[e].second, t = rec[e].sup + 2;
    gs.inde[pos[a]++] = endpoint{b, t};
    gs.inde[pos[b]++] = endpoint{a, t};
  }
  // The peel order has served; its storage becomes the trussness table.
#pragma omp parallel for num_threads(threads) schedule(static)
  for (int64_t e = 0; e < M; ++e) order[e] = rec[e].sup + 2;
  gs.truss = std::move(order);
}

}  // namespace tk
