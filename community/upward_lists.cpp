/*
 * Fills and empties the lists, which lie end to end in one pool, each member's slot marking its
 * stretch.
 */
#include "community/upward_lists.hpp"

namespace tk {

void UpwardLists::lay(uint64_t generation, const std::vector<int32_t>& order, const std::vector<uint32_t>& begin,
                      const std::vector<int32_t>& upper, const std::vector<int32_t>& edge,
                      const std::vector<uint32_t>& here, const uint32_t* there) {
  // Must come before laid_ is replaced, since only laid_ tells which slots the old members hold.
  forget();
  ends_.resize(upper.size());
  pool_.resize(upper.size());
  for (size_t i = 0; i < upper.size(); ++i) {
    ends_[i] = order[static_cast<size_t>(upper[i])];
    pool_[i] = UpwardEntry{edge[i], here[i], there[edge[i]]};
  }
  laid_ = order;
  for (size_t r = 0; r < order.size(); ++r)
    at_[order[r]] = Slot{begin[r], begin[r + 1] - begin[r], 0, static_cast<int32_t>(r)};
  generation_ = generation;
}

void UpwardLists::forget() {
  for (int32_t v : laid_) at_[v] = Slot{};
  laid_.clear();
  // Zero makes kept() false and left() return early.
  generation_ = 0;
}

}  // namespace tk
