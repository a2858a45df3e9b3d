// The walks over the community: the edges at a vertex, the triangles of an
// edge, and the breadth-first search from a vertex. `h` may keep entries of
// edges that already left the community (erasing from hset is constant
// time, erasing from a list is not), so an entry counts only if its edge is
// in hset; these walks are the one place that rule is written.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "community/query_state.hpp"
#include "graph/graph_store.hpp"

namespace tk {

// The entries of h[v] whose edge is in the community, in list order: a
// filtered view written out by hand, as clang's ranges cannot yet filter
// with the standard library's views.
class CommunityEdges {
 public:
  class iterator {
   public:
    iterator(const QueryState& qs, const endpoint* p, const endpoint* end) : qs_(&qs), p_(p), end_(end) { skip(); }
    const endpoint& operator*() const { return *p_; }
    const endpoint* operator->() const { return p_; }
    iterator& operator++() {
      ++p_;
      skip();
      return *this;
    }
    bool operator==(const iterator& o) const { return p_ == o.p_; }

   private:
    void skip() {
      while (p_ != end_ && !qs_->community.hset.contains(p_->eid)) ++p_;
    }
    const QueryState* qs_;
    const endpoint* p_;
    const endpoint* end_;
  };
  CommunityEdges(const QueryState& qs, std::span<const endpoint> list)
      : qs_(qs), first_(list.data()), last_(list.data() + list.size()) {}
  iterator begin() const { return {qs_, first_, last_}; }
  iterator end() const { return {qs_, last_, last_}; }
  bool empty() const { return begin() == end(); }

 private:
  const QueryState& qs_;
  const endpoint* first_;
  const endpoint* last_;
};

inline CommunityEdges community_edges(const QueryState& qs, int32_t v) { return {qs, qs.community.h.walk(v)}; }

// Closing edges of the triangles of one community edge (a, b): for each
// neighbour x walked at a, the edge (b, x). When the community's rows of
// bits are kept, the edge is read from them. Otherwise every community edge
// at b is listed in h[b], so the ids are marked from h[b] once per edge and
// each probe is one array read instead of a search of the whole graph's
// edge table; when h[b] is much longer than the walk, the table is
// searched. Callers still test community membership of the id returned.
class PartnerEdges {
 public:
  PartnerEdges(QueryState& qs, int32_t b, size_t probes)
      : qs_(qs),
        b_(b),
        rows_(!qs.community.rows.empty()),
        marked_(!rows_ && qs.community.h.walk(b).size() <= 16 * probes + 16) {
    if (marked_)
      for (const endpoint& t : qs.community.h.walk(b)) qs.work.mark[t.u] = t.eid;
  }
  ~PartnerEdges() {
    if (marked_)
      for (const endpoint& t : qs_.community.h.walk(b_)) qs_.work.mark[t.u] = -1;
  }
  PartnerEdges(const PartnerEdges&) = delete;
  PartnerEdges& operator=(const PartnerEdges&) = delete;

  // Edge id of (b, x), or -1; an id not in the community means no triangle.
  int32_t operator()(int32_t x) const {
    if (rows_) return qs_.community.rows.edge_between(b_, x);
    return marked_ ? qs_.work.mark[x] : find_edge(qs_.gs, b_, x);
  }

 private:
  QueryState& qs_;
  int32_t b_;
  bool rows_, marked_;
};

// The lookups of PartnerEdges for the triangle walks of the truss upkeep,
// kept from one walk to the next (in work.partner): the marks of the last
// list marked, and a hash table for every list too long to mark. The
// deletions at one vertex queue its edges one after another, and the steps
// of a refinement keep walking at the same well-connected vertices, so a
// list is marked or hashed once for many walks. Only for a community that
// only shrinks while they are used: an entry of an edge that has left gives
// an id outside hset, which the walks test anyway. They outlast one upkeep
// while the same live lists are kept, as the community only shrinks for as
// long as they are.
class PartnerMarks {
 public:
  // How a walk of (a, b) finds its triangles: a's list read against b's
  // marks, b's list read against a's marks, or a's list with a lookup per
  // entry (b's hash table, or the graph's edge table).
  enum class Way { kMarkedB, kMarkedA, kLookup };

