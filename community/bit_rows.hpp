// A dense community as rows of bits: member i of the community (its
// vertices in ascending order) has a row with bit j set when the edge to
// member j is present. The triangles of an edge are the common bits of its
// two rows, a few words per edge instead of a walk of two lists, and an
// edge is found from its ends by counting the bits below it in the row of
// the community as it was built. Worth its n^2 bits only when the community
// is dense; pays() says when.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "graph/graph_store.hpp"

namespace tk {

#if defined(__x86_64__) && defined(__GNUC__)
// Whether the processor counts bits in one instruction: read once, before
// main, so every count on every thread takes the same branch.
inline const bool kHavePopcnt = (__builtin_cpu_init(), __builtin_cpu_supports("popcnt"));
#endif

// Bits set in x; the same on every processor, one instruction where there is one.
inline int count_bits(uint64_t x) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (kHavePopcnt) {
    uint64_t r;
    __asm__("popcnt %1, %0" : "=r"(r) : "r"(x) : "cc");
    return static_cast<int>(r);
  }
#endif
  return std::popcount(x);
}

// Bits set in both of a[0..words) and b[0..words). Four words a turn, in
// two sums, so that the counts of a row's words overlap rather than wait on
// the loop and on one another.
inline int32_t common_bits(const uint64_t* a, const uint64_t* b, size_t words) {
  int32_t c0 = 0, c1 = 0;
  size_t w = 0;
  for (; w + 4 <= words; w += 4) {
    c0 += count_bits(a[w] & b[w]) + count_bits(a[w + 1] & b[w + 1]);
    c1 += count_bits(a[w + 2] & b[w + 2]) + count_bits(a[w + 3] & b[w + 3]);
  }
  for (; w < words; ++w) c0 += count_bits(a[w] & b[w]);
  return c0 + c1;
}

class BitRows {
 public:
  // Whether rows of n vertices and m edges cost no more than a word per
  // edge (each table of the rows is then within a few bytes per edge, like
  // h itself), which also bounds the work of one pass over the triangles.
  static bool pays(size_t n, size_t m) {
    const size_t words = (n + 63) / 64;
    return n > 0 && words * n <= m;
  }

  // Room for the vertex ids of a graph of `vertices` ids; no rows.
  void init(size_t vertices) {
    local_.assign(vertices, -1);
    clear();
  }
  // The rows of `edges` (edge ids of gs, ascending) over `members`
  // (ascending vertex ids holding every end of those edges), all present.
  void build(const GraphStore& gs, const std::vector<int32_t>& members, const std::vector<int32_t>& edges);
  // No rows again, in time proportional to the members.
  void clear() {
    for (int32_t v : members_) local_[v] = -1;
    members_.clear();
    ends_.clear();
    squared_ = false;
    eids_.clear();
    words_ = 0;
  }
  bool empty() const { return members_.empty(); }

  size_t edges() const { return eids_.size(); }
  int32_t edge_id(size_t j) const { return eids_[j]; }

  // Edge j leaves, or comes back.
  void drop(size_t j) { flip(j, false); }
  void put_back(size_t j) { flip(j, true); }
  // The same for the edge between members x and z.
  void drop(int32_t x, int32_t z) { flip(x, z, false); }
  void put_back(int32_t x, int32_t z) { flip(x, z, true); }
  // Every edge built with the rows is present again: a copy of the rows as
  // built, cheaper than putting back edge by edge once most of them left.
  void put_back_all() { present_ = full_; }

  // Triangles of edge j over the present edges.
  int32_t common(size_t j) const {
    const uint64_t* a = row(ends_[2 * j]);
    const uint64_t* b = row(ends_[2 * j + 1]);
    return common_bits(a, b, words_);
  }

