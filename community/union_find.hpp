// Union-find over vertex ids, and the weighted edge record that the tree
// builders sort for Kruskal's algorithm.
#pragma once

#include <cstdint>
#include <vector>

namespace tk {

struct comp_rec {
  int32_t parent;
  int32_t rank;
  int32_t count;  // valid at a root: query vertices in the set
};

inline void Init(std::vector<comp_rec>& comp, int32_t x, int32_t value) { comp[x] = comp_rec{x, 0, value}; }

inline int32_t Find_Father(std::vector<comp_rec>& comp, int32_t x) {
  int32_t r = x;
  while (comp[r].parent != r) r = comp[r].parent;
  while (comp[x].parent != r) {
    int32_t p = comp[x].parent;
    comp[x].parent = r;
    x = p;
  }
  return r;
}

// On equal ranks the root of b's set becomes the root.
inline void Union(std::vector<comp_rec>& comp, int32_t a, int32_t b) {
  int32_t ra = Find_Father(comp, a), rb = Find_Father(comp, b);
  if (ra == rb) return;
  if (comp[ra].rank > comp[rb].rank) {
    comp[rb].parent = ra;
    comp[ra].count += comp[rb].count;
  } else {
    comp[ra].parent = rb;
    comp[rb].count += comp[ra].count;
    if (comp[ra].rank == comp[rb].rank) ++comp[rb].rank;
  }
}

struct weigthed_edge {
  int32_t first;
  int32_t second;
  double weight;
};

inline bool operator<(const weigthed_edge& a, const weigthed_edge& b) { return a.weight < b.weight; }

}  // namespace tk
