// `h`, the community adjacency: a list of endpoint entries per vertex. Only
// vertices that a query touches get a list, and reset() returns every list
// to empty in time proportional to what was touched.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "graph/graph_store.hpp"

namespace tk {

class CommunityAdjacency {
 public:
  void init(size_t vertices) {
    slot_.assign(vertices, -1);
    touched_.clear();
    used_ = 0;
  }
  // The list of v, created empty on first use. References stay valid until
  // reset().
  std::vector<endpoint>& operator[](int32_t v) {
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
  size_t size_of(int32_t v) const { return at(v).size(); }
  // Every list empty again (kept allocated for the next query).
  void reset() {
    for (int32_t v : touched_) slot_[v] = -1;
    touched_.clear();
    used_ = 0;
  }

 private:
  std::vector<int32_t> slot_;
  // A deque, so that creating a list never moves the others: a reference
  // to one vertex's list stays valid while other lists are created.
  std::deque<std::vector<endpoint>> lists_;
  std::vector<int32_t> touched_;
  size_t used_ = 0;
};

}  // namespace tk