  // f(i, k) for each triangle of edge j over the present edges, i and k the
  // positions of its two other edges, by ascending third vertex. The tables
  // are read through locals, so that what f writes cannot make every
  // triangle read them again.
  template <typename F>
  void for_each_common(size_t j, F&& f) const {
    const int32_t x = ends_[2 * j], y = ends_[2 * j + 1];
    const uint64_t* const a = row(x);
    const uint64_t* const b = row(y);
    const size_t words = words_;
    if (squared_) {
      const size_t n = members_.size();
      const int32_t* const gx = grid_.data() + static_cast<size_t>(x) * n;
      const int32_t* const gy = grid_.data() + static_cast<size_t>(y) * n;
      for (size_t w = 0; w < words; ++w)
        for (uint64_t bits = a[w] & b[w]; bits != 0; bits &= bits - 1) {
          const size_t z = w * 64 + static_cast<size_t>(std::countr_zero(bits));
          f(gx[z], gy[z]);
        }
      return;
    }
    const size_t ax = static_cast<size_t>(x) * words, ay = static_cast<size_t>(y) * words;
    const uint64_t* const fx = full_.data() + ax;
    const uint64_t* const fy = full_.data() + ay;
    const int32_t* const bx = before_.data() + ax;
    const int32_t* const by = before_.data() + ay;
    const int32_t* const sx = slot_edge_.data() + start_[static_cast<size_t>(x)];
    const int32_t* const sy = slot_edge_.data() + start_[static_cast<size_t>(y)];
    // The third vertices are listed first, four a word whatever the word
    // holds (the spare ones overwritten by the next word's), so that the
    // words cost no branch that their counts of bits would make
    // unforeseeable; their slots are then read one third vertex at a time.
    int32_t* const out = common_.data();
    size_t k = 0;
    for (size_t w = 0; w < words; ++w) {
      uint64_t bits = a[w] & b[w];
      const int c = count_bits(bits);
      int32_t* const o = out + k;
      const int32_t base = static_cast<int32_t>(w * 64);
      constexpr uint64_t kTop = uint64_t{1} << 63;
      for (int t = 0; t < 4; ++t) {
        o[t] = base + std::countr_zero(bits | kTop);
        bits &= bits - 1;
      }
      for (int t = 4; t < c; ++t) {
        o[t] = base + std::countr_zero(bits);
        bits &= bits - 1;
      }
      k += static_cast<size_t>(c);
    }
    for (size_t t = 0; t < k; ++t) {
      const int32_t z = out[t];
      const size_t w = static_cast<size_t>(z) / 64;
      const uint64_t below = (uint64_t{1} << (z % 64)) - 1;
      f(sx[bx[w] + count_bits(fx[w] & below)], sy[by[w] + count_bits(fy[w] & below)]);
    }
  }

  // Whether member x has a present edge.
  bool has_edge(int32_t x) const {
    const uint64_t* a = row(x);
    for (size_t w = 0; w < words_; ++w)
      if (a[w]) return true;
    return false;
  }
  // Whether the present edges join every member listed in `at` to the
  // first one: a search over whole rows, a few words per member reached.
  bool joined(const std::vector<int32_t>& at) const;

  // The id of edge (a, b) (vertex ids of gs) when the rows were built with
  // it, present or not; -1 otherwise.
  int32_t edge_between(int32_t a, int32_t b) const {
    const int32_t x = local_[a], z = local_[b];
    if (x < 0 || z < 0) return -1;
    const size_t at = static_cast<size_t>(x) * words_ + static_cast<size_t>(z) / 64;
    if (!((full_[at] >> (z % 64)) & 1)) return -1;
    return eids_[static_cast<size_t>(position_at(x, z, at))];
  }