  explicit PartnerMarks(QueryState& qs) : qs_(qs), c_(qs.work.partner) {
    const uint64_t live = qs.community.h.live_generation();
    if (live == 0 || c_.generation != live) c_.forget();
    c_.generation = live;
  }
  PartnerMarks(const PartnerMarks&) = delete;
  PartnerMarks& operator=(const PartnerMarks&) = delete;

  // The walk after the next one is expected to share vertex v with it (-1:
  // no guess), so that a run of walks at v marks v rather than their other
  // ends.
  void expect(int32_t v) { next_ = v; }
  // The walks fetch per_edge[ea] and per_edge[eb] of the triangles met a
  // few turns before they hand them on (null: nothing), so that the caller's
  // reads of a table by edge id, at random over a large community, find
  // them in cache. With `degree`, only the entries of the edges at a walk
  // end whose degree was positive when the walk began are fetched: the
  // caller reads no other (an end that has left keeps none of its edges in
  // the truss).
  void fetch_ahead(const int32_t* per_edge, const int32_t* degree = nullptr) {
    per_edge_ = per_edge;
    degree_ = degree;
  }
  void ahead(int32_t ea, int32_t eb) const {
    if (!per_edge_) return;
    if (want_a_) __builtin_prefetch(per_edge_ + ea);
    if (want_b_) __builtin_prefetch(per_edge_ + eb);
  }

  // The way for a walk of edge (a, b) that reads `probes` entries at a;
  // `either` when the walk may read b's list instead.
  Way aim(int32_t a, int32_t b, size_t probes, bool either) {
    b_ = b;
    table_ = nullptr;
    want_a_ = !degree_ || degree_[a] > 0;
    want_b_ = !degree_ || degree_[b] > 0;
    const std::span<const endpoint> list = qs_.community.h.walk(b);
    const bool long_b = list.size() > 16 * probes + 16;
    if (c_.marked == b) return way_ = Way::kMarkedB;
    if (either && c_.marked == a) return way_ = long_b && tabled(b, list) ? Way::kLookup : Way::kMarkedA;
    // The walks in a row at b, as the edges of one deleted vertex come: b is
    // marked once they look up enough to pay for it.
    if (c_.run_b != b) {
      c_.run_b = b;
      c_.run_probes = 0;
    }
    c_.run_probes += probes;
    if (list.size() > 16 * c_.run_probes + 16) {
      tabled(b, list);
      return way_ = Way::kLookup;
    }
    // Marking costs more per entry than reading: the shorter list is
    // marked, unless the walks to come keep to one end.
    if (either && next_ != b && (next_ == a || probes < list.size())) {
      mark(a, qs_.community.h.walk(a));
      return way_ = Way::kMarkedA;
    }
    mark(b, list);
    return way_ = Way::kMarkedB;
  }
  // For the walks against marks: bit x of bits() is set when x is an end
  // of the marked list, and then copy()[marks()[x]] is its entry there.
  const uint64_t* bits() const { return c_.bits.data(); }
  const int32_t* marks() const { return c_.marks.data(); }
  const endpoint* copy() const { return c_.copy.data(); }
  // The scratch of a walk against a's marks (see PartnerCache).
  uint64_t* met() const { return c_.met.data(); }
  int32_t* closing() const { return c_.closing.data(); }
  int32_t b() const { return b_; }
  Way way() const { return way_; }
  // Whether the lookups read b's hash table, and the slot where x's search
  // in it starts, to be fetched ahead of its turn.
  bool table() const { return table_ != nullptr; }
  const uint64_t* first_slot(int32_t x) const { return table_ + slot_of(x, size_); }
  // Edge id of (b, x), or -1; an id not in the community means no triangle.
  int32_t operator()(int32_t x) const {
    if (table_) return probe(x);
    if (way_ != Way::kMarkedB) return find_edge(qs_.gs, b_, x);
    const bool end = (c_.bits[static_cast<uint32_t>(x) >> 6] >> (x & 63)) & 1;
    return end ? c_.copy[c_.marks[x]].eid : -1;
  }

