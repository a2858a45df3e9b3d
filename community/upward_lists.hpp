// The community's edges each listed once, at its lower end by an order of
// the members fixed when the lists were laid (fewer edges first, the
// smaller id among equals). A triangle of neighbours x and y of a vertex is
// then met once, at whichever of x and y is lower, and a vertex with many
// edges keeps few of them in its own list: walking the lists of a vertex's
// neighbours costs far less than walking their whole lists. The lists go
// with one set of live lists of h and a community that only shrinks: an
// entry of an edge that has left stays until a walk trims its list, so
// every reader tests the edge.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "graph/graph_store.hpp"

namespace tk {

// An edge in the list of its lower end, beside its upper end: its id, and
// its places in the lower and in the upper end's list of h (places in one
// list follow that list's order).
struct UpwardEntry {
  int32_t eid;
  uint32_t here, there;
};

// A triangle of a deleted vertex v met by the truss upkeep: `at` orders it
// as the walks of v's edges would meet it, and it lowers edge e between w,
// the end of the edge walked, and o; `lowered` when that lowering changed
// the support.
struct DeletedTriangle {
  uint64_t at;
  int32_t e, w, o;
  bool lowered;
};

class UpwardLists {
 public:
  void init(size_t vertices) {
    at_.assign(vertices, Slot{});
    laid_.clear();
    pool_.clear();
    generation_ = 0;
  }
  // Lays the lists of the members in `order` (their places: the order), the
  // list of member order[r] holding entry i (upper end order[upper[i]],
  // edge[i], places here[i] and there[edge[i]]) for i from begin[r] to
  // begin[r + 1]; `generation` names the live lists of h they go with.
  void lay(uint64_t generation, const std::vector<int32_t>& order, const std::vector<uint32_t>& begin,
           const std::vector<int32_t>& upper, const std::vector<int32_t>& edge, const std::vector<uint32_t>& here,
           const uint32_t* there);
  // Forgets the lists, in time proportional to the members they had.
  void forget();
  // Whether the lists go with the live lists of this generation.
  bool kept(uint64_t generation) const { return generation != 0 && generation == generation_; }

  // The list of v (empty outside the members), to read and to trim: the
  // upper ends, and beside them their entries. shrink(v, k) keeps the
  // first k of both, which must be every one whose edge is still in the
  // community.
  std::span<int32_t> ends(int32_t v) { return {ends_.data() + at_[v].first, at_[v].size}; }
  std::span<UpwardEntry> at(int32_t v) { return {pool_.data() + at_[v].first, at_[v].size}; }
  void shrink(int32_t v, size_t k) {
    at_[v].size = static_cast<uint32_t>(k);
    at_[v].gone = 0;
  }
  // Whether enough of v's list has left since it was last trimmed that a
  // walk should trim it: more than one entry in eight.
  bool worn(int32_t v) const { return static_cast<uint64_t>(at_[v].gone) * 8 > at_[v].size; }
  // Edge (a, b) left the community: counted at the end whose list holds it.
  void left(int32_t a, int32_t b) {
    if (generation_ == 0) return;
    const Slot& sa = at_[a];
    const Slot& sb = at_[b];
    if (sa.place < 0 || sb.place < 0) return;
    ++at_[sa.place < sb.place ? a : b].gone;
  }

 private:
  struct Slot {
    uint32_t first = 0, size = 0, gone = 0;
    int32_t place = -1;  // in the order, -1 outside the members
  };
  std::vector<Slot> at_;  // per vertex
  // The upper ends apart, so that a walk testing them reads four bytes an
  // entry.
  std::vector<int32_t> ends_;
  std::vector<UpwardEntry> pool_;
  std::vector<int32_t> laid_;
  uint64_t generation_ = 0;
};

}  // namespace tk