  // The member position of vertex v of gs, -1 when it is none.
  int32_t local(int32_t v) const { return local_[v]; }
  // Whether the edge between members x and z is present.
  bool present(int32_t x, int32_t z) const {
    return (present_[static_cast<size_t>(x) * words_ + static_cast<size_t>(z) / 64] >> (z % 64)) & 1;
  }
  // The id of the edge between members x and z, built with the rows.
  int32_t edge_id_between(int32_t x, int32_t z) const { return eids_[static_cast<size_t>(position(x, z))]; }
  // The position of the edge between members x and z, built with the rows.
  int32_t position_between(int32_t x, int32_t z) const { return position(x, z); }
  // Whether the edge between members x and z was built with the rows.
  bool built(int32_t x, int32_t z) const {
    return (full_[static_cast<size_t>(x) * words_ + static_cast<size_t>(z) / 64] >> (z % 64)) & 1;
  }
  // Edge j's ends and id are about to be read.
  void fetch_ahead(size_t j) const {
    __builtin_prefetch(ends_.data() + 2 * j);
    __builtin_prefetch(eids_.data() + j);
  }
  // Over a square of members: the position of the edge between members
  // x and z from its cell x * members() + z, and that cell about to be read.
  int32_t position_of_cell(size_t cell) const { return grid_[cell]; }
  void fetch_cell_ahead(size_t cell) const { __builtin_prefetch(grid_.data() + cell); }
  // The member positions of the ends of edge j.
  int32_t first_end(size_t j) const { return ends_[2 * j]; }
  int32_t second_end(size_t j) const { return ends_[2 * j + 1]; }
  // The vertex id of gs of member x.
  int32_t member(int32_t x) const { return members_[static_cast<size_t>(x)]; }
  size_t members() const { return members_.size(); }
  // Whether the positions are read from a square of members (see grid_).
  bool squared() const { return squared_; }
  // Words per row, and the row of present edges of member x.
  size_t words() const { return words_; }
  const uint64_t* present_row(int32_t x) const { return row(x); }
  // The edge between vertices a and b of gs leaves, when the rows hold both.
  void drop_between(int32_t a, int32_t b) {
    const int32_t x = local_[a], y = local_[b];
    if (x < 0 || y < 0) return;
    present_[static_cast<size_t>(x) * words_ + static_cast<size_t>(y) / 64] &= ~(uint64_t{1} << (y % 64));
    present_[static_cast<size_t>(y) * words_ + static_cast<size_t>(x) / 64] &= ~(uint64_t{1} << (x % 64));
  }

 private:
  const uint64_t* row(int32_t v) const { return present_.data() + static_cast<size_t>(v) * words_; }
  int32_t position_at(int32_t x, int32_t z, size_t at) const {
    if (squared_) return grid_[static_cast<size_t>(x) * members_.size() + static_cast<size_t>(z)];
    const uint64_t below = full_[at] & ((uint64_t{1} << (z % 64)) - 1);
    return slot_edge_[static_cast<size_t>(start_[x] + before_[at] + count_bits(below))];
  }
  // Position of edge (x, z), z a neighbour of x as the rows were built.
  int32_t position(int32_t x, int32_t z) const {
    return position_at(x, z, static_cast<size_t>(x) * words_ + static_cast<size_t>(z) / 64);
  }
  void flip(size_t j, bool on) { flip(ends_[2 * j], ends_[2 * j + 1], on); }
  void flip(int32_t x, int32_t y, bool on) {
    uint64_t& p = present_[static_cast<size_t>(x) * words_ + static_cast<size_t>(y) / 64];
    uint64_t& q = present_[static_cast<size_t>(y) * words_ + static_cast<size_t>(x) / 64];
    const uint64_t px = uint64_t{1} << (y % 64), qx = uint64_t{1} << (x % 64);
    p = on ? (p | px) : (p & ~px);
    q = on ? (q | qx) : (q & ~qx);
  }

  std::vector<int32_t> local_;    // per vertex of gs: its member position, -1 when none
  std::vector<int32_t> members_;  // ascending
  size_t words_ = 0;
  std::vector<uint64_t> full_, present_;
  std::vector<int32_t> before_;     // bits of the full row before each word
  std::vector<int32_t> start_;      // first slot of each member
  std::vector<int32_t> slot_edge_;  // edge position per (member, rank of neighbour)
  // When the community is so dense that a square of members costs a few
  // words per edge: the edge position per pair of members (x * n + z),
  // read at once instead of counted out of the rows, and instead of the
  // three tables above.
  // Its room is kept from one community to the next (only the cells of
  // edges are written, and only those are read), so that no community
  // pays for clearing a square.
  std::vector<int32_t> grid_;
  bool squared_ = false;
  std::vector<int32_t> ends_;       // member positions of the ends of each edge
  std::vector<int32_t> eids_;       // edge id of each position
  mutable std::vector<uint64_t> seen_;    // joined(): members reached
  mutable std::vector<int32_t> reached_;  // joined(): its queue
  mutable std::vector<int32_t> common_;   // for_each_common(): third vertices, with room for a word's four more
};

}  // namespace tk
