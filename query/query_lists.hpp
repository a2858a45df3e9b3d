// The queries' lists of ids, one per query, laid end to end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace tk {

// List i is items[offsets[i], offsets[i + 1]). One table for all lists, not a
// vector per query: a load then fills two arrays instead of allocating (and
// touching fresh memory for) a small block per query.
struct QueryLists {
  std::vector<size_t> offsets{0};
  std::vector<int32_t> items;

  QueryLists() = default;
  // Lists written out in place, a list each, not the two tables.
  QueryLists(std::initializer_list<std::vector<int32_t>> lists) {
    for (const std::vector<int32_t>& l : lists) push_back(l);
  }

  size_t size() const { return offsets.size() - 1; }
  bool empty() const { return size() == 0; }
  std::span<const int32_t> operator[](size_t i) const {
    return {items.data() + offsets[i], offsets[i + 1] - offsets[i]};
  }
  std::span<const int32_t> back() const { return (*this)[size() - 1]; }
  void push_back(std::span<const int32_t> ids) {
    items.insert(items.end(), ids.begin(), ids.end());
    offsets.push_back(items.size());
  }
  // Keeps the first n lists.
  void cut(size_t n) {
    offsets.resize(n + 1);
    items.resize(offsets.back());
  }
  bool operator==(const QueryLists&) const = default;
};

}  // namespace tk
