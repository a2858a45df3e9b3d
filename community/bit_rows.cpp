/*
 * Builds the rows of a community and searches them for connectivity. Building numbers the members,
 * sets two mirrored bits per edge, then fills one of two tables that lead from a pair of members
 * back to its edge. The search reads the present rows, so it sees edges dropped since the build.
 */
#include "community/bit_rows.hpp"

namespace tk {

void BitRows::build(const GraphStore& gs, const std::vector<int32_t>& members, const std::vector<int32_t>& edges) {
  // Must precede the new member list: it resets local_ through the old one.
  clear();
  const size_t n = members.size();
  members_ = members;
  eids_ = edges;
  words_ = (n + 63) / 64;
  for (size_t i = 0; i < n; ++i) local_[members[i]] = static_cast<int32_t>(i);
  full_.assign(n * words_, 0);
  ends_.resize(2 * edges.size());
  for (size_t j = 0; j < edges.size(); ++j) {
    const edge_pair p = gs.eg[edges[j]];
    const int32_t x = local_[p.first], y = local_[p.second];
    ends_[2 * j] = x;
    ends_[2 * j + 1] = y;
    full_[static_cast<size_t>(x) * words_ + static_cast<size_t>(y) / 64] |= uint64_t{1} << (y % 64);
    full_[static_cast<size_t>(y) * words_ + static_cast<size_t>(x) / 64] |= uint64_t{1} << (x % 64);
  }
  present_ = full_;
  // Four spare entries, because for_each_common writes four per word even when fewer bits are set.
  if (common_.size() < n + 4) common_.resize(n + 4);
  // At most eight cells per edge: 100 members take the square from 1250 edges up.
  if (n * n <= 8 * edges.size()) {
    if (grid_.size() < n * n) grid_.resize(n * n);
    squared_ = true;
    for (size_t j = 0; j < edges.size(); ++j) {
      const size_t x = static_cast<size_t>(ends_[2 * j]), y = static_cast<size_t>(ends_[2 * j + 1]);
      grid_[x * n + y] = static_cast<int32_t>(j);
      grid_[y * n + x] = static_cast<int32_t>(j);
    }
    return;
  }
  before_.resize(n * words_);
  start_.resize(n + 1);
  start_[0] = 0;
  for (size_t v = 0; v < n; ++v) {
    int32_t seen = 0;
    for (size_t w = 0; w < words_; ++w) {
      before_[v * words_ + w] = seen;
      seen += count_bits(full_[v * words_ + w]);
    }
    start_[v + 1] = start_[v] + seen;
  }
  slot_edge_.resize(static_cast<size_t>(start_[n]));
  for (size_t j = 0; j < edges.size(); ++j) {
    const int32_t x = ends_[2 * j], y = ends_[2 * j + 1];
    auto place = [&](int32_t a, int32_t b) {
      const size_t at = static_cast<size_t>(a) * words_ + static_cast<size_t>(b) / 64;
      // If a has neighbours 3, 70 and 75, then 75 lies in word 1 with one bit before it and one
      // below, hence slot start_[a] + 2.
      const uint64_t below = full_[at] & ((uint64_t{1} << (b % 64)) - 1);
      slot_edge_[static_cast<size_t>(start_[a] + before_[at] + count_bits(below))] = static_cast<int32_t>(j);
    };
    place(x, y);
    place(y, x);
  }
}

bool BitRows::joined(const std::vector<int32_t>& at) const {
  if (at.empty()) return true;
  seen_.assign(words_, 0);
  reached_.clear();
  const auto see = [&](int32_t x) {
    seen_[static_cast<size_t>(x) / 64] |= uint64_t{1} << (x % 64);
    reached_.push_back(x);
  };
  see(at[0]);
  // By index, since see() appends to the queue during the loop.
  for (size_t head = 0; head < reached_.size(); ++head) {
    const uint64_t* a = row(reached_[head]);
    for (size_t w = 0; w < words_; ++w) {
      // Masking out reached members queues each one once.
      uint64_t fresh = a[w] & ~seen_[w];
      while (fresh) {
        see(static_cast<int32_t>(w * 64 + static_cast<size_t>(std::countr_zero(fresh))));
        fresh &= fresh - 1;
      }
    }
  }
  for (int32_t x : at)
    if (!((seen_[static_cast<size_t>(x) / 64] >> (x % 64)) & 1)) return false;
  return true;
}

}  // namespace tk
