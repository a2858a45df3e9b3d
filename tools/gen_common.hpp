// What the generators share: a random stream that gives the same numbers on
// every machine, and the options of the seed and the output.
//
// The standard library's distributions are not used anywhere: their output
// may change between library versions, and a generated data set must be the
// same bytes wherever it is made from the same seed and parameters.
#pragma once

#include <cstdint>

#include "graph/options.hpp"

namespace tk::gen {

// splitmix64: one 64-bit word of state, every output a bijective mix of it.
struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed) {}
  uint64_t next() {
    uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n), n > 0; rejection keeps it exactly uniform.
  uint64_t below(uint64_t n) {
    const uint64_t limit = UINT64_MAX - UINT64_MAX % n;
    uint64_t x;
    do x = next();
    while (x >= limit);
    return x % n;
  }
  // Uniform in [lo, hi].
  int64_t between(int64_t lo, int64_t hi) { return lo + static_cast<int64_t>(below(static_cast<uint64_t>(hi - lo) + 1)); }
  // 53 random bits: compared against thresholds scaled by 2^53, which are
  // exact in double arithmetic, so no rounding can differ between machines.
  uint64_t bits53() { return next() >> 11; }
};

// A probability p in [0, 1] as a threshold for bits53(): true with chance p.
inline uint64_t threshold53(double p) { return static_cast<uint64_t>(p * 9007199254740992.0); }

// Derives independent streams from one seed (one per purpose), so that adding
// draws to one stage never shifts the numbers of another.
inline Rng stream(uint64_t seed, uint64_t purpose) {
  Rng r(seed ^ (purpose * 0xd1b54a32d192ed03ULL));
  r.next();
  return r;
}

// The options every generator takes.
inline constexpr Option kSeedOption{
    .kind = Option::kInt, .name = "seed", .value = "S", .help = "random seed", .def = "1", .lo = 0};
inline constexpr Option kOutOption{
    .kind = Option::kText, .name = "out", .value = "FILE", .help = "output file, \"-\" for standard output", .def = "-"};

}  // namespace tk::gen
