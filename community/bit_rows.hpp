// A dense community as rows of bits: vertex i of the community (its members
// in ascending order) has a row with bit j set when the edge to member j is
// present. The triangles of an edge are the common bits of its two rows, a
// few words per edge instead of a walk of two lists, and an edge is found
// from its ends by counting the bits below it in the row of the full
// community. Worth its n^2 bits only when the community is dense; pays()
// says when.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "graph/graph_store.hpp"

namespace tk {

class BitRows {
 public:
  // Whether rows of n vertices and m edges cost no more than a few words per
  // edge, in memory and in the work of one pass over the triangles.
  static bool pays(size_t n, size_t m) {
    const size_t words = (n + 63) / 64;
    return n > 0 && words * n <= 4 * m;
  }

  // The rows of `edges` (edge ids of gs) over `members` (ascending vertex
  // ids holding every end of those edges). `local` (one entry per vertex of
  // gs) is written with each member's position.
  void build(const GraphStore& gs, const std::vector<int32_t>& members, const std::vector<int32_t>& edges,
             std::vector<int32_t>& local);

  size_t edges() const { return ends_.size() / 2; }
  int32_t first(size_t j) const { return ends_[2 * j]; }
  int32_t second(size_t j) const { return ends_[2 * j + 1]; }

  // Edge j leaves, or comes back.
  void drop(size_t j) { flip(j, false); }
  void put_back(size_t j) { flip(j, true); }

  // Triangles of edge j over the present edges.
  int32_t common(size_t j) const {
    const uint64_t* a = row(first(j));
    const uint64_t* b = row(second(j));
    int32_t c = 0;
    for (size_t w = 0; w < words_; ++w) c += std::popcount(a[w] & b[w]);
    return c;
  }

  // f(i, k) for each triangle of edge j over the present edges, i and k the
  // positions of its two other edges, by ascending third vertex.
  template <typename F>
  void for_each_common(size_t j, F&& f) const {
    const int32_t x = first(j), y = second(j);
    const uint64_t* a = row(x);
    const uint64_t* b = row(y);
    for (size_t w = 0; w < words_; ++w) {
      uint64_t bits = a[w] & b[w];
      while (bits) {
        const int32_t z = static_cast<int32_t>(w * 64 + static_cast<size_t>(std::countr_zero(bits)));
        bits &= bits - 1;
        f(edge_at(x, z), edge_at(y, z));
      }
    }
  }

 private:
  const uint64_t* row(int32_t v) const { return present_.data() + static_cast<size_t>(v) * words_; }
  // Position of edge (x, z), z a neighbour of x in the full community.
  int32_t edge_at(int32_t x, int32_t z) const {
    const size_t at = static_cast<size_t>(x) * words_ + static_cast<size_t>(z) / 64;
    const uint64_t below = full_[at] & ((uint64_t{1} << (z % 64)) - 1);
    return slot_edge_[static_cast<size_t>(start_[x] + before_[at] + std::popcount(below))];
  }
  void flip(size_t j, bool on) {
    const int32_t x = first(j), y = second(j);
    uint64_t& p = present_[static_cast<size_t>(x) * words_ + static_cast<size_t>(y) / 64];
    uint64_t& q = present_[static_cast<size_t>(y) * words_ + static_cast<size_t>(x) / 64];
    const uint64_t px = uint64_t{1} << (y % 64), qx = uint64_t{1} << (x % 64);
    p = on ? (p | px) : (p & ~px);
    q = on ? (q | qx) : (q & ~qx);
  }

  size_t words_ = 0;
  std::vector<uint64_t> full_, present_;
  std::vector<int32_t> before_;     // bits of the full row before each word
  std::vector<int32_t> start_;      // first slot of each vertex
  std::vector<int32_t> slot_edge_;  // edge position per (vertex, rank of neighbour)
  std::vector<int32_t> ends_;       // local ends of each edge
};

}  // namespace tk