 private:
  void mark(int32_t v, std::span<const endpoint> list) {
    c_.unmark();
    int32_t* const marks = c_.marks.data();
    uint64_t* const bits = c_.bits.data();
    c_.copy.assign(list.begin(), list.end());
    for (size_t i = 0; i < list.size(); ++i) {
      const int32_t u = list[i].u;
      marks[u] = static_cast<int32_t>(i);
      bits[static_cast<uint32_t>(u) >> 6] |= uint64_t{1} << (u & 63);
    }
    const size_t words = (list.size() + 63) / 64;
    if (c_.met.size() < words) c_.met.resize(words, 0);
    if (c_.closing.size() < list.size()) c_.closing.resize(list.size());
    c_.marked = v;
  }
  // Holds b's hash table, built first when the pool has room; false when
  // b has none.
  bool tabled(int32_t b, std::span<const endpoint> list) {
    if (c_.table_size[b] == 0 && c_.pool.size() + 2 * list.size() <= c_.pool_limit) build_table(b, list);
    if (c_.table_size[b] == 0) return false;
    table_ = c_.pool.data() + c_.table_first[b];
    size_ = c_.table_size[b];
    return true;
  }
  static uint32_t slot_of(int32_t x, uint32_t size) {
    const uint32_t h = static_cast<uint32_t>(x) * 0x9E3779B1u;
    return static_cast<uint32_t>((static_cast<uint64_t>(h) * size) >> 32);
  }
  int32_t probe(int32_t x) const {
    for (uint32_t i = slot_of(x, size_);;) {
      const uint64_t s = table_[i];
      if (static_cast<uint32_t>(s >> 32) == static_cast<uint32_t>(x)) return static_cast<int32_t>(static_cast<uint32_t>(s));
      if (s == ~uint64_t{0}) return -1;
      if (++i == size_) i = 0;
    }
  }
  void build_table(int32_t b, std::span<const endpoint> list) {
    const uint32_t size = static_cast<uint32_t>(2 * list.size());
    const size_t first = c_.pool.size();
    c_.pool.resize(first + size, ~uint64_t{0});
    uint64_t* const table = c_.pool.data() + first;
    for (const endpoint& t : list) {
      uint32_t i = slot_of(t.u, size);
      while (table[i] != ~uint64_t{0})
        if (++i == size) i = 0;
      table[i] = (static_cast<uint64_t>(static_cast<uint32_t>(t.u)) << 32) | static_cast<uint32_t>(t.eid);
    }
    c_.table_first[b] = static_cast<uint32_t>(first);
    c_.table_size[b] = size;
    c_.tabled.push_back(b);
  }

