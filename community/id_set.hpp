// A set of ids from a fixed universe: constant-time membership, insertion
// and erasure through a flag bit per id (eight times denser than a byte, so
// that the flags of a large community stay in cache), and ascending walks
// over the members.
// Work is proportional to the members, never to the universe, so a set can
// be reused from query to query on a graph of any size.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace tk {

class IdSet {
 public:
  IdSet() = default;
  explicit IdSet(size_t universe) : flag_((universe + 63) / 64, 0), universe_(universe) {}
  void resize_universe(size_t universe) {
    clear();
    flag_.assign((universe + 63) / 64, 0);
    universe_ = universe;
  }
  size_t universe() const { return universe_; }

  bool contains(int64_t x) const { return x >= 0 && static_cast<size_t>(x) < universe_ && has(x); }
  // contains() for an id known to be in the universe, without a branch.
  bool contains_unchecked(int64_t x) const { return has(x); }
  // x is about to be looked up (in the universe).
  void fetch_ahead(int64_t x) const { __builtin_prefetch(flag_.data() + (static_cast<size_t>(x) >> 6)); }
  // Returns true when x was not a member.
  bool insert(int32_t x) {
    if (has(x)) return false;
    flag_[static_cast<size_t>(x) >> 6] |= bit(x);
    ++count_;
    members_.push_back(x);
    sorted_ = sorted_ && (members_.size() < 2 || members_[members_.size() - 2] < x);
    return true;
  }
  // Returns true when x was a member.
  bool erase(int32_t x) {
    if (!contains(x)) return false;
    flag_[static_cast<size_t>(x) >> 6] &= ~bit(x);
    --count_;
    stale_ = true;
    return true;
  }
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  void clear() {
    for (int32_t x : members_) flag_[static_cast<size_t>(x) >> 6] = 0;
    members_.clear();
    count_ = 0;
    sorted_ = true;
    stale_ = false;
  }

  // f(x) for every member, in no set order and without sorting: for walks
  // whose outcome does not depend on the order. A member that left and came
  // back may be met twice.
  template <typename F>
  void each(F&& f) const {
    for (int32_t x : members_)
      if (has(x)) f(x);
  }

  // The members in ascending order. The reference stays valid until the next
  // insert, erase or clear; copy it to walk while changing the set.
  const std::vector<int32_t>& ascending() const {
    if (stale_ || !sorted_) {
      auto& m = members_;
      // When the flag words are few beside the members, reading them
      // gives the members ascending, once each, for less than a sort.
      if (flag_.size() <= 4 * count_) {
        m.clear();
        for (size_t w = 0; w < flag_.size(); ++w)
          for (uint64_t bits = flag_[w]; bits != 0; bits &= bits - 1)
            m.push_back(static_cast<int32_t>(w * 64 + static_cast<size_t>(std::countr_zero(bits))));
        stale_ = false;
        sorted_ = true;
        return members_;
      }
      if (stale_) {
        m.erase(std::remove_if(m.begin(), m.end(), [&](int32_t x) { return !has(x); }), m.end());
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
  static uint64_t bit(int64_t x) { return uint64_t{1} << (x & 63); }
  bool has(int64_t x) const { return (flag_[static_cast<size_t>(x) >> 6] >> (x & 63)) & 1; }

  std::vector<uint64_t> flag_;
  size_t universe_ = 0;
  mutable std::vector<int32_t> members_;  // may hold erased ids until the next walk
  size_t count_ = 0;
  mutable bool sorted_ = true;
  mutable bool stale_ = false;
};

}  // namespace tk
