#include "upkeep/support_count.hpp"

#include <algorithm>
#include <memory>
#include <span>

#include "community/community_walk.hpp"

namespace tk {

namespace {

// The members numbered by tdeg, the ids ascending within (a counting sort):
// the order, and each member's number in d.
std::vector<int32_t> number_by_degree(QueryState& qs, const std::vector<int32_t>& members) {
  const std::vector<int32_t>& tdeg = qs.community.tdeg;
  int32_t top = 0;
  for (int32_t v : members) top = std::max(top, tdeg[v]);
  std::vector<int32_t> first(static_cast<size_t>(top) + 2, 0);
  for (int32_t v : members) ++first[static_cast<size_t>(tdeg[v]) + 1];
  for (size_t t = 1; t < first.size(); ++t) first[t] += first[t - 1];
  std::vector<int32_t> order(members.size());
  int32_t* const rank = qs.work.d.data();
  // members ascend, so equal degrees keep the ids ascending.
  for (int32_t v : members) {
    const int32_t r = first[tdeg[v]]++;
    order[r] = v;
    rank[v] = r;
  }
  return order;
}

void put_varint(std::vector<uint8_t>& out, uint64_t x) {
  while (x >= 0x80) {
    out.push_back(static_cast<uint8_t>(x | 0x80));
    x >>= 7;
  }
  out.push_back(static_cast<uint8_t>(x));
}

uint64_t get_varint(const uint8_t*& p) {
  uint64_t x = 0;
  for (int shift = 0;; shift += 7) {
    const uint8_t b = *p++;
    x |= static_cast<uint64_t>(b & 0x7f) << shift;
    if (b < 0x80) return x;
  }
}

// The kept edges with their supports, in the order they were kept.
template <typename F>
void each_kept(const KeptSupports& kept, F&& f) {
  const uint8_t* p = kept.bytes.data();
  int64_t e = -1;
  for (size_t i = 0; i < kept.edges; ++i) {
    const uint64_t z = get_varint(p);
    e += static_cast<int64_t>(z >> 1) ^ -static_cast<int64_t>(z & 1);
    const int32_t s = static_cast<int32_t>(get_varint(p));
    if (!f(static_cast<int32_t>(e), s)) return;
  }
}

// Whether the kept supports are those of the community as it stands: the
// same level, and as many edges, every kept one in hset.
bool kept_fits(const QueryState& qs) {
  const KeptSupports& kept = qs.kept_supports;
  const Community& com = qs.community;
  if (kept.kmax < 0 || kept.kmax != com.kmax || kept.edges != com.hset.size()) return false;
  bool all = true;
  each_kept(kept, [&](int32_t e, int32_t) { return all = com.hset.contains(e); });
  return all;
}

void keep_supports(QueryState& qs, const std::vector<int32_t>& members) {
  KeptSupports& kept = qs.kept_supports;
  const Community& com = qs.community;
  kept.bytes.clear();
  kept.bytes.reserve(com.hset.size() * 3);
  int64_t last = -1;
  size_t edges = 0;
  for (int32_t v : members)
    for (const endpoint& x : community_edges(qs, v)) {
      if (x.u < v) continue;
      const int64_t gap = x.eid - last;
      put_varint(kept.bytes, static_cast<uint64_t>((gap << 1) ^ (gap >> 63)));
      put_varint(kept.bytes, static_cast<uint64_t>(com.sup[x.eid]));
      last = x.eid;
      ++edges;
    }
  kept.edges = edges;
  kept.kmax = edges == com.hset.size() ? com.kmax : -1;
}

}  // namespace

void count_start_supports(QueryState& qs, const std::vector<int32_t>& members) {
  if (kept_fits(qs)) {
    std::vector<int32_t>& sup = qs.community.sup;
    each_kept(qs.kept_supports, [&](int32_t e, int32_t s) {
      sup[e] = s;
      return true;
    });
    // Numbers the members in d as counting does, too.
    lay_upward_lists(qs, members);
    return;
  }
  count_supports(qs, members, true);
  keep_supports(qs, members);
}

namespace {

// The community's edges oriented upward by tdeg (then id): per member in
// that order (numbered so in d), its upward entries, each the number of its
// upper end and its edge id. With `places`, also the place of every edge in
// the list of h at either end: `here` by entry at the lower end, `there` by
// edge id at the upper end (written for the community's edges only).
struct Oriented {
  std::vector<int32_t> order;
  std::vector<uint32_t> begin;
  std::vector<int32_t> upper, edge;
  std::vector<uint32_t> here;
  std::unique_ptr<uint32_t[]> there;
};

Oriented orient(QueryState& qs, const std::vector<int32_t>& members, bool places) {
  const std::vector<int32_t>& tdeg = qs.community.tdeg;
  const IdSet& hset = qs.community.hset;
  auto below = [&](int32_t a, int32_t b) { return tdeg[a] < tdeg[b] || (tdeg[a] == tdeg[b] && a < b); };
  const size_t count = members.size();
  Oriented o;
  o.order = number_by_degree(qs, members);
  const int32_t* const rank = qs.work.d.data();
  o.begin.resize(count + 1);
  o.upper.reserve(hset.size());
  o.edge.reserve(hset.size());
  if (places) {
    o.here.reserve(hset.size());
    o.there.reset(new uint32_t[hset.universe()]);
  }
  for (size_t r = 0; r < count; ++r) {
    const int32_t v = o.order[r];
    o.begin[r] = static_cast<uint32_t>(o.upper.size());
    const std::span<const endpoint> list = qs.community.h.walk(v);
    for (uint32_t p = 0; p < list.size(); ++p) {
      const endpoint x = list[p];
      if (!hset.contains(x.eid)) continue;
      if (below(v, x.u)) {
        o.upper.push_back(rank[x.u]);
        o.edge.push_back(x.eid);
        if (places) o.here.push_back(p);
      } else if (places) {
        o.there[x.eid] = p;
      }
    }
  }
  o.begin[count] = static_cast<uint32_t>(o.upper.size());
  return o;
}

void lay(QueryState& qs, const Oriented& o, uint64_t live) {
  qs.community.up.lay(live, o.order, o.begin, o.upper, o.edge, o.here, o.there.get());
}

}  // namespace

void lay_upward_lists(QueryState& qs, const std::vector<int32_t>& members) {
  const uint64_t live = qs.community.h.live_generation();
  if (live == 0) {
    number_by_degree(qs, members);
    qs.community.up.forget();
    return;
  }
  lay(qs, orient(qs, members, true), live);
}

void count_supports(QueryState& qs, const std::vector<int32_t>& members, bool lay_upward) {
  std::vector<int32_t>& sup = qs.community.sup;
  qs.community.hset.each([&](int32_t e) { sup[e] = 0; });
  // Each triangle is found once, from its lowest vertex, through the edges
  // oriented upward; the closing edge is a mark, not a lookup. The members
  // are numbered by that order (a counting sort by tdeg, the ids ascending
  // within), and the upward lists hold those numbers: the marks are then a
  // table as long as the community, its hubs all at its end, which the
  // upward lists mostly point to, and an entry is four bytes, its edge id
  // beside it read only when the counts go to the edges at the end.
  const uint64_t live = qs.community.h.live_generation();
  lay_upward = lay_upward && live != 0;
  const Oriented o = orient(qs, members, lay_upward);
  const size_t count = members.size();
  const std::vector<int32_t>& upper = o.upper;
  const std::vector<int32_t>& edge = o.edge;
  const std::vector<uint32_t>& begin = o.begin;
  // The counts are kept per upward entry, so that the three increments of
  // a triangle land in the two lists being walked rather than anywhere in
  // the edge table; they go to the edges at the end. mark holds, per upper
  // end, the position of its entry, or that of the spare counts past the
  // last entry, so that a miss adds to a spare instead of taking a branch
  // that goes either way at random. Raw pointers: the counts are written
  // through one, and the compiler must not reload the others' bases after
  // every write.
  const uint32_t spare = static_cast<uint32_t>(upper.size());
  constexpr uint32_t kSpares = 16;
  std::vector<int32_t> at_entry(upper.size() + kSpares, 0);
  std::vector<uint32_t> marks(count, spare);
  int32_t* const counts = at_entry.data();
  uint32_t* const mark = marks.data();
  const uint32_t* const start = begin.data();
  const int32_t* const lists = upper.data();
  for (size_t r = 0; r < count; ++r) {
    const uint32_t from = start[r], to = start[r + 1];
    // A triangle needs two upward edges at its lowest vertex.
    if (to - from < 2) continue;
    for (uint32_t i = from; i < to; ++i) mark[lists[i]] = i;
    for (uint32_t i = from; i < to; ++i) {
      const int32_t s = lists[i];
      int32_t here = 0;
      for (uint32_t j = start[s], end = start[s + 1]; j < end; ++j) {
        const uint32_t closing = mark[lists[j]];
        const int32_t hit = closing != spare;
        here += hit;
        counts[j] += hit;
        // A miss adds its nothing to one of several spares in turn: misses
        // in a row on one spare would each wait for the last one's store.
        counts[closing + ((j & (kSpares - 1)) & (0u - static_cast<uint32_t>(1 - hit)))] += hit;
      }
      counts[i] += here;
    }
    for (uint32_t i = from; i < to; ++i) mark[lists[i]] = spare;
  }
  for (size_t i = 0; i < upper.size(); ++i) sup[edge[i]] += counts[i];
  if (lay_upward) lay(qs, o, live);
  else qs.community.up.forget();
}

}  // namespace tk
