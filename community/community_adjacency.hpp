// `h`, the community adjacency: a list of endpoint entries per vertex. Only
// vertices that a query touches get a list, and reset() returns every list
// to empty in time proportional to what was touched. While the community
// only shrinks, a second list per vertex may be kept beside each: the live
// entries, in list order, which the walks that skip departed edges read
// instead (and trim as they go), so that they cost what is left of the
// community rather than everything it ever held.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "graph/graph_store.hpp"

namespace tk {

class CommunityAdjacency {
 public:
  void init(size_t vertices) {
    slot_.assign(vertices, -1);
    gone_.assign(vertices, 0);
    touched_.clear();
    used_ = 0;
  }
  // The list of v, created empty on first use. References stay valid until
  // reset().
  // Ends the live lists: a list that changes no longer matches its copy.
  std::vector<endpoint>& operator[](int32_t v) {
    live_ = false;
    int32_t s = slot_[v];
    if (s < 0) {
      if (used_ == lists_.size()) lists_.emplace_back();
      s = static_cast<int32_t>(used_++);
      lists_[s].clear();
      slot_[v] = s;
      touched_.push_back(v);
    }
    return lists_[s];
  }
  const std::vector<endpoint>& at(int32_t v) const {
    static const std::vector<endpoint> kEmpty;
    int32_t s = slot_[v];
    return s < 0 ? kEmpty : lists_[s];
  }
  size_t size_of(int32_t v) const {
    const int32_t s = slot_[v];
    if (s < 0) return 0;
    // The lists do not change while the live lists are kept: their sizes
    // are read beside the live ones.
    return live_ ? live_slot_[s].full : lists_[s].size();
  }
  // Every list empty again (kept allocated for the next query).
  void reset() {
    for (int32_t v : touched_) slot_[v] = -1;
    touched_.clear();
    used_ = 0;
    live_ = false;
  }

  // Keeps, beside every list, its entries whose edge `in(eid)` says is in
  // the community; valid until the next reset() or operator[]. They lie one
  // after another in one buffer, exactly as many as there are, kept from
  // query to query.
  template <typename In>
  void keep_live(In&& in) {
    live_slot_.resize(used_);
    for (int32_t v : touched_) gone_[v] = 0;
    size_t total = 0;
    for (size_t s = 0; s < used_; ++s) total += lists_[s].size();
    live_pool_.resize(total);
    endpoint* to = live_pool_.data();
    for (size_t s = 0; s < used_; ++s) {
      const endpoint* first = to;
      for (const endpoint& x : lists_[s])
        if (in(x.eid)) *to++ = x;
      live_slot_[s] = LiveSlot{static_cast<size_t>(first - live_pool_.data()), static_cast<uint32_t>(to - first),
                               static_cast<uint32_t>(lists_[s].size())};
    }
    live_ = true;
    ++generation_;
  }
  bool has_live() const { return live_; }
  // Names the live lists kept: a different number, or none kept, means the
  // lists may have changed other than by trimming.
  uint64_t live_generation() const { return live_ ? generation_ : 0; }
  // The live list of v when they are kept, else its list.
  std::span<const endpoint> walk(int32_t v) const {
    const int32_t s = slot_[v];
    if (s < 0) return {};
    if (live_) return {live_pool_.data() + live_slot_[s].first, live_slot_[s].size};
    return lists_[s];
  }
  // The live list of v, to trim; only while has_live(). Its entries are
  // at(0) .. at(size() - 1); shrink(k) keeps the first k, which must be
  // every entry whose edge is still in the community. gone() counts the
  // edges at v that left since the last trim (as far as left() was told),
  // so that a walk can tell whether a trim would pay for its reads.
  class Live {
   public:
    Live(endpoint* first, uint32_t* size, uint32_t* gone) : first_(first), size_(size), gone_(gone) {}
    size_t size() const { return *size_; }
    size_t gone() const { return *gone_; }
    endpoint& operator[](size_t i) const { return first_[i]; }
    void shrink(size_t k) const {
      *size_ = static_cast<uint32_t>(k);
      *gone_ = 0;
    }

   private:
    endpoint* first_;
    uint32_t* size_;
    uint32_t* gone_;
  };
  std::optional<Live> live(int32_t v) {
    const int32_t s = slot_[v];
    if (s < 0 || !live_) return std::nullopt;
    LiveSlot& l = live_slot_[s];
    return Live(live_pool_.data() + l.first, &l.size, &gone_[v]);
  }
  // Edge (a, b) left the community: counted at both live lists.
  void left(int32_t a, int32_t b) {
    if (!live_) return;
    ++gone_[a];
    ++gone_[b];
  }

 private:
  std::vector<int32_t> slot_;
  // A deque, so that creating a list never moves the others: a reference
  // to one vertex's list stays valid while other lists are created.
  std::deque<std::vector<endpoint>> lists_;
  // The live lists, by the same slot: where each starts in the pool, how
  // many entries it has left, and the size of the whole list.
  struct LiveSlot {
    size_t first;
    uint32_t size, full;
  };
  std::vector<endpoint> live_pool_;
  std::vector<LiveSlot> live_slot_;
  // Per vertex, the edges at it that left since its live list was last
  // trimmed: by vertex rather than slot, so that counting one costs a
  // single read; zero outside the vertices touched.
  std::vector<uint32_t> gone_;
  std::vector<int32_t> touched_;
  size_t used_ = 0;
  bool live_ = false;
  uint64_t generation_ = 0;
};

}  // namespace tk