  QueryState& qs_;
  PartnerCache& c_;
  int32_t b_ = -1;
  int32_t next_ = -1;
  const int32_t* per_edge_ = nullptr;
  const int32_t* degree_ = nullptr;
  bool want_a_ = true, want_b_ = true;
  Way way_ = Way::kLookup;
  const uint64_t* table_ = nullptr;
  uint32_t size_ = 0;
};

// One triangle of a community edge (a, b) with third vertex x: ea = (a, x)
// and eb = (b, x), both in the community.
struct Triangle {
  int32_t a, b, x, ea, eb;
};

namespace walk_detail {

// A list is trimmed once more than one in this many of its entries may
// have left.
constexpr size_t kTrimShare = 8;

// The first pass of a live walk against marks: gathers the entries whose
// bit is set, without a branch on what it reads (those tests go either way
// at random, and the walks are most of the upkeep's work); returns how many
// it gathered into work.found. The callers test every edge gathered before
// its turn, so an entry whose edge has left may be gathered: while few of
// the list's edges have left since it was trimmed, the pass reads the marks
// alone and leaves the list as it is, sparing a read of the community's
// edge flags (at random, and too many for the nearer caches) per entry;
// otherwise it trims the list as it goes.
inline size_t gather_marked(QueryState& qs, const CommunityAdjacency::Live& live, const uint64_t* bits) {
  const IdSet& hset = qs.community.hset;
  const size_t n = live.size();
  std::vector<endpoint>& found = qs.work.found;
  if (found.size() < n) found.resize(n);
  endpoint* const out = found.data();
  size_t kept = 0, seen = 0;
  if (live.gone() * kTrimShare <= n) {
    for (size_t r = 0; r < n; ++r) {
      const endpoint t = live[r];
      out[seen] = t;
      seen += (bits[static_cast<uint32_t>(t.u) >> 6] >> (t.u & 63)) & 1;
    }
    return seen;
  }
  for (size_t r = 0; r < n; ++r) {
    const endpoint t = live[r];
    const bool in = hset.contains_unchecked(t.eid);
    live[kept] = t;
    kept += in;
    const bool end = (bits[static_cast<uint32_t>(t.u) >> 6] >> (t.u & 63)) & 1;
    out[seen] = t;
    seen += in & end;
  }
  live.shrink(kept);
  return seen;
}

// The live walk at a against b's marks: the entries gathered, then their
// triangles handed to f in list order. f may take edges out of the
// community as it goes, so each triangle is tested just before its turn:
// an edge still in at that point was in when the first pass saw it, since
// the community only shrinks, so f meets exactly the triangles that one
// pass calling f as it went would have met.
template <typename F>
void marked_walk(QueryState& qs, int32_t a, const CommunityAdjacency::Live& live, const PartnerMarks& partner,
                 F&& f) {
  const IdSet& hset = qs.community.hset;
  const size_t seen = gather_marked(qs, live, partner.bits());
  const endpoint* const out = qs.work.found.data();
  const int32_t* const marks = partner.marks();
  const endpoint* const copy = partner.copy();
  const int32_t b = partner.b();
  constexpr size_t kAhead = 8;
  for (size_t i = 0; i < std::min(seen, kAhead); ++i) partner.ahead(out[i].eid, copy[marks[out[i].u]].eid);
  for (size_t i = 0; i < seen; ++i) {
    if (i + kAhead < seen) partner.ahead(out[i + kAhead].eid, copy[marks[out[i + kAhead].u]].eid);
    const endpoint t = out[i];
    const int32_t eb = copy[marks[t.u]].eid;
    if (!hset.contains_unchecked(eb) || !hset.contains_unchecked(t.eid)) continue;
    f(Triangle{a, b, t.u, t.eid, eb});
  }
}

// The same triangles from b's live list read against a's marks: each one
// met is flagged at its place in a's marked list, which holds every live
// entry of a in list order, and the flags are read in that order, so f
// meets the triangles as the walk at a would have handed them, tested just
// before their turn in the same way.
template <typename F>
void reverse_walk(QueryState& qs, int32_t a, const CommunityAdjacency::Live& live_b, const PartnerMarks& partner,
                  F&& f) {
  const IdSet& hset = qs.community.hset;
  const size_t seen = gather_marked(qs, live_b, partner.bits());
  if (seen == 0) return;
  const endpoint* const out = qs.work.found.data();
  const int32_t* const marks = partner.marks();
  uint64_t* const met = partner.met();
  int32_t* const closing = partner.closing();
  const endpoint* const copy = partner.copy();
  uint32_t first = UINT32_MAX, last = 0;
  for (size_t i = 0; i < seen; ++i) {
    const uint32_t at = static_cast<uint32_t>(marks[out[i].u]);
    met[at >> 6] |= uint64_t{1} << (at & 63);
    closing[at] = out[i].eid;
    partner.ahead(copy[at].eid, out[i].eid);
    first = std::min(first, at);
    last = std::max(last, at);
  }
  const int32_t b = partner.b();
  for (uint32_t w = first >> 6; w <= last >> 6; ++w) {
    uint64_t word = met[w];
    met[w] = 0;
    for (; word != 0; word &= word - 1) {
      const uint32_t at = w * 64 + static_cast<uint32_t>(std::countr_zero(word));
      const endpoint t = copy[at];
      const int32_t eb = closing[at];
      if (!hset.contains_unchecked(eb) || !hset.contains_unchecked(t.eid)) continue;
      f(Triangle{a, b, t.u, t.eid, eb});
    }
  }
}

// The live walk at a against b's hash table: the list trimmed first (when
// enough of it has left, as in gather_marked), then its entries looked up
// with the slots of those a few turns ahead fetched meanwhile, so that the
// misses in a large table overlap; tested just before their turn as in
// marked_walk.
template <typename F>
void tabled_walk(QueryState& qs, int32_t a, const CommunityAdjacency::Live& live, const PartnerMarks& partner,
                 F&& f) {
  const IdSet& hset = qs.community.hset;
  const size_t n = live.size();
  size_t kept = n;
  if (live.gone() * kTrimShare > n) {
    kept = 0;
    for (size_t r = 0; r < n; ++r) {
      const endpoint t = live[r];
      live[kept] = t;
      kept += hset.contains_unchecked(t.eid);
    }
    live.shrink(kept);
  }
  // The triangles found, as (place in the list, closing edge), handed on
  // after all the lookups.
  std::vector<endpoint>& found = qs.work.found;
  if (found.size() < kept) found.resize(kept);
  endpoint* const out = found.data();
  size_t seen = 0;
  constexpr size_t kAhead = 8;
  for (size_t i = 0; i < std::min(kept, kAhead); ++i) __builtin_prefetch(partner.first_slot(live[i].u));
  for (size_t i = 0; i < kept; ++i) {
    if (i + kAhead < kept) __builtin_prefetch(partner.first_slot(live[i + kAhead].u));
    const int32_t eb = partner(live[i].u);
    if (eb < 0) continue;
    partner.ahead(live[i].eid, eb);
    out[seen++] = endpoint{static_cast<int32_t>(i), eb};
  }
  const int32_t b = partner.b();
  for (size_t i = 0; i < seen; ++i) {
    const endpoint t = live[static_cast<size_t>(out[i].u)];
    const int32_t eb = out[i].eid;
    if (!hset.contains_unchecked(eb) || !hset.contains_unchecked(t.eid)) continue;
    f(Triangle{a, b, t.u, t.eid, eb});
  }
}

// The walk of for_each_triangle, with `partner(a, b, probes, either)` giving
// the lookup of the closing edges at b for a walk of `probes` entries at a
// (either: the live lists are kept, so the walk may read b's instead).
template <typename Partner, typename F>
void triangles(QueryState& qs, int32_t e, Partner&& partner_at, F&& f) {
  Community& com = qs.community;
  int32_t a = qs.gs.eg[e].first, b = qs.gs.eg[e].second;
  if (com.h.size_of(b) < com.h.size_of(a)) std::swap(a, b);
  const std::optional<CommunityAdjacency::Live> live = com.h.live(a);
  if (live && !com.rows.empty()) {
    // The rows hold every live entry and mirror hset: both tests are bits
    // in the two rows.
    const BitRows& rows = com.rows;
    const int32_t ra = rows.local(a), rb = rows.local(b);
    size_t kept = 0;
    for (size_t r = 0; r < live->size(); ++r) {
      const endpoint t = (*live)[r];
      const int32_t x = rows.local(t.u);
      if (!rows.present(ra, x)) continue;
      (*live)[kept++] = t;
      if (rows.present(rb, x)) f(Triangle{a, b, t.u, t.eid, rows.edge_id_between(rb, x)});
    }
    live->shrink(kept);
    return;
  }
  if (live) {
    const auto& partner = partner_at(a, b, live->size(), true);
    if constexpr (std::is_same_v<std::decay_t<decltype(partner)>, PartnerMarks>) {
      if (partner.way() == PartnerMarks::Way::kMarkedB) {
        marked_walk(qs, a, *live, partner, f);
        return;
      }
      if (partner.way() == PartnerMarks::Way::kMarkedA) {
        reverse_walk(qs, a, *com.h.live(b), partner, f);
        return;
      }
      if (partner.table()) {
        tabled_walk(qs, a, *live, partner, f);
        return;
      }
    }
    size_t kept = 0;
    for (size_t r = 0; r < live->size(); ++r) {
      const endpoint t = (*live)[r];
      if (!com.hset.contains(t.eid)) continue;
      (*live)[kept++] = t;
      const int32_t e2 = partner(t.u);
      if (e2 >= 0 && com.hset.contains(e2)) f(Triangle{a, b, t.u, t.eid, e2});
    }
    live->shrink(kept);
    return;
  }
  const std::vector<endpoint>& walk = com.h.at(a);
  const auto& partner = partner_at(a, b, walk.size(), false);
  for (const endpoint& t : walk) {
    if (!com.hset.contains(t.eid)) continue;
    const int32_t e2 = partner(t.u);
    if (e2 >= 0 && com.hset.contains(e2)) f(Triangle{a, b, t.u, t.eid, e2});
  }
}

}  // namespace walk_detail

// Every triangle of community edge e, walked from the endpoint with the
// shorter h list (the smaller id on a tie) in its list order, with one
// partner lookup per candidate: the order in which supports change, and so
// the peeling order, follows from this walk. When live lists are kept the
// walk reads the live list, in the same order, and drops from it the
// entries whose edge has left; f must not walk that list itself.
template <typename F>
void for_each_triangle(QueryState& qs, int32_t e, F&& f) {
  std::optional<PartnerEdges> partner;
  walk_detail::triangles(
      qs, e,
      [&](int32_t, int32_t b, size_t probes, bool) -> const PartnerEdges& { return partner.emplace(qs, b, probes); },
      f);
}

// The same walk, with the closing edges looked up through `marks`, which
// keep their marks for the next walk; the same triangles in the same order.
template <typename F>
void for_each_triangle(QueryState& qs, int32_t e, PartnerMarks& marks, F&& f) {
  walk_detail::triangles(
      qs, e,
      [&](int32_t a, int32_t b, size_t probes, bool either) -> const PartnerMarks& {
        marks.aim(a, b, probes, either);
        return marks;
      },
      f);
}

// Breadth-first search from src along community edges, queued in S. The
// community's entries of d are reset first (a search never leaves the
// community, so the rest of d may keep anything); afterwards d holds the hop
// distance of every vertex reached. Vertices `bound` hops away are reached
// but not expanded. `reached(v)` is called once per vertex reached other than
// src, in search order; true ends the search. A src outside the graph
// reaches nobody.
template <typename F>
void community_search(QueryState& qs, int32_t src, int32_t bound, F&& reached) {
  for (int32_t v : qs.community.hvset.ascending()) qs.work.d[v] = kUnreached;
  if (src < 0 || src >= qs.gs.n) return;
  size_t head = 0, tail = 0;
  qs.work.d[src] = 0;
  qs.work.S[tail++] = src;
  while (head < tail) {
    const int32_t v = qs.work.S[head++];
    if (qs.work.d[v] == bound) break;
    for (const endpoint& x : community_edges(qs, v)) {
      if (qs.work.d[x.u] != kUnreached) continue;
      qs.work.d[x.u] = qs.work.d[v] + 1;
      qs.work.S[tail++] = x.u;
      if (reached(x.u)) return;
    }
  }
}

}  // namespace tk
