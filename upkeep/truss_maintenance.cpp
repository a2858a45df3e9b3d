#include "upkeep/truss_maintenance.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstddef>
#include <optional>
#include <utility>

#include "community/community_walk.hpp"
#include "upkeep/support_count.hpp"

namespace tk {

namespace {

// Logs e only when this erase took it out: the log must never hold an edge
// twice, or the restore of the best community would count it twice. The log
// has room for every edge once; the bound check keeps a misuse from writing
// past it.
void erase_and_log(QueryState& qs, int32_t e, int32_t a, int32_t b) {
  if (!qs.community.hset.erase(e)) return;
  qs.community.h.left(a, b);
  qs.community.up.left(a, b);
  if (!qs.community.rows.empty()) qs.community.rows.drop_between(qs.gs.eg[e].first, qs.gs.eg[e].second);
  if (qs.removal.rm_m < static_cast<int64_t>(qs.removal.rm.size())) qs.removal.rm[qs.removal.rm_m++] = e;
}

// The vertex phase of both upkeeps: the listed vertices lose their truss
// degree, every entry of their h lists costs the other end one (the list
// grows by each vertex left without any) and goes to `release`. Every entry
// counts, also those of edges that already left: that is how the truss
// degrees were counted. False at the first query vertex of the list.
template <typename F>
bool delete_listed(QueryState& qs, std::vector<int32_t>& list, F&& release) {
  Community& com = qs.community;
  std::vector<int32_t>& tdeg = com.tdeg;
  for (int32_t v : list) tdeg[v] = 0;
  // The list grows while it is walked.
  for (size_t p = 0; p < list.size(); ++p) {
    const int32_t v = list[p];
    if (com.qset.contains(v)) return false;
    for (const endpoint& x : com.h.at(v)) {
      if (--tdeg[x.u] == 0) list.push_back(x.u);
      release(v, x);
    }
  }
  return true;
}

// The listed vertices leave hvset. Vertices after a query vertex in the list
// stay: the caller abandons the refinement on false.
bool drop_listed(QueryState& qs, const std::vector<int32_t>& list) {
  for (int32_t v : list) {
    qs.community.hvset.erase(v);
    if (qs.community.qset.contains(v)) return false;
  }
  return true;
}

}  // namespace

namespace {

// Whether the edge phase of the upkeep over the rows must refuse from where
// it stands (between two walks, or about to start), every vertex it has
// taken in `list`: shown without its walks, so that a deletion that is
// going to be refused costs passes over the rows rather than the cascade
// up to the query vertex that goes.
//
// What is left of the edge phase is a peeling with exact supports: an edge
// leaves when its triangles over the edges still in fall below k - 2, and
// a vertex goes when its truss degree reaches 0, taking its edges. What it
// leaves has every edge in k - 2 of its triangles, so it lies within the
// k-truss of the edges in the truss now (present between two vertices
// still in, at k - 2 or above), whatever the order. The truss degrees lag
// the edges, though: an entry of h whose edge had already left counted
// its other end down all the same when a listed vertex went (a deficit,
// which lets a vertex go while it keeps edges), and the edges such a
// vertex takes with it count nobody down. So a query vertex q surely
// reaches 0, and the upkeep refuses, when q has no edge in that truss and
// the edges it can lose so, to neighbours with a deficit, are no more than
// its own deficit. The truss is peeled over a copy of the rows until such
// a query vertex is left without an edge.
//
// The argument needs the supports of the edges in the truss exact, which
// the upkeep keeps, and that a member without truss degree that was not
// taken has no edge (the edges to it would leave without their walks).
// Before the edge phase starts, every edge between vertices still in must
// also be at k - 2 or above (else nothing would ever take it out). What
// the rows show otherwise leaves the verdict to the cascade.
enum class Refusal { kShown, kUnknown, kPeeled };

Refusal refusal_shown(const QueryState& qs, const std::vector<int32_t>& list, bool begun) {
  const Community& com = qs.community;
  const BitRows& rows = com.rows;
  const size_t n = rows.members(), words = rows.words();
  const int32_t k = com.kmax;
  const int32_t* const tdeg = com.tdeg.data();
  const uint64_t* const low = com.row_low.data();
  auto has = [](const uint64_t* row, size_t x) { return (row[x / 64] >> (x % 64)) & 1; };
  auto set = [](uint64_t* row, size_t x) { row[x / 64] |= uint64_t{1} << (x % 64); };
  std::vector<uint64_t> in(words, 0), listed(words, 0), weak(words, 0);
  for (const int32_t v : list)
    if (const int32_t x = rows.local(v); x >= 0) set(listed.data(), static_cast<size_t>(x));
  for (size_t x = 0; x < n; ++x)
    if (tdeg[rows.member(static_cast<int32_t>(x))] > 0) set(in.data(), x);
  // The truss now, and which vertices may have edges out of its k-truss:
  // those with an edge that is present but not in it.
  std::vector<uint64_t> R(n * words);
  std::vector<int32_t> deg(n, 0), deficit(n, 0);
  std::vector<int32_t> ring;
  ring.reserve(n + 1);
  std::vector<uint8_t> waiting(n, 0);
  for (size_t x = 0; x < n; ++x) {
    const uint64_t* const p = rows.present_row(static_cast<int32_t>(x));
    if (!has(in.data(), x)) {
      if (!has(listed.data(), x))
        for (size_t w = 0; w < words; ++w)
          if (p[w]) return Refusal::kUnknown;
      continue;
    }
    uint64_t* const r = R.data() + x * words;
    const uint64_t* const lx = low + x * words;
    int32_t c = 0;
    bool out = false;
    for (size_t w = 0; w < words; ++w) {
      r[w] = p[w] & in[w];
      if (r[w] & lx[w]) {
        if (!begun) return Refusal::kUnknown;
        r[w] &= ~lx[w];
      }
      out = out || r[w] != p[w];
      c += count_bits(r[w]);
    }
    deg[x] = c;
    deficit[x] = c - tdeg[rows.member(static_cast<int32_t>(x))];
    if (deficit[x] > 0) set(weak.data(), x);
    if (out && c > 0) {
      ring.push_back(static_cast<int32_t>(x));
      waiting[x] = 1;
    }
  }
  // The query vertices whose loss of every edge shows the refusal.
  std::vector<uint8_t> telling(n, 0);
  bool any = false;
  for (const int32_t q : com.qset.ascending()) {
    const int32_t x = rows.local(q);
    if (x < 0 || !has(in.data(), static_cast<size_t>(x))) continue;
    const uint64_t* const r = R.data() + static_cast<size_t>(x) * words;
    int32_t lost = 0;
    for (size_t w = 0; w < words; ++w) lost += count_bits(r[w] & weak[w]);
    if (lost <= deficit[static_cast<size_t>(x)]) {
      if (deg[static_cast<size_t>(x)] == 0) return Refusal::kShown;
      telling[static_cast<size_t>(x)] = 1;
      any = true;
    }
  }
  if (!any) return Refusal::kUnknown;
  // The peeling, vertex by vertex in a ring: a vertex is looked at again
  // after an edge of one of its triangles went, and then only its edges
  // that lost a triangle since (at first every edge of a vertex that has
  // an edge out of the truss: the others kept their triangles). An edge
  // goes when its two rows have fewer than k - 2 common bits; a vertex of
  // fewer than k - 1 edges has none in the truss and loses them all at
  // once, before any further edge is looked at.
  std::vector<uint64_t> doubt(n * words, 0);
  for (const int32_t x : ring)
    std::copy_n(R.data() + static_cast<size_t>(x) * words, words, doubt.data() + static_cast<size_t>(x) * words);
  size_t head = 0;
  std::vector<int32_t> doomed;
  auto wake = [&](size_t z) {
    if (waiting[z] == 2 || deg[z] == 0) return;
    if (deg[z] < k - 1) {
      waiting[z] = 2;
      doomed.push_back(static_cast<int32_t>(z));
    } else if (!waiting[z]) {
      waiting[z] = 1;
      ring.push_back(static_cast<int32_t>(z));
    }
  };
  // The edge between x and z goes: the edges from both to their common
  // neighbours lose a triangle.
  auto cut = [&](size_t x, size_t z) {
    uint64_t* const rx = R.data() + x * words;
    uint64_t* const rz = R.data() + z * words;
    rx[z / 64] &= ~(uint64_t{1} << (z % 64));
    rz[x / 64] &= ~(uint64_t{1} << (x % 64));
    uint64_t* const dx = doubt.data() + x * words;
    uint64_t* const dz = doubt.data() + z * words;
    for (size_t w = 0; w < words; ++w) {
      const uint64_t both = rx[w] & rz[w];
      dx[w] |= both;
      dz[w] |= both;
    }
    --deg[x];
    --deg[z];
  };
  for (size_t x = 0; x < n; ++x)
    if (deg[x] > 0 && deg[x] < k - 1) {
      waiting[x] = 2;
      doomed.push_back(static_cast<int32_t>(x));
    }
  std::vector<uint64_t> asked(words);
  for (;;) {
    while (!doomed.empty()) {
      const size_t x = static_cast<size_t>(doomed.back());
      doomed.pop_back();
      uint64_t* const rx = R.data() + x * words;
      for (size_t w = 0; w < words; ++w)
        for (uint64_t bits = rx[w]; bits != 0; bits &= bits - 1) {
          const size_t z = w * 64 + static_cast<size_t>(std::countr_zero(bits));
          cut(x, z);
          if (deg[z] == 0 && telling[z]) return Refusal::kShown;
          wake(z);
        }
      if (telling[x]) return Refusal::kShown;
    }
    if (head == ring.size()) break;
    const size_t x = static_cast<size_t>(ring[head++]);
    if (head > n && 2 * head > ring.size()) {
      ring.erase(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(head));
      head = 0;
    }
    if (waiting[x] == 2) continue;
    waiting[x] = 0;
    if (deg[x] == 0) continue;
    uint64_t* const rx = R.data() + x * words;
    uint64_t* const dx = doubt.data() + x * words;
    for (size_t w = 0; w < words; ++w) {
      asked[w] = dx[w] & rx[w];
      dx[w] = 0;
    }
    bool cuts = false;
    for (size_t w = 0; w < words && deg[x] >= k - 1; ++w)
      for (uint64_t bits = asked[w]; bits != 0; bits &= bits - 1) {
        const size_t z = w * 64 + static_cast<size_t>(std::countr_zero(bits));
        if (!((rx[z / 64] >> (z % 64)) & 1)) continue;
        const uint64_t* const rz = R.data() + z * words;
        if (common_bits(rx, rz, words) >= k - 2) continue;
        cut(x, z);
        cuts = true;
        if (deg[z] == 0 && telling[z]) return Refusal::kShown;
        wake(z);
      }
    if (deg[x] == 0 && telling[x]) return Refusal::kShown;
    if (cuts) wake(x);
  }
  return Refusal::kPeeled;
}

// row_sup by pair of members: both cells of a pair written, so that the
// supports of the edges at member x are read from x's own stretch.
struct SquareSupports {
  int32_t* s;
  size_t n;
  static constexpr bool ranked() { return true; }
  int32_t get(int32_t x, int32_t z) const { return s[static_cast<size_t>(x) * n + static_cast<size_t>(z)]; }
  void set(int32_t x, int32_t z, int32_t v) const {
    s[static_cast<size_t>(x) * n + static_cast<size_t>(z)] = v;
    s[static_cast<size_t>(z) * n + static_cast<size_t>(x)] = v;
  }
};

// row_sup by edge position.
struct PositionSupports {
  int32_t* s;
  const BitRows& rows;
  static constexpr bool ranked() { return false; }
  int32_t get(int32_t x, int32_t z) const { return s[rows.position_between(x, z)]; }
  void set(int32_t x, int32_t z, int32_t v) const { s[rows.position_between(x, z)] = v; }
};

// Efficient_Truss_Maintain on a community whose rows are kept with row_sup:
// the same deletions, releases, lowerings, queue and log, in the same order
// (which decides what the cascade takes), with the supports as the rows
// place them and the queue by edge position, so that a triangle costs two
// bits and two supports read beside the rows instead of a turn through the
// edge ids.
template <typename Supports>
bool truss_maintain_on_rows(QueryState& qs, std::vector<int32_t>& list, const Supports& sup) {
  Community& com = qs.community;
  BitRows& rows = com.rows;
  const int32_t k = com.kmax;
  int32_t* const tdeg = com.tdeg.data();
  int32_t* const S = qs.work.S.data();
  RemovalLog& log = qs.removal;
  size_t head = 0, tail = 0;
  // Over a square of members an edge is queued by its cell, which costs no
  // read of the square of positions; the cell is turned into the edge's
  // position a few walks before its turn, its read fetched ahead (see the
  // walks below).
  const size_t n = rows.members();
  const bool by_cell = Supports::ranked() && n * n <= static_cast<size_t>(INT32_MAX);
  auto queue = [&](int32_t x, int32_t z) {
    S[tail++] = by_cell ? static_cast<int32_t>(static_cast<size_t>(x) * n + static_cast<size_t>(z))
                        : rows.position_between(x, z);
  };
  auto erase_at = [&](int32_t j) {
    const int32_t e = rows.edge_id(static_cast<size_t>(j));
    if (!com.hset.erase(e)) return;
    rows.drop(static_cast<size_t>(j));
    if (log.rm_m < static_cast<int64_t>(log.rm.size())) log.rm[log.rm_m++] = e;
  };
  // The tight rows follow the supports when they were laid for this level.
  const size_t words = rows.words();
  const bool follow = com.row_tight_k == k && com.row_tight.size() == rows.members() * words &&
                      com.row_low.size() == com.row_tight.size();
  uint64_t* const tight = com.row_tight.data();
  uint64_t* const low = com.row_low.data();
  auto mark = [&](int32_t x, int32_t z, bool on) {
    uint64_t& p = tight[static_cast<size_t>(x) * words + static_cast<size_t>(z) / 64];
    uint64_t& q = tight[static_cast<size_t>(z) * words + static_cast<size_t>(x) / 64];
    const uint64_t pz = uint64_t{1} << (z % 64), qx = uint64_t{1} << (x % 64);
    p = on ? (p | pz) : (p & ~pz);
    q = on ? (q | qx) : (q & ~qx);
  };
  // The edge between members x and z falls below k - 2.
  auto sink = [&](int32_t x, int32_t z) {
    mark(x, z, false);
    low[static_cast<size_t>(x) * words + static_cast<size_t>(z) / 64] |= uint64_t{1} << (z % 64);
    low[static_cast<size_t>(z) * words + static_cast<size_t>(x) / 64] |= uint64_t{1} << (x % 64);
  };
  // x is an entry of h at the member in place lv.
  auto release = [&](int32_t lv, const endpoint& x) {
    const int32_t lx = rows.local(x.u);
    if (tdeg[x.u] > 0) {
      if (sup.get(lv, lx) >= k - 2) {
        queue(lv, lx);
        sup.set(lv, lx, k - 3);
        if (follow) sink(lv, lx);
      }
    } else {
      erase_at(rows.position_between(lv, lx));
    }
  };

  for (int32_t v : list) tdeg[v] = 0;
  for (size_t p = 0; p < list.size(); ++p) {
    const int32_t v = list[p];
    if (com.qset.contains(v)) return false;
    const int32_t lv = rows.local(v);
    for (const endpoint& x : com.h.at(v)) {
      if (--tdeg[x.u] == 0) list.push_back(x.u);
      release(lv, x);
    }
  }
  // A refusal shown from the rows ends the upkeep here, and again at a
  // walk now and then, the walks between costing more than the passes:
  // more rarely after a peeling that showed none, since the truss left
  // then shrinks only as far as the cascade's own order takes it. Here
  // only when the queue already holds an edge per member, so that a short
  // cascade, which costs less than the passes, is left to itself.
  const bool prove = follow && com.prove_refusals;
  size_t prove_gap = com.refusal_every != 0 ? com.refusal_every : std::max<size_t>(1024, n);
  size_t prove_at = tail >= n || com.refusal_every != 0 ? 0 : prove_gap;
  auto refused_from_rows = [&] {
    const Refusal r = refusal_shown(qs, list, head > 0);
    if (r == Refusal::kPeeled) prove_gap *= 2;
    prove_at = head + prove_gap;
    return r == Refusal::kShown;
  };
  if (prove && prove_at == 0 && refused_from_rows()) return false;

  std::vector<int32_t> dying;
  // A query vertex that joins the list decides the upkeep's answer, whatever
  // the rest of the cascade does: it refuses, and the refinement that asked
  // ends and restores its best community from the log, so what the cascade
  // would still take out is never read. Long cascades of the last step end
  // so, most of their walks spared.
  bool refused = false;
  // The edge between members lp and lx, of vertices p and x.
  auto lower = [&](int32_t lp, int32_t lx, int32_t p, int32_t x) {
    const int32_t s = sup.get(lp, lx);
    if (s < k - 2) return;
    if (s == k - 2) {
      queue(lp, lx);
      if (follow) sink(lp, lx);
      for (int32_t y : {p, x})
        if (--tdeg[y] == 0) {
          list.push_back(y);
          dying.push_back(y);
          refused = refused || com.qset.contains(y);
        }
    } else if (s == k - 1 && follow) {
      mark(lp, lx, true);
    }
    sup.set(lp, lx, s - 1);
  };
  // The supports above k - 2 of the edges from ra and from rb to the members
  // of `third` each lose one.
  auto lower_above = [&](int32_t ra, int32_t rb, const uint64_t* third) {
    for (const int32_t r : {ra, rb}) {
      const uint64_t* lr = low + static_cast<size_t>(r) * words;
      if constexpr (Supports::ranked()) {
        // The hottest loop of a long cascade: the row's cells are read and
        // written in order, their mirrors a row apart, with every bound in
        // a register (a store through the supports could otherwise be
        // taken to change them).
        const size_t stride = sup.n, cells = words;
        const int32_t tight_at = k - 2;
        int32_t* const own = sup.s + static_cast<size_t>(r) * stride;
        int32_t* const mirror = sup.s + static_cast<size_t>(r);
        for (size_t w = 0; w < cells; ++w)
          for (uint64_t bits = third[w] & ~lr[w]; bits != 0; bits &= bits - 1) {
            const size_t x = w * 64 + static_cast<size_t>(std::countr_zero(bits));
            const int32_t s = own[x] - 1;
            own[x] = s;
            mirror[x * stride] = s;
            if (s == tight_at) [[unlikely]] mark(r, static_cast<int32_t>(x), true);
          }
      } else {
        for (size_t w = 0; w < words; ++w)
          for (uint64_t bits = third[w] & ~lr[w]; bits != 0; bits &= bits - 1) {
            const int32_t x = static_cast<int32_t>(w * 64 + static_cast<size_t>(std::countr_zero(bits)));
            const int32_t s = sup.get(r, x);
            if (s == k - 1) mark(r, x, true);
            sup.set(r, x, s - 1);
          }
      }
    }
  };
  // A walk that meets no tight edge queues nothing and kills nobody: its
  // lowerings touch only the supports above k - 2, each once, so they are
  // made in the order of the common bits.
  std::vector<uint64_t> common(words);
  uint64_t* const both = common.data();
  auto quiet_walk = [&](int32_t ra, int32_t rb) {
    const uint64_t* pa = rows.present_row(ra);
    const uint64_t* pb = rows.present_row(rb);
    const uint64_t* ta = tight + static_cast<size_t>(ra) * words;
    const uint64_t* tb = tight + static_cast<size_t>(rb) * words;
    uint64_t loud = 0;
    for (size_t w = 0; w < words; ++w) {
      both[w] = pa[w] & pb[w];
      loud |= both[w] & (ta[w] | tb[w]);
    }
    if (loud) return false;
    lower_above(ra, rb, both);
    return true;
  };
  // A walk whose tight edges can kill no vertex queues them in the order of
  // the walk and changes nothing else its other triangles read: those only
  // lower supports, in whatever order, and the tight ones are taken in the
  // order of the walking end's list, read from row_rank.
  const int32_t* const rank = sup.ranked() ? com.row_rank.data() : nullptr;
  std::vector<std::pair<int32_t, int32_t>> loud;
  std::vector<uint64_t> quiet(words);
  auto ranked_walk = [&](int32_t ra, int32_t rb, int32_t a, int32_t b) {
    const uint64_t* ta = tight + static_cast<size_t>(ra) * words;
    const uint64_t* tb = tight + static_cast<size_t>(rb) * words;
    int32_t at_a = 0, at_b = 0;
    loud.clear();
    for (size_t w = 0; w < words; ++w) {
      at_a += count_bits(both[w] & ta[w]);
      at_b += count_bits(both[w] & tb[w]);
      for (uint64_t bits = both[w] & (ta[w] | tb[w]); bits != 0; bits &= bits - 1) {
        const int32_t x = static_cast<int32_t>(w * 64 + static_cast<size_t>(std::countr_zero(bits)));
        const int32_t y = rows.member(x);
        const int32_t lost = ((ta[w] >> (x % 64)) & 1) + ((tb[w] >> (x % 64)) & 1);
        if (tdeg[y] > 0 && tdeg[y] <= lost) return false;
        loud.emplace_back(0, x);
      }
    }
    if ((tdeg[a] > 0 && tdeg[a] <= at_a) || (tdeg[b] > 0 && tdeg[b] <= at_b)) return false;
    for (size_t w = 0; w < words; ++w) quiet[w] = both[w] & ~(ta[w] | tb[w]);
    lower_above(ra, rb, quiet.data());
    // A lone tight edge is lowered without reading its place in the list.
    if (loud.size() > 1) {
      for (auto& [r, x] : loud) r = rank[static_cast<size_t>(ra) * n + static_cast<size_t>(x)];
      std::sort(loud.begin(), loud.end());
    }
    for (const auto& [r, x] : loud) {
      lower(ra, x, a, rows.member(x));
      lower(rb, x, b, rows.member(x));
    }
    return true;
  };
  // The queue is read ahead, as the reads of a walk's start are scattered
  // and each waits on the one before: an edge's ends and id are fetched a
  // few walks before its turn, then its place in hset, its ends' truss
  // degrees and rows. Queued by cell, the entries from `ready` on are still
  // cells: a cell's position is fetched from the square of positions
  // earlier still, and read in place of the cell before the rest is fetched.
  constexpr size_t kFar = 12, kNear = 6, kCell = 20;
  size_t ready = 0;
  while (head < tail) {
    if (by_cell) {
      if (head + kCell < tail) rows.fetch_cell_ahead(static_cast<size_t>(S[head + kCell]));
      for (const size_t until = std::min(tail, head + kFar + 1); ready < until; ++ready)
        S[ready] = rows.position_of_cell(static_cast<size_t>(S[ready]));
    }
    if (head + kFar < tail) rows.fetch_ahead(static_cast<size_t>(S[head + kFar]));
    if (head + kNear < tail) {
      const size_t next = static_cast<size_t>(S[head + kNear]);
      com.hset.fetch_ahead(rows.edge_id(next));
      for (const int32_t r : {rows.first_end(next), rows.second_end(next)}) {
        __builtin_prefetch(tdeg + rows.member(r));
        if (follow)
          for (const uint64_t* row : {rows.present_row(r), static_cast<const uint64_t*>(tight) + static_cast<size_t>(r) * words,
                                      static_cast<const uint64_t*>(low) + static_cast<size_t>(r) * words}) {
            for (size_t w = 0; w < words; w += 8) __builtin_prefetch(row + w);
            __builtin_prefetch(row + words - 1);
          }
      }
    }
    if (prove && head >= prove_at && refused_from_rows()) return false;
    const int32_t j = S[head++];
    int32_t ra = rows.first_end(static_cast<size_t>(j)), rb = rows.second_end(static_cast<size_t>(j));
    int32_t a = rows.member(ra), b = rows.member(rb);
    if (tdeg[a] <= 0 && tdeg[b] <= 0) continue;
    if (follow && quiet_walk(ra, rb)) {
      erase_at(j);
      continue;
    }
    // The walk of for_each_triangle: from the end with the shorter list (the
    // smaller id on a tie), in its list order.
    if (com.h.size_of(b) < com.h.size_of(a)) {
      std::swap(a, b);
      std::swap(ra, rb);
    }
    if (follow && rank && ranked_walk(ra, rb, a, b)) {
      erase_at(j);
      if (refused) return false;
      continue;
    }
    auto triangle = [&](int32_t x, int32_t rx) {
      dying.clear();
      lower(ra, rx, a, x);
      lower(rb, rx, b, x);
      for (int32_t y : dying) {
        const int32_t ry = rows.local(y);
        for (const endpoint& z : com.h.at(y)) release(ry, z);
      }
    };
    if (const std::optional<CommunityAdjacency::Live> live = com.h.live(a)) {
      size_t kept = 0;
      for (size_t r = 0; r < live->size(); ++r) {
        const endpoint t = (*live)[r];
        const int32_t x = rows.local(t.u);
        if (!rows.present(ra, x)) continue;
        (*live)[kept++] = t;
        if (rows.present(rb, x)) triangle(t.u, x);
      }
      live->shrink(kept);
    } else {
      for (const endpoint& t : com.h.at(a)) {
        const int32_t x = rows.local(t.u);
        if (rows.present(ra, x) && rows.present(rb, x)) triangle(t.u, x);
      }
    }
    erase_at(j);
    if (refused) return false;
  }
  return drop_listed(qs, list);
}

bool truss_maintain_on_rows(QueryState& qs, std::vector<int32_t>& list) {
  Community& com = qs.community;
  if (com.rows.squared()) return truss_maintain_on_rows(qs, list, SquareSupports{com.row_sup.data(), com.rows.members()});
  return truss_maintain_on_rows(qs, list, PositionSupports{com.row_sup.data(), com.rows});
}

// Efficient_Truss_Maintain, or with `counted` false its first deletion
// from a community whose supports are not counted yet (see
// Truss_Maintain_Before_Counting).
bool truss_maintain(QueryState& qs, std::vector<int32_t>& list, bool counted) {
  Community& com = qs.community;
  if (!counted) com.row_sup_kept = false;  // the supports are counted into sup
  if (counted && com.row_sup_kept && !com.rows.empty()) return truss_maintain_on_rows(qs, list);
  const int32_t k = com.kmax;
  std::vector<int32_t>& sup = com.sup;
  std::vector<int32_t>& tdeg = com.tdeg;
  // An edge enters the queue only when its support drops below k - 2, and
  // supports only go down here, so each edge enters at most once: S (m/2 + n
  // entries) cannot overflow.
  size_t head = 0, tail = 0;
  // The edges the listed vertices queue, by vertex: (vertex, first place in
  // the queue), in queue order.
  std::vector<std::pair<int32_t, size_t>> groups;
  bool listing = true;
  // An edge at a deleted vertex leaves the truss: through the queue, which
  // takes its triangles with it, while its other end still has a truss
  // degree, at once when that end goes too.
  auto release = [&](int32_t v, const endpoint& x) {
    if (!counted) {
      // The edge would wait in the queue, its walk taking from its
      // partners only the triangles through the deleted end: the count
      // over what is left takes none of them.
      if (tdeg[x.u] > 0) sup[x.eid] = k - 3;
      erase_and_log(qs, x.eid, v, x.u);
      return;
    }
    if (tdeg[x.u] > 0) {
      if (sup[x.eid] >= k - 2) {
        if (listing && (groups.empty() || groups.back().first != v)) groups.emplace_back(v, tail);
        qs.work.S[tail++] = x.eid;
        sup[x.eid] = k - 3;
      }
    } else {
      erase_and_log(qs, x.eid, v, x.u);
    }
  };

  if (!delete_listed(qs, list, release)) return false;
  listing = false;

  // Edge phase: every triangle lost with a queued edge lowers its partners once.
  // The supports of the edges still in the truss count their triangles
  // exactly: a triangle is lost only with a walked edge, which lowers both
  // partners, or with a vertex that leaves, whose edges all leave the truss.
  // So an edge lowered out of the truss at level 3 has lost its last
  // triangle, and so has one short of its first (counted over what is
  // left): no later walk meets it and its own would meet nothing. It waits
  // in the queue as ~e, to leave in its turn without a walk.
  const bool bare = k == 3;
  std::vector<int32_t> dying;
  auto lower = [&](int32_t e1, int32_t p, int32_t q) {
    if (sup[e1] < k - 2) return;  // already left the truss, waiting in the queue
    if (sup[e1] == k - 2) {
      qs.work.S[tail++] = bare ? ~e1 : e1;
      for (int32_t y : {p, q})
        if (--tdeg[y] == 0) {
          list.push_back(y);
          dying.push_back(y);
        }
    }
    --sup[e1];
  };
  if (!counted) {
    // The supports over what is left; an edge short of k - 2 there loses
    // them on the way down from its count over the whole community, once.
    std::vector<int32_t> members;
    for (int32_t v : com.hvset.ascending())
      if (tdeg[v] > 0) members.push_back(v);
    count_supports(qs, members, true);
    counted = true;
    std::vector<int32_t> short_edges;
    com.hset.each([&](int32_t e) {
      if (sup[e] < k - 2) short_edges.push_back(e);
    });
    for (int32_t e : short_edges) {
      sup[e] = k - 2;
      dying.clear();
      lower(e, qs.gs.eg[e].first, qs.gs.eg[e].second);
      sup[e] = k - 3;
      for (int32_t y : dying)
        for (const endpoint& z : com.h.at(y)) release(y, z);
    }
  }
  // The walks of the listed vertices' own edges, vertex by vertex, at
  // level 3 when the upward lists are kept. The edges a deleted vertex v
  // queued are walked one after another, and each walk meets a triangle of
  // v, x and y while both other edges are still in: at the walk of
  // whichever of x and y came first in the queue, from the end of that walk
  // with the shorter list, in that list's order. Lowering an edge at v
  // changes nothing (its edges are all out of the truss), so each triangle
  // lowers the edge between x and y alone. Those triangles are found here
  // from the upward lists instead: the neighbours of v still in are marked
  // and each one's upward list is read against the marks, so that a pair
  // of neighbours is met once, at its lower end, and hubs, which most
  // vertices neighbour, have short upward lists, where the walks read a
  // whole list per edge.
  //
  // The order of the lowerings matters only through vertices that leave:
  // what a vertex releases depends on when it goes. An edge lowered out of
  // level 3 has no triangle left, so its own turn in the queue takes
  // nothing, whenever it comes. So every lowering is first made in the
  // order met; a vertex that leaves can only spare others lowerings, so
  // the vertices that would lose their last truss degree so are all that
  // may leave. The lowerings of their edges are then undone and made again
  // in the order of the walks, the vertices leaving as they would.
  if (bare && !groups.empty() && com.up.kept(com.h.live_generation())) {
    const size_t listed = tail;
    const edge_pair* const eg = qs.gs.eg.data();
    uint64_t* const near = qs.work.near.data();
    auto is_near = [&](int32_t u) { return (near[static_cast<uint32_t>(u) >> 6] >> (u & 63)) & 1; };
    auto flip_near = [&](int32_t u) { near[static_cast<uint32_t>(u) >> 6] ^= uint64_t{1} << (u & 63); };
    int32_t* const place = qs.work.mark.data();  // of each marked neighbour's edge in the queue
    const IdSet& hset = com.hset;
    std::vector<DeletedTriangle>& met = qs.work.met;
    std::vector<int32_t> nears, leaving;
    std::vector<DeletedTriangle> again;
    // The triangles of one vertex are held together; a vertex with more
    // than this many (a hub of a large community) is walked edge by edge
    // instead, with the vertices after it, so that those held stay within
    // a quarter of the community's edges.
    const size_t most =
        qs.work.met_limit != 0 ? qs.work.met_limit : std::max<size_t>(size_t{1} << 16, com.hset.size() / 4);
    head = listed;
    for (size_t g = 0; g < groups.size(); ++g) {
      const int32_t v = groups[g].first;
      const size_t from = groups[g].second, to = g + 1 < groups.size() ? groups[g + 1].second : listed;
      nears.clear();
      met.clear();
      for (size_t j = from; j < to; ++j) {
        const int32_t e = qs.work.S[j];
        const int32_t x = eg[e].first == v ? eg[e].second : eg[e].first;
        if (tdeg[x] <= 0 || !hset.contains_unchecked(e)) continue;
        flip_near(x);
        // The walk of x's edge to v walks x's list when that is the
        // shorter (the smaller id on a tie), else v's: the lowest bit.
        const size_t size_x = com.h.size_of(x), size_v = com.h.size_of(v);
        const bool own = size_x < size_v || (size_x == size_v && x < v);
        place[x] = static_cast<int32_t>((j - from) << 1 | (own ? 1 : 0));
        nears.push_back(x);
      }
      std::vector<endpoint>& hits = qs.work.found;
      for (const int32_t x : nears) {
        std::span<int32_t> ends = com.up.ends(x);
        std::span<UpwardEntry> up = com.up.at(x);
        if (com.up.worn(x)) {
          size_t kept = 0;
          for (size_t r = 0; r < up.size(); ++r) {
            ends[kept] = ends[r];
            up[kept] = up[r];
            kept += hset.contains_unchecked(up[r].eid);
          }
          com.up.shrink(x, kept);
          ends = ends.first(kept);
          up = up.first(kept);
        }
        // The marked ends first, without a branch on each (they go either
        // way at random); then their edges.
        if (hits.size() < ends.size()) hits.resize(ends.size());
        endpoint* const out = hits.data();
        size_t seen = 0;
        for (size_t r = 0; r < ends.size(); ++r) {
          out[seen] = endpoint{ends[r], static_cast<int32_t>(r)};
          seen += is_near(ends[r]);
        }
        // Each one written, and kept when its edge is still in, again
        // without a branch on that.
        const int32_t place_x = place[x];
        const size_t first = met.size();
        if (first + seen > most) {
          head = from;
          break;
        }
        met.resize(first + seen);
        DeletedTriangle* const into = met.data() + first;
        size_t kept = 0;
        for (size_t i = 0; i < seen; ++i) {
          const int32_t u = out[i].u;
          const UpwardEntry& t = up[static_cast<size_t>(out[i].eid)];
          // The walk of w's edge to v meets o, in w's list (at the edge's
          // place there) or in v's (at the place of o's edge in the queue).
          const int32_t place_u = place[u];
          const bool x_first = place_x < place_u;
          const int32_t w = x_first ? x : u, o = x_first ? u : x;
          const int32_t place_w = x_first ? place_x : place_u, place_o = x_first ? place_u : place_x;
          const uint32_t in_list = (place_w & 1) ? (x_first ? t.here : t.there) : static_cast<uint32_t>(place_o >> 1);
          into[kept] = DeletedTriangle{(static_cast<uint64_t>(place_w >> 1) << 32) | in_list, t.eid, w, o, false};
          kept += hset.contains_unchecked(t.eid);
        }
        met.resize(first + kept);
      }
      for (const int32_t x : nears) flip_near(x);
      if (head == from) {
        for (const int32_t x : nears) place[x] = -1;
        break;
      }
      // Every lowering in the order met.
      leaving.clear();
      const size_t tail_before = tail;
      constexpr size_t kAhead = 8;
      for (size_t i = 0; i < std::min(met.size(), kAhead); ++i) __builtin_prefetch(sup.data() + met[i].e);
      for (size_t i = 0; i < met.size(); ++i) {
        if (i + kAhead < met.size()) __builtin_prefetch(sup.data() + met[i + kAhead].e);
        DeletedTriangle& t = met[i];
        const int32_t s = sup[t.e];
        if (s < k - 2) continue;
        if (s == k - 2) {
          qs.work.S[tail++] = ~t.e;
          for (const int32_t y : {t.w, t.o})
            if (--tdeg[y] == 0) leaving.push_back(y);
        }
        sup[t.e] = s - 1;
        t.lowered = true;
      }
      if (!leaving.empty()) {
        // The edges at the vertices that may leave are put back as they
        // were, their queue entries taken out, and lowered again in order.
        for (const int32_t y : leaving) flip_near(y);
        auto touches = [&](int32_t e) { return is_near(eg[e].first) || is_near(eg[e].second); };
        again.clear();
        for (size_t i = met.size(); i-- > 0;) {
          const DeletedTriangle& t = met[i];
          if (!is_near(t.w) && !is_near(t.o)) continue;
          again.push_back(t);
          if (!t.lowered) continue;
          if (sup[t.e] == k - 3) {
            ++tdeg[t.w];
            ++tdeg[t.o];
          }
          ++sup[t.e];
        }
        size_t kept = tail_before;
        for (size_t j = tail_before; j < tail; ++j)
          if (!touches(~qs.work.S[j])) qs.work.S[kept++] = qs.work.S[j];
        tail = kept;
        for (const int32_t y : leaving) flip_near(y);
        std::sort(again.begin(), again.end(),
                  [](const DeletedTriangle& p, const DeletedTriangle& q) { return p.at < q.at; });
        for (const DeletedTriangle& t : again) {
          // An end that left was released: its edges are out already.
          if (tdeg[t.w] <= 0 || tdeg[t.o] <= 0) continue;
          dying.clear();
          lower(t.e, t.w, t.o);
          for (int32_t y : dying)
            for (const endpoint& z : com.h.at(y)) release(y, z);
        }
      }
      for (const int32_t x : nears) place[x] = -1;
      for (size_t j = from; j < to; ++j) {
        const int32_t e = qs.work.S[j];
        erase_and_log(qs, e, eg[e].first, eg[e].second);
      }
    }
  }

  // The edges of one deleted vertex are queued together: their walks share
  // that end, whose marks are then laid once.
  PartnerMarks marks(qs);
  marks.fetch_ahead(sup.data(), tdeg.data());
  while (head < tail) {
    const int32_t queued = qs.work.S[head++];
    const int32_t e = queued < 0 ? ~queued : queued;
    const edge_pair ends = qs.gs.eg[e];
    if (tdeg[ends.first] <= 0 && tdeg[ends.second] <= 0) continue;
    if (queued < 0) {
      erase_and_log(qs, e, ends.first, ends.second);
      continue;
    }
    // The next edge queued, when it shares an end with this one, is most
    // likely the next of a deleted vertex's edges: that end is worth
    // marking for both.
    int32_t shared = -1;
    if (head < tail) {
      const int32_t next = qs.work.S[head] < 0 ? ~qs.work.S[head] : qs.work.S[head];
      const edge_pair to = qs.gs.eg[next];
      if (to.first == ends.first || to.second == ends.first) shared = ends.first;
      else if (to.first == ends.second || to.second == ends.second) shared = ends.second;
    }
    marks.expect(shared);
    // A walk end that has left the truss was released before this
    // triangle (the vertices a triangle kills are released right after it),
    // so its edges are all below k - 2 already and lowering them would
    // change nothing: their supports, at random in a large table, are not
    // read. The first lowering changes the degrees of a and x only, so b's
    // is still the one to test for the second.
    for_each_triangle(qs, e, marks, [&](const Triangle& t) {
      dying.clear();
      if (tdeg[t.a] > 0) lower(t.ea, t.a, t.x);
      if (tdeg[t.b] > 0) lower(t.eb, t.b, t.x);
      for (int32_t y : dying)
        for (const endpoint& z : com.h.at(y)) release(y, z);
    });
    erase_and_log(qs, e, ends.first, ends.second);
  }

  return drop_listed(qs, list);
}

}  // namespace

bool Efficient_Truss_Maintain(QueryState& qs, std::vector<int32_t>& list) { return truss_maintain(qs, list, true); }

bool Truss_Maintain_Before_Counting(QueryState& qs, std::vector<int32_t>& list) {
  return truss_maintain(qs, list, false);
}

int32_t kept_support(const QueryState& qs, int32_t e) {
  const Community& com = qs.community;
  const BitRows& rows = com.rows;
  if (!com.row_sup_kept || rows.empty()) return com.sup[e];
  const int32_t x = rows.local(qs.gs.eg[e].first), z = rows.local(qs.gs.eg[e].second);
  if (x < 0 || z < 0 || !rows.built(x, z)) return com.sup[e];
  if (rows.squared()) return com.row_sup[static_cast<size_t>(x) * rows.members() + static_cast<size_t>(z)];
  return com.row_sup[rows.position_between(x, z)];
}

bool K2_Truss_Maintain(QueryState& qs, std::vector<int32_t>& list) {
  if (!delete_listed(qs, list, [&](int32_t v, const endpoint& x) { erase_and_log(qs, x.eid, v, x.u); })) return false;
  return drop_listed(qs, list);
}

}  // namespace tk
