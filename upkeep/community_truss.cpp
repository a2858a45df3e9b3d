#include "upkeep/community_truss.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <utility>

#include "community/bit_rows.hpp"
#include "community/community_walk.hpp"
#include "upkeep/support_count.hpp"

namespace tk {

namespace {

// The edges a peeling took out, each with its level, in the order they
// left (so by non-decreasing level).
using Gone = std::vector<std::pair<int32_t, int32_t>>;

// Supports below k - 2 are peeled, one level per support. Supports only
// fall, so no level above the largest one ever holds an edge, and no level
// past it can change the community: the peeling stops there, however large
// a k the index claims.
int32_t peel_levels(int32_t k, int32_t top) { return k > 2 ? std::min(k - 2, top + 1) : 0; }

// Level i takes out every edge whose support falls to i or below, whatever
// order the edges are taken in: what is left after level i is the truss of
// level i + 3 of what level i - 1 left. The edges wait in one array ordered
// by bucket, min(support, levels); a support that falls moves its edge to
// the front of its bucket and the bucket's start past it, so a triangle
// lost costs a swap rather than a new bucket entry. `drop` takes the edge
// at position j out and `triangles(j, f)` calls f(i, k) with the positions
// of the other two edges of each triangle of j that is left. After level
// i, `stop(i, removed)` (removed: whether the level took out an edge) may
// end the peeling; returns the level it ended after, or `levels`.
template <typename Drop, typename Triangles, typename Stop>
int32_t peel(std::vector<int32_t>& s, int32_t levels, Drop&& drop, Triangles&& triangles, Gone& gone, Stop&& stop) {
  const size_t m = s.size();
  const auto bucket = [&](int32_t x) { return x < levels ? x : levels; };
  // start[b]: first place of bucket b in order.
  std::vector<size_t> start(static_cast<size_t>(levels) + 2, 0);
  for (size_t j = 0; j < m; ++j) ++start[static_cast<size_t>(bucket(s[j])) + 1];
  for (size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
  std::vector<int32_t> order(m), place(m);
  {
    std::vector<size_t> next(start.begin(), start.end() - 1);
    for (size_t j = 0; j < m; ++j) {
      const size_t at = next[static_cast<size_t>(bucket(s[j]))]++;
      order[at] = static_cast<int32_t>(j);
      place[j] = static_cast<int32_t>(at);
    }
  }
  size_t head = 0;
  for (int32_t i = 0; i < levels; ++i) {
    const size_t before = gone.size();
    while (head < start[static_cast<size_t>(i) + 1]) {
      const int32_t j = order[head++];
      s[j] = -1;
      drop(j);
      gone.emplace_back(j, i);
      triangles(j, [&](int32_t a, int32_t c) {
        for (int32_t f : {a, c}) {
          if (s[f] <= i) continue;
          const int32_t from = bucket(s[f]);
          if (bucket(--s[f]) == from) continue;
          // f becomes the last of bucket from - 1: it trades places with
          // the first of its bucket.
          const size_t first = start[static_cast<size_t>(from)]++;
          const int32_t g = order[first];
          order[place[f]] = g;
          place[g] = place[f];
          order[first] = f;
          place[f] = static_cast<int32_t>(first);
        }
      });
    }
    if (stop(i, gone.size() != before)) return i;
  }
  return levels;
}

// peel() over rows of bits. A level takes out the edges whose support is
// the level's own at its start (every lower one left before), then those
// that fall to it meanwhile, in no set order; what each level takes is the
// same as peel()'s. The rows find an edge's triangles in a few words, so the
// upkeep of buckets would cost more than the triangles themselves: the
// edges of a level are found by one pass over the supports instead.
// One pass of the peelings over rows over the edges left, left[0..m), by
// their supports values[left[t]]: the edges of level i go to todo (their
// count returned), the edges taken out (support -1) leave left, m is the
// count kept, and `least` is the least support above i less i + 1
// (UINT32_MAX: none), from which the next level is found. Most blocks of
// eight hold no edge of the level and none taken out: they are told apart by
// a test the compiler makes on all eight at once.
template <typename Index>
size_t level_pass(const int32_t* values, Index* left, size_t& m, int32_t i, Index* todo, uint32_t& least) {
  constexpr size_t kBlock = 8;
  size_t n = 0, kept = 0, b = 0;
  // Over the supports above i, the least less i + 1; the others wrap round
  // to above every support.
  const auto above = [i](int32_t v) { return static_cast<uint32_t>(v) - static_cast<uint32_t>(i) - 1u; };
  least = UINT32_MAX;
  for (; b + kBlock <= m; b += kBlock) {
    int level = 0, out = 0;
    uint32_t lo = UINT32_MAX;
    for (size_t t = 0; t < kBlock; ++t) {
      const int32_t v = values[left[b + t]];
      level |= v == i;
      out |= v < 0;
      lo = std::min(lo, above(v));
    }
    least = std::min(least, lo);
    if (!(level | out)) {
      if (kept != b)
        for (size_t t = 0; t < kBlock; ++t) left[kept + t] = left[b + t];
      kept += kBlock;
      continue;
    }
    for (size_t t = 0; t < kBlock; ++t) {
      const Index j = left[b + t];
      const int32_t v = values[j];
      if (v == i) todo[n++] = j;
      if (v >= 0) left[kept++] = j;
    }
  }
  for (; b < m; ++b) {
    const Index j = left[b];
    const int32_t v = values[j];
    if (v == i) todo[n++] = j;
    if (v >= 0) left[kept++] = j;
    least = std::min(least, above(v));
  }
  m = kept;
  return n;
}

template <typename Drop, typename Stop>
int32_t peel_rows(BitRows& rows, std::vector<int32_t>& s, int32_t levels, Drop&& drop, Gone& gone, Stop&& stop) {
  int32_t* const sup = s.data();
  // The positions of the edges left, in blocks of eight; an edge taken out
  // leaves at the next pass, its support -1 matching no level.
  std::vector<int32_t> left(s.size());
  for (size_t j = 0; j < s.size(); ++j) left[j] = static_cast<int32_t>(j);
  size_t m = s.size();
  std::vector<int32_t> stack(s.size());
  int32_t* const todo = stack.data();
  // When a level collapses most of the community, its triangles are many
  // times its edges: the edges waiting then leave all at once, and the
  // supports of the edges at their ends are counted again from the rows,
  // a few words per edge instead of a turn per triangle. What the level
  // takes is the same, only the order it is taken in differs.
  const size_t members = rows.members(), words = rows.words();
  std::vector<uint8_t> touched(members, 0);
  std::vector<int32_t> ends;
  // Recounting the edges at the touched members (roughly: as many as the
  // community's mean degree gives them, at most the edges left) costs about
  // (words + 4) / 16 of a triangle's turn per edge, as measured on dense
  // communities; the guess needs only be rough, both ways taking the same
  // edges.
  const double degree = members > 0 ? 2.0 * static_cast<double>(s.size()) / static_cast<double>(members) : 0;
  const auto wholesale = [&](size_t n, int32_t i, size_t m) {
    const double recount = std::min(static_cast<double>(m), 2.0 * static_cast<double>(n) * degree);
    return static_cast<double>(n) * static_cast<double>(i) > recount * static_cast<double>(words + 4) / 16.0;
  };
  const auto drop_wholesale = [&](size_t n, int32_t i, int32_t& next) {
    ends.clear();
    for (size_t t = 0; t < n; ++t) {
      const int32_t j = todo[t];
      sup[j] = -1;
      drop(j);
      gone.emplace_back(j, i);
      for (const int32_t x : {rows.first_end(static_cast<size_t>(j)), rows.second_end(static_cast<size_t>(j))})
        if (!touched[static_cast<size_t>(x)]) {
          touched[static_cast<size_t>(x)] = 1;
          ends.push_back(x);
        }
    }
    size_t queued = 0;
    for (const int32_t x : ends) {
      const uint64_t* a = rows.present_row(x);
      for (size_t w = 0; w < words; ++w)
        for (uint64_t bits = a[w]; bits != 0; bits &= bits - 1) {
          const int32_t z = static_cast<int32_t>(w * 64 + static_cast<size_t>(std::countr_zero(bits)));
          // An edge between two touched members is counted from its lower end.
          if (touched[static_cast<size_t>(z)] == 2) continue;
          const int32_t j = rows.position_between(x, z);
          const int32_t c = rows.common(static_cast<size_t>(j));
          if (c <= i) todo[queued++] = j;
          else next = std::min(next, c);
          sup[j] = c;
        }
      touched[static_cast<size_t>(x)] = 2;
    }
    for (const int32_t x : ends) touched[static_cast<size_t>(x)] = 0;
    return queued;
  };
  // A level whose support no edge left has takes nothing out and cannot end
  // the peeling (level 0 aside), so the peeling goes from each level to the
  // least support left above it: the pass that finds a level's edges also
  // finds the least support of the others, and the lowerings after it the
  // least they lowered to.
  for (int32_t i = 0; i < levels;) {
    const size_t before = gone.size();
    uint32_t least = 0;
    size_t n = level_pass(sup, left.data(), m, i, todo, least);
    int32_t next = least < static_cast<uint32_t>(INT32_MAX) ? i + 1 + static_cast<int32_t>(least) : INT32_MAX;
    while (n > 0) {
      if (wholesale(n, i, m)) {
        n = drop_wholesale(n, i, next);
        continue;
      }
      const int32_t j = todo[--n];
      sup[j] = -1;
      drop(j);
      gone.emplace_back(j, i);
      // Without a branch on the supports, which fall in no order a
      // processor could foresee: one at or below i is written back as it
      // was.
      rows.for_each_common(static_cast<size_t>(j), [&](int32_t a, int32_t c) {
        for (const int32_t f : {a, c}) {
          const int32_t v = sup[f];
          const int32_t live = v > i;
          const int32_t w = v - live;
          sup[f] = w;
          todo[n] = f;
          n += static_cast<size_t>(live & (w == i));
          next = std::min(next, w > i ? w : INT32_MAX);
        }
      });
    }
    if (stop(i, gone.size() != before)) return i;
    i = std::min(next, levels);
  }
  return levels;
}

// peel_rows() on rows laid over a square of members, the supports kept in
// a square of their own (`square`, n * n cells, both cells of a pair
// written): a triangle then reads the two supports it lowers from the rows
// of the removed edge's ends, beside each other as the third vertex goes
// up, instead of through the edge positions; only the mirror cells are
// written out of order. The waiting edges are cells (x * n + z, x < z),
// and so are the edges in `gone`: an edge leaves the rows only, its
// position and edge id are looked up once the peeling is over, in one pass
// rather than one miss after another between two triangle walks. Takes the
// same edges at every level as peel_rows().
template <typename Stop>
int32_t peel_rows_square(BitRows& rows, const std::vector<int32_t>& s, int32_t* const square, int32_t levels,
                         Gone& gone, Stop&& stop, std::vector<uint32_t>& left, std::vector<uint32_t>& stack) {
  const size_t n = rows.members(), words = rows.words();
  left.resize(s.size());
  int32_t lowest = INT32_MAX;
  for (size_t j = 0; j < s.size(); ++j) {
    const size_t x = static_cast<size_t>(rows.first_end(j)), z = static_cast<size_t>(rows.second_end(j));
    square[x * n + z] = s[j];
    square[z * n + x] = s[j];
    left[j] = static_cast<uint32_t>(x * n + z);
    lowest = std::min(lowest, s[j]);
  }
  size_t m = s.size();
  stack.resize(s.size());
  uint32_t* const todo = stack.data();
  const auto take = [&](uint32_t cell, int32_t i) {
    const size_t x = cell / n, z = cell % n;
    square[x * n + z] = -1;
    square[z * n + x] = -1;
    rows.drop(static_cast<int32_t>(x), static_cast<int32_t>(z));
    gone.emplace_back(static_cast<int32_t>(cell), i);
  };
  // The wholesale drop of peel_rows(); a triangle's turn costs less here,
  // so a recounted edge is worth about (words + 4) / 6 of one, as measured
  // on dense communities.
  std::vector<uint8_t> touched(n, 0);
  std::vector<int32_t> ends;
  const double degree = n > 0 ? 2.0 * static_cast<double>(s.size()) / static_cast<double>(n) : 0;
  const auto wholesale = [&](size_t k, int32_t i, size_t m) {
    const double recount = std::min(static_cast<double>(m), 2.0 * static_cast<double>(k) * degree);
    return static_cast<double>(k) * static_cast<double>(i) > recount * static_cast<double>(words + 4) / 6.0;
  };
  const auto drop_wholesale = [&](size_t k, int32_t i, int32_t& next) {
    ends.clear();
    for (size_t t = 0; t < k; ++t) {
      const uint32_t cell = todo[t];
      take(cell, i);
      for (const size_t x : {cell / n, cell % n})
        if (!touched[x]) {
          touched[x] = 1;
          ends.push_back(static_cast<int32_t>(x));
        }
    }
    size_t queued = 0;
    for (const int32_t x : ends) {
      const uint64_t* a = rows.present_row(x);
      int32_t* const sx = square + static_cast<size_t>(x) * n;
      for (size_t w = 0; w < words; ++w)
        for (uint64_t bits = a[w]; bits != 0; bits &= bits - 1) {
          const size_t z = w * 64 + static_cast<size_t>(std::countr_zero(bits));
          if (touched[z] == 2) continue;
          const uint64_t* b = rows.present_row(static_cast<int32_t>(z));
          const int32_t c = common_bits(a, b, words);
          if (c <= i) todo[queued++] = static_cast<uint32_t>(static_cast<size_t>(x) < z ? x * n + z : z * n + x);
          else next = std::min(next, c);
          sx[z] = c;
          square[z * n + static_cast<size_t>(x)] = c;
        }
      touched[static_cast<size_t>(x)] = 2;
    }
    for (const int32_t x : ends) touched[static_cast<size_t>(x)] = 0;
    return queued;
  };
  // Level 0 takes nothing out when every support is above 0, and the
  // least support is known already: the pass that would find it is spared.
  int32_t from = 0;
  if (lowest > 0) {
    if (stop(0, false)) return 0;
    from = std::min(lowest, levels);
  }
  for (int32_t i = from; i < levels;) {
    const size_t before = gone.size();
    uint32_t least = 0;
    size_t k = level_pass(square, left.data(), m, i, todo, least);
    int32_t next = least < static_cast<uint32_t>(INT32_MAX) ? i + 1 + static_cast<int32_t>(least) : INT32_MAX;
    while (k > 0) {
      if (wholesale(k, i, m)) {
        k = drop_wholesale(k, i, next);
        continue;
      }
      const uint32_t cell = todo[--k];
      take(cell, i);
      const size_t x = cell / n, y = cell % n;
      const uint64_t* a = rows.present_row(static_cast<int32_t>(x));
      const uint64_t* c = rows.present_row(static_cast<int32_t>(y));
      int32_t* const sx = square + x * n;
      int32_t* const sy = square + y * n;
      for (size_t w = 0; w < words; ++w)
        for (uint64_t bits = a[w] & c[w]; bits != 0; bits &= bits - 1) {
          const size_t z = w * 64 + static_cast<size_t>(std::countr_zero(bits));
          for (const auto& [r, row] : {std::pair{x, sx}, std::pair{y, sy}}) {
            const int32_t v = row[z];
            if (v <= i) continue;
            row[z] = v - 1;
            square[z * n + r] = v - 1;
            if (v - 1 == i) todo[k++] = static_cast<uint32_t>(r < z ? r * n + z : z * n + r);
            else next = std::min(next, v - 1);
          }
        }
    }
    if (stop(i, gone.size() != before)) return i;
    i = std::min(next, levels);
  }
  return levels;
}

// What peel_rows_square() leaves, found without walking a triangle: what is
// left after level i is the (i + 3)-truss of the community, and the
// peeling stops at the first level after which the query does not hold. So
// it leaves the t-truss for the largest t in 3 .. levels + 2 whose truss
// holds the query (the whole community when none does: level 0 stops it),
// and that t is searched for from the top down (levels 0: a query that
// never holds, whatever the levels, and the search is spared). A truss is found by passes over the edges left that count
// an edge's support again from the rows, a few words, and take it out at
// once when it is too low; an edge counted c while its ends had lost a and
// b edges keeps c + a + b in the square, since each edge an end loses
// after takes at most one of its triangles: it is counted again only once
// that bound can be too low. On a dense community most edges leave in the
// first passes, where the levels one by one would lower each of them once
// per triangle lost on their way down. Returns the level the peeling stops
// after (levels: none), the rows holding what is left and the square its
// supports, -1 at a pair the rows lost.
template <typename Holds>
int32_t peel_rows_by_trusses(BitRows& rows, const std::vector<int32_t>& s, int32_t* const square, int32_t levels,
                             Holds&& holds, int32_t lone, std::vector<uint32_t>& left,
                             std::vector<uint32_t>& taken) {
  const size_t n = rows.members(), words = rows.words();
  // An edge is its two ends, x below z, in one word: n * n fits an int32_t.
  left.resize(s.size());
  for (size_t j = 0; j < s.size(); ++j) {
    const size_t x = static_cast<size_t>(rows.first_end(j)), z = static_cast<size_t>(rows.second_end(j));
    square[x * n + z] = s[j];
    left[j] = static_cast<uint32_t>(x << 16 | z);
  }
  std::vector<int32_t> lost(n, 0);
  taken.clear();
  std::vector<uint32_t> waiting;
  const auto common = [&](size_t x, size_t z) {
    const uint64_t* a = rows.present_row(static_cast<int32_t>(x));
    const uint64_t* b = rows.present_row(static_cast<int32_t>(z));
    return common_bits(a, b, words);
  };
  // Whether taking e out leaves a lone query vertex (member lone) without
  // an edge: the truss then cannot hold the query, found at once.
  const auto take = [&](uint32_t e) {
    const size_t x = e >> 16, z = e & 0xffff;
    rows.drop(static_cast<int32_t>(x), static_cast<int32_t>(z));
    ++lost[x];
    ++lost[z];
    taken.push_back(e);
    return lone >= 0 && (x == static_cast<size_t>(lone) || z == static_cast<size_t>(lone)) && !rows.has_edge(lone);
  };
  // Takes out every edge left with a support below `need` at any point;
  // false when it gave up on finding the truss, the query broken already.
  const auto truss = [&](int32_t need) {
    size_t m = left.size();
    for (;;) {
      size_t kept = 0;
      for (size_t t = 0; t < m; ++t) {
        const uint32_t e = left[t];
        const size_t x = e >> 16, z = e & 0xffff;
        int32_t& key = square[x * n + z];
        if (key - lost[x] - lost[z] >= need) {
          left[kept++] = e;
          continue;
        }
        const int32_t c = common(x, z);
        const bool out = c < need;
        if (!out) left[kept++] = e;
        key = c + lost[x] + lost[z];
        if (out && take(e)) {
          for (size_t u = t + 1; u < m; ++u) left[kept++] = left[u];
          left.resize(kept);
          return false;
        }
      }
      const size_t out = m - kept;
      m = kept;
      left.resize(m);
      if (out == 0) return true;
      if (!holds()) return false;
      // Once a pass takes out few edges, the rest is a slow slide better
      // followed triangle by triangle: the supports are counted once, both
      // cells of a pair, and lowered as the edges leave; until the slide
      // turns into a fall, when passes take over again.
      if (out * 16 >= m) continue;
      waiting.clear();
      for (const uint32_t e : left) {
        const size_t x = e >> 16, z = e & 0xffff;
        const int32_t c = common(x, z);
        square[x * n + z] = c;
        square[z * n + x] = c;
        if (c < need) waiting.push_back(e);
      }
      const size_t start = taken.size();
      bool broken = false;
      while (!broken && !waiting.empty() && (taken.size() - start) * 16 < m) {
        const uint32_t e = waiting.back();
        waiting.pop_back();
        broken = take(e);
        const size_t x = e >> 16, y = e & 0xffff;
        square[x * n + y] = -1;
        square[y * n + x] = -1;
        const uint64_t* a = rows.present_row(static_cast<int32_t>(x));
        const uint64_t* c = rows.present_row(static_cast<int32_t>(y));
        int32_t* const sx = square + x * n;
        int32_t* const sy = square + y * n;
        for (size_t w = 0; w < words; ++w)
          for (uint64_t bits = a[w] & c[w]; bits != 0; bits &= bits - 1) {
            const size_t z = w * 64 + static_cast<size_t>(std::countr_zero(bits));
            for (const auto& [r, row] : {std::pair{x, sx}, std::pair{y, sy}}) {
              const int32_t v = row[z] - 1;
              row[z] = v;
              square[z * n + r] = v;
              if (v == need - 1) waiting.push_back(static_cast<uint32_t>(r < z ? r << 16 | z : z << 16 | r));
            }
          }
      }
      kept = 0;
      for (const uint32_t e : left) {
        const size_t x = e >> 16, z = e & 0xffff;
        const int32_t v = square[x * n + z];
        if (v < 0) continue;
        square[x * n + z] = v + lost[x] + lost[z];
        left[kept++] = e;
      }
      left.resize(kept);
      m = kept;
      if (broken) return false;
      if (waiting.empty()) return true;
      if (!holds()) return false;
      // The edges still waiting are below need: their bounds are too.
    }
  };
  // A truss that does not hold the query gives its edges back; `lost` keeps
  // counting them, which only makes the bounds looser.
  const auto give_back = [&] {
    for (const uint32_t e : taken) {
      rows.put_back(static_cast<int32_t>(e >> 16), static_cast<int32_t>(e & 0xffff));
      left.push_back(e);
    }
    taken.clear();
  };
  // lo: a truss that holds the query, what the rows hold (2: the community
  // itself, kept whether or not it holds the query); hi: one that does not.
  int32_t lo = 2, hi = levels + 3;
  // The largest truss is tried first, then ones further and further below
  // it, each from lo, until one holds; then halves.
  int32_t step = 1;
  bool found = false;
  while (hi - lo > 1) {
    const int32_t t = found ? lo + (hi - lo) / 2 : std::max(lo + 1, hi - step);
    if (truss(t - 2) && holds()) {
      taken.clear();
      lo = t;
      found = true;
    } else {
      give_back();
      hi = t;
      step *= 2;
    }
  }
  // The supports of what is left, both cells of a pair; -1 at a pair left out.
  for (size_t j = 0; j < s.size(); ++j) {
    const size_t x = static_cast<size_t>(rows.first_end(j)), z = static_cast<size_t>(rows.second_end(j));
    square[x * n + z] = -1;
    square[z * n + x] = -1;
  }
  for (const uint32_t e : left) {
    const size_t x = e >> 16, z = e & 0xffff;
    const int32_t c = common(x, z);
    square[x * n + z] = c;
    square[z * n + x] = c;
  }
  return lo - 2;
}

// The lowest peeled level at which the query still holds together (every
// query vertex in one component; a lone query vertex: with an edge), found
// by joining the edges back from the highest level down; `levels` when the
// query holds after every level, 0 when it never does. What is left after
// level i holds the query exactly when i is below the level returned, so
// the peeling one level at a time with a connectivity test after each
// stops at that level.
int32_t holding_level(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& edges,
                      const Gone& gone, int32_t levels) {
  const GraphStore& gs = qs.gs;
  // A vertex outside the graph is never reached.
  for (int32_t q : Q)
    if (q < 0 || q >= gs.n) return 0;
  if (Q.empty()) return 0;
  if (Q.size() == 1) {
    const int32_t src = Q[0];
    if (!community_edges(qs, src).empty()) return levels;
    for (size_t p = gone.size(); p-- > 0;) {
      const edge_pair ends = gs.eg[edges[gone[p].first]];
      if (ends.first == src || ends.second == src) return gone[p].second;
    }
    return 0;
  }
  std::vector<comp_rec>& comp = qs.work.comp;
  for (int32_t v : qs.community.hvset.ascending()) Init(comp, v, qs.community.qset.contains(v) ? 1 : 0);
  for (int32_t q : Q)
    if (!qs.community.hvset.contains(q)) Init(comp, q, 1);
  const int32_t want = static_cast<int32_t>(Q.size());
  auto holds = [&] { return comp[Find_Father(comp, Q[0])].count == want; };
  for (int32_t e : qs.community.hset.ascending()) Union(comp, gs.eg[e].first, gs.eg[e].second);
  if (holds()) return levels;
  for (size_t p = gone.size(); p-- > 0;) {
    const edge_pair ends = gs.eg[edges[gone[p].first]];
    Union(comp, ends.first, ends.second);
    if ((p == 0 || gone[p - 1].second != gone[p].second) && holds()) return gone[p].second;
  }
  return 0;
}

// The edges of levels from `hold` on come back; the others stay out with
// support -1.
void restore_from(QueryState& qs, const std::vector<int32_t>& edges, const Gone& gone, int32_t hold) {
  for (const auto& [j, level] : gone) {
    if (level >= hold) qs.community.hset.insert(edges[j]);
    else qs.community.sup[edges[j]] = -1;
  }
}

// The truss degrees of what is left; vertices without an edge leave hvset.
// From here on the community only shrinks, so the walks keep to the live
// entries of h.
void settle_vertices(QueryState& qs, const std::vector<int32_t>& members) {
  Community& com = qs.community;
  for (int32_t e : com.hset.ascending()) {
    ++com.tdeg[qs.gs.eg[e].first];
    ++com.tdeg[qs.gs.eg[e].second];
  }
  for (int32_t v : members)
    if (com.tdeg[v] == 0) com.hvset.erase(v);
  com.h.keep_live([&](int32_t e) { return com.hset.contains(e); });
}

}  // namespace

void peel_by_bit_rows(QueryState& qs, const std::vector<int32_t>& Q, int32_t& k, RowPeeling how) {
  const std::vector<int32_t> members = qs.community.hvset.ascending();
  const std::vector<int32_t> edges = qs.community.hset.ascending();
  BitRows& rows = qs.community.rows;
  rows.build(qs.gs, members, edges);
  // The truss upkeep reads supports by position only when every entry of h
  // it may walk is an edge of the rows. Over a square of members it takes
  // the tight edges of a walk in the order of the walking end's list, read
  // from row_rank, laid in the same pass (and unused when not covered).
  bool covered = true;
  const size_t n = rows.members();
  std::vector<int32_t>& rank = qs.community.row_rank;
  if (rows.squared() && rank.size() < n * n) rank.resize(n * n);
  for (int32_t v : members) {
    const size_t x = static_cast<size_t>(rows.local(v));
    int32_t r = 0;
    for (const endpoint& e : qs.community.h.at(v)) {
      // The graph has one edge per pair, so an entry between members is
      // an edge of hset exactly when the rows were built with its pair.
      const int32_t z = rows.local(e.u);
      if (z < 0 || !rows.built(static_cast<int32_t>(x), z)) covered = false;
      else if (rows.squared()) rank[x * n + static_cast<size_t>(z)] = r;
      ++r;
    }
  }
  std::vector<int32_t>& s = qs.community.peel_sup;
  s.resize(edges.size());
  int32_t top = 0, least = INT32_MAX;
  for (size_t j = 0; j < edges.size(); ++j) {
    s[j] = rows.common(j);
    top = std::max(top, s[j]);
    least = std::min(least, s[j]);
  }
  const int32_t levels = peel_levels(k, top);
  Gone& gone = qs.community.peel_gone;
  gone.clear();
  // The members at an end of a peeled edge: only edges at them can have
  // lost a triangle, the others keep the support counted above.
  std::vector<uint8_t> moved(rows.members(), 0);
  // Whether the supports of the edges not moved are the square's rather
  // than s, and the edges the rows lost are still in hset.
  bool from_square = false;
  if (levels > 0) {
    // The peeling stops after the first level that breaks the query apart
    // (after level 0 if the query never held), as the search from the top
    // level down would find it: the levels above it cannot bring back an
    // edge. The rows make a connectivity test cost a few words per member.
    const GraphStore& gs = qs.gs;
    std::vector<int32_t> at;
    bool valid = !Q.empty();
    for (int32_t q : Q) {
      const int32_t x = q >= 0 && q < gs.n ? rows.local(q) : -1;
      if (x < 0) valid = false;
      at.push_back(x);
    }
    // A lone query vertex holds while it keeps an edge; one outside the
    // community never holds.
    const auto holds = [&] { return valid && (at.size() == 1 ? rows.has_edge(at[0]) : rows.joined(at)); };
    const auto drop = [&](int32_t j) {
      rows.drop(j);
      qs.community.hset.erase(edges[j]);
    };
    const auto stop = [&](int32_t i, bool removed) { return (i == 0 || removed) && !holds(); };
    // The square of supports is row_sup's room, written afresh below.
    const size_t cells = n * n;
    std::vector<int32_t>& square = qs.community.row_sup;
    if (least >= levels) {
      // No level takes an edge out, and only level 0 asks whether the
      // query holds: the peeling is that question alone.
      if (stop(0, false)) k = 2;
    } else if (rows.squared() && cells <= static_cast<size_t>(INT32_MAX)) {
      if (square.size() < cells) square.resize(cells);
      // The trusses are found cheaply when many edges leave them at once,
      // which is when many supports are below the top one tried (a quarter
      // of them, as measured on dense communities); when most are above,
      // its truss takes out few edges at a time, and each truss tried that
      // does not hold the query falls most of the way first, where the
      // levels one by one fall only once. Below some 16K edges the levels
      // cost less either way, as measured: their supports are low, so an
      // edge taken out lowers few others, while every truss tried costs a
      // pass over all the edges.
      bool trusses = how == RowPeeling::by_trusses;
      if (how == RowPeeling::chosen) {
        size_t below = 0;
        for (const int32_t c : s) below += c < levels;
        trusses = 4 * below >= s.size() && s.size() >= 16384;
      }
      const int32_t hold =
          trusses ? peel_rows_by_trusses(rows, s, square.data(), valid ? levels : 0, holds,
                                         valid && at.size() == 1 ? at[0] : -1, qs.community.peel_left,
                                         qs.community.peel_todo)
                  : peel_rows_square(rows, s, square.data(), levels, gone, stop, qs.community.peel_left,
                                     qs.community.peel_todo);
      if (hold < levels) k = hold + 2;
      // Only the edges of the levels below hold leave the community: the
      // others go back to the rows, and the edges left out of the rows
      // leave hset below. The square holds the supports of the rows as the
      // peeling left them, so only the edges at an end of an edge that
      // went back have supports to count again.
      // When more edges go back than stay out (a peeling that ran well
      // past the level it stops at), the rows are laid again as built and
      // the edges that stay out leave once more: the same rows either way.
      size_t back = 0;
      for (const auto& gl : gone) back += gl.second >= hold;
      const bool anew = back > gone.size() - back;
      if (anew) rows.put_back_all();
      for (const auto& [cell, level] : gone) {
        const int32_t x = static_cast<int32_t>(static_cast<size_t>(cell) / n);
        const int32_t z = static_cast<int32_t>(static_cast<size_t>(cell) % n);
        if (level < hold) {
          if (anew) rows.drop(x, z);
          continue;
        }
        moved[static_cast<size_t>(x)] = 1;
        moved[static_cast<size_t>(z)] = 1;
        if (!anew) rows.put_back(x, z);
      }
      from_square = true;
    } else {
      const int32_t hold = peel_rows(rows, s, levels, drop, gone, stop);
      if (hold < levels) k = hold + 2;
      restore_from(qs, edges, gone, hold);
      for (const auto& [j, level] : gone) {
        moved[static_cast<size_t>(rows.first_end(static_cast<size_t>(j)))] = 1;
        moved[static_cast<size_t>(rows.second_end(static_cast<size_t>(j)))] = 1;
        if (level >= hold) rows.put_back(j);
      }
    }
  }
  // Supports of what is left, an edge that went back included; the edges
  // peeled for good keep -1.
  std::vector<int32_t>& kept = qs.community.row_sup;
  std::vector<uint64_t>& tight = qs.community.row_tight;
  const size_t words = rows.words();
  if (covered) {
    if (!rows.squared()) kept.assign(edges.size(), -1);
    else if (kept.size() < n * n) kept.resize(n * n);
    tight.assign(n * words, 0);
    qs.community.row_low.assign(n * words, 0);
    qs.community.row_tight_k = k;
  }
  for (size_t j = 0; j < edges.size(); ++j) {
    const size_t x = static_cast<size_t>(rows.first_end(j)), z = static_cast<size_t>(rows.second_end(j));
    const bool present = rows.present(static_cast<int32_t>(x), static_cast<int32_t>(z));
    const int32_t c = !present                ? -1
                      : moved[x] || moved[z] ? rows.common(j)
                      : from_square          ? qs.community.row_sup[x * n + z]
                                             : s[j];
    if (c >= 0) qs.community.sup[edges[j]] = c;
    else if (from_square) {
      qs.community.hset.erase(edges[j]);
      qs.community.sup[edges[j]] = -1;
    }
    if (!covered) continue;
    if (rows.squared()) {
      // The square has the supports the peeling left already, -1 for an
      // edge it took out.
      if (!from_square || (present && (moved[x] || moved[z]))) {
        kept[x * n + z] = c;
        kept[z * n + x] = c;
      }
    } else {
      kept[j] = c;
    }
    if (c >= 0 && c <= k - 2) {
      std::vector<uint64_t>& bits = c == k - 2 ? tight : qs.community.row_low;
      bits[x * words + z / 64] |= uint64_t{1} << (z % 64);
      bits[z * words + x / 64] |= uint64_t{1} << (x % 64);
    }
  }
  qs.community.row_sup_kept = covered;
  // The truss degrees are the rows' counts: the rows hold what is left.
  Community& com = qs.community;
  for (size_t x = 0; x < n; ++x) {
    const uint64_t* a = rows.present_row(static_cast<int32_t>(x));
    int32_t c = 0;
    for (size_t w = 0; w < words; ++w) c += count_bits(a[w]);
    com.tdeg[rows.member(static_cast<int32_t>(x))] = c;
    if (c == 0) com.hvset.erase(rows.member(static_cast<int32_t>(x)));
  }
  com.h.keep_live([&](int32_t e) { return com.hset.contains(e); });
}

void peel_by_triangle_walks(QueryState& qs, const std::vector<int32_t>& Q, int32_t& k) {
  qs.community.rows.clear();
  qs.community.row_sup_kept = false;
  const std::vector<int32_t> members = qs.community.hvset.ascending();
  const std::vector<int32_t> edges = qs.community.hset.ascending();
  for (int32_t v : members) qs.community.tdeg[v] = static_cast<int32_t>(qs.community.h.size_of(v));
  count_supports(qs, members);
  for (int32_t v : members) qs.community.tdeg[v] = 0;
  int32_t top = 0;
  for (int32_t e : edges) top = std::max(top, qs.community.sup[e]);
  const int32_t levels = peel_levels(k, top);
  if (levels > 0) {
    // Positions of the edges, so that the peeling can bucket them by
    // position; mark is the walks' scratch, so the positions go into S.
    std::vector<int32_t> s(edges.size());
    for (size_t j = 0; j < edges.size(); ++j) {
      s[j] = qs.community.sup[edges[j]];
      qs.work.S[edges[j]] = static_cast<int32_t>(j);
    }
    Gone gone;
    peel(
        s, levels, [&](int32_t j) { qs.community.hset.erase(edges[j]); },
        [&](int32_t j, auto&& f) {
          for_each_triangle(qs, edges[j], [&](const Triangle& t) { f(qs.work.S[t.ea], qs.work.S[t.eb]); });
        },
        gone, [](int32_t, bool) { return false; });
    const int32_t hold = holding_level(qs, Q, edges, gone, levels);
    if (hold < levels) k = hold + 2;
    restore_from(qs, edges, gone, hold);
    if (!gone.empty()) {
      for (int32_t v : members) qs.community.tdeg[v] = static_cast<int32_t>(qs.community.h.size_of(v));
      count_supports(qs, members);
      for (int32_t v : members) qs.community.tdeg[v] = 0;
    }
  }
  settle_vertices(qs, members);
}

void Triangle_Truss(QueryState& qs, const std::vector<int32_t>& Q, int32_t& k) {
  const size_t n = qs.community.hvset.size(), m = qs.community.hset.size();
  // The rows are worth it here at up to four words per edge, beyond what
  // pays() grants: a peeling walks each edge's triangles several times over
  // as its support falls level by level, which the rows do for a few words
  // where the walks of h merge two lists.
  bool rows = n > 0 && (n + 63) / 64 * n <= 4 * m;
  // Rows are laid over hvset: every end of a community edge must be in it.
  if (rows)
    for (int32_t e : qs.community.hset.ascending())
      if (!qs.community.hvset.contains(qs.gs.eg[e].first) || !qs.community.hvset.contains(qs.gs.eg[e].second)) rows = false;
  if (rows) peel_by_bit_rows(qs, Q, k);
  else peel_by_triangle_walks(qs, Q, k);
}

bool just_BFS(QueryState& qs, const std::vector<int32_t>& Q) {
  if (Q.empty()) return false;
  const size_t want = Q.size();
  if (want == 1) {
    const int32_t src = Q[0];
    if (src < 0 || src >= qs.gs.n) return false;
    return !community_edges(qs, src).empty();
  }
  size_t found = 1;
  community_search(qs, Q[0], kUnreached, [&](int32_t v) { return qs.community.qset.contains(v) && ++found == want; });
  return found == want;
}

}  // namespace tk
