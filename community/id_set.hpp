// A set of ids from a fixed universe: constant-time membership, insertion
// and erasure through a flag per id, and ascending walks over the members.
// Work is proportional to the members, never to the universe, so a set can
// be reused from query to query on a graph of any size.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tk {

class IdSet {
 public:
  IdSet() = default;
  explicit IdSet(size_t universe) : flag_(universe, 0) {}
  void resize_universe(size_t universe) {
    clear();
    flag_.assign(universe, 0);
  }
  size_t universe() const { return flag_.size(); }

  bool contains(int64_t x) const { return x >= 0 && static_cast<size_t>(x) < flag_.size() && flag_[x]; }
  // Returns true when x was not a member.
  bool insert(int32_t x) {
    if (flag_[x]) return false;
    flag_[x] = 1;
    ++count_;
    members_.push_back(x);
    sorted_ = sorted_ && (members_.size() < 2 || members_[members_.size() - 2] < x);
    return true;
  }
  // Returns true when x was a member.
  bool erase(int32_t x) {
    if (!contains(x)) return false;
    flag_[x] = 0;
    --count_;
    stale_ = true;
    return true;
  }
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  void clear() {
    for (int32_t x : members_) flag_[x] = 0;
    members_.clear();
    count_ = 0;
    sorted_ = true;
    stale_ = false;
  }

  // The members in ascending order. The reference stays valid until the next
  // insert, erase or clear; copy it to walk while changing the set.
  const std::vector<int32_t>& ascending() const {
    if (stale_ || !sorted_) {
      auto& m = members_;
      if (stale_) {
        m.erase(std::remove_if(m.begin(), m.end(), [&](int32_t x) { return !flag_[x]; }), m.end());
      }
      if (!sorted_ || stale_) {
        std::sort(m.begin(), m.end());
        m.erase(std::unique(m.begin(), m.end()), m.end());
      }
      stale_ = false;
      sorted_ = true;
    }
    return members_;
  }

 private:
  std::vector<uint8_t> flag_;
  mutable std::vector<int32_t> members_;  // may hold erased ids until the next walk
  size_t count_ = 0;
  mutable bool sorted_ = true;
  mutable bool stale_ = false;
};

}  // namespace tk
