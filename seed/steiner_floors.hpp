// The early stops of the two seed-tree searches: how a vertex ranks, and
// how low the price of a joining edge still to come can be (see
// steiner_search).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "seed/steiner_common.hpp"

namespace tk {

// A joining edge of h hops whose path weighs s in all (both ends' weights
// and its own) is priced h + 0.15 S / h, S = top h - s the path's shortfall
// from top, the largest edge weight there can be: the sum over its edges of
// top less the edge's weight, each at least `gap`, top less the heaviest
// weight there is. A vertex's shortfall, top depth - weight, only grows
// along a path, so a vertex ranks by minus it (a query vertex by 0).
//
// An edge seen from x, taken at depth d or deeper, meets y at depth d or
// deeper, or at d - 1 when x is at d. In the first case h >= 2d + 1 and S
// holds both ends' shortfalls at the depth and, past it, at least `gap` per
// hop. In the second h = 2d, S is both ends' shortfalls and the edge's,
// and it is also at least twice x's: x kept the heaviest of its parents'
// paths, and y offered it its own path and the edge. Only where no weight
// is outside [0, top] and no path weight can wrap does the bound hold.
//
// An edge weighs its trussness and at most `bonus` more: a hop further from
// a vertex whose edges' trussness is at most t the shortfall has grown by at
// least top - t - bonus, and by the gap.
struct AttrFloor {
  int32_t top = 0;
  int32_t gap = 0;
  bool holds = false;
  int32_t bonus = 0;
  static constexpr bool kStops = true;
  static constexpr bool kSkips = true;
  static constexpr bool kBelowByVertex = true;
  int64_t key(const SteinerNode& x, bool query) const {
    return query ? 0 : static_cast<int64_t>(x.path) - static_cast<int64_t>(top) * x.depth;
  }
  int64_t below(int64_t key) const { return holds ? key - gap : key; }
  int64_t below_at(int64_t key, int32_t t) const {
    if (!holds) return key;
    return key - std::max<int64_t>(gap, static_cast<int64_t>(top) - t - bonus);
  }
  double operator()(int32_t depth, int64_t key_a, int64_t key_b, int64_t key_up) const {
    if (!holds) return -std::numeric_limits<double>::infinity();
    const double g = gap, lack_a = -static_cast<double>(key_a);
    double least = std::numeric_limits<double>::infinity();
    if (key_up != kNoTop && depth > 0) {
      const double h = 2.0 * depth;
      least = h + 0.15 * std::max(2.0 * lack_a, lack_a - static_cast<double>(key_up) + g) / h;
    }
    if (key_b != kNoTop) {
      // h + 0.15 (lack_a + lack_b + (h - 2d) gap) / h over h >= 2d + 1 is
      // h + 0.15 gap + c / h, at its least at h = sqrt(c) when that is
      // further.
      const double h = 2.0 * depth + 1.0;
      const double c = 0.15 * (lack_a - static_cast<double>(key_b) - 2.0 * depth * g);
      least = std::min(least, (c > h * h ? 2.0 * std::sqrt(c) : h + c / h) + 0.15 * g);
    }
    return least;
  }
};

// A vertex ranks by its bottleneck, a query vertex above every trussness.
// An edge seen from a vertex taken at depth d joins one at depth d - 1
// (a path of 2d hops) or at d or more (2d + 1 hops or more), and its
// weakest trussness is at most the bottleneck of either end off the query.
struct TrussFloor {
  int32_t maxtruss = 0;
  static constexpr bool kStops = true;
  static constexpr bool kSkips = true;
  int64_t key(const SteinerNode& x, bool query) const { return query ? std::numeric_limits<int32_t>::max() : x.path; }
  static constexpr bool kBelowByVertex = false;
  int64_t below(int64_t key) const { return key; }
  int64_t below_at(int64_t key, int32_t) const { return key; }
  double operator()(int32_t depth, int64_t key_a, int64_t key_b, int64_t key_up) const {
    double least = std::numeric_limits<double>::infinity();
    const double hops = static_cast<double>(add32(depth, depth));
    if (key_up != kNoTop) least = hops + penalty(std::min(key_a, key_up));
    if (key_b != kNoTop) least = std::min(least, hops + 1.0 + penalty(std::min(key_a, key_b)));
    return least;
  }
  double penalty(int64_t weakest) const {
    return static_cast<double>(sub32(maxtruss, static_cast<int32_t>(weakest))) * 2.5;
  }
};

}  // namespace tk
