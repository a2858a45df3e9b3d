// gen_graph MODE [options]: deterministic synthetic graphs as edge lists.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "graph/cli.hpp"
#include "graph/textio.hpp"
#include "tools/gen_common.hpp"

namespace {

using tk::gen::Rng;

// One table serves both modes, so an option that belongs to a single mode must also be named in
// kRmatOnly or kClusteredOnly, from which params() refuses it in the other. scale has no default
// here because rmat_params() derives one from edges when it is not given.
const tk::Option kOptions[] = {
    tk::gen::kSeedOption,
    tk::gen::kOutOption,
    {.kind = tk::Option::kFlag,
     .name = "raw",
     .help = "also write repeats of earlier pairs (in either orientation, about one\n"
             "per four edges) and self-loops on vertices already named (about one\n"
             "per sixteen); dropping them gives exactly the output without --raw"},
    {.kind = tk::Option::kHeading, .help = "rmat options:"},
    {.kind = tk::Option::kInt,
     .name = "edges",
     .value = "M",
     .help = "distinct edges to write, self-loops and repeats excluded",
     .def = "1000000",
     .lo = 0,
     .hi = 1000000000},
    {.kind = tk::Option::kInt,
     .name = "scale",
     .value = "S",
     .help = "vertex ids below 2^S (default: the smallest S with 2^S * 16 >= M)",
     .lo = 1,
     .hi = 30},
    {.kind = tk::Option::kReal, .name = "a", .value = "A", .help = "quadrant chance a", .def = "0.57", .min = 0, .max = 1},
    {.kind = tk::Option::kReal, .name = "b", .value = "B", .help = "quadrant chance b", .def = "0.19", .min = 0, .max = 1},
    {.kind = tk::Option::kReal,
     .name = "c",
     .value = "C",
     .help = "quadrant chance c; d = 1-a-b-c",
     .def = "0.19",
     .min = 0,
     .max = 1},
    {.kind = tk::Option::kFlag,
     .name = "no-permute",
     .help = "keep the matrix ids (vertex 0 the largest hub); by default ids are\n"
             "shuffled by a random permutation of 0..2^S-1"},
    {.kind = tk::Option::kHeading, .help = "clustered options:"},
    {.kind = tk::Option::kInt, .name = "n", .value = "N", .help = "vertices", .def = "10000", .lo = 2, .hi = 2000000000},
    {.kind = tk::Option::kInt, .name = "group-min", .value = "A", .help = "smallest group", .def = "8", .lo = 2, .hi = 100000},
    {.kind = tk::Option::kInt, .name = "group-max", .value = "B", .help = "largest group", .def = "40", .lo = 2, .hi = 100000},
    {.kind = tk::Option::kReal, .name = "p-in", .value = "P", .help = "edge chance inside a group", .def = "0.6", .min = 0, .max = 1},
    {.kind = tk::Option::kReal,
     .name = "cover",
     .value = "F",
     .help = "share of the vertices placed in groups",
     .def = "0.5",
     .min = 0,
     .max = 1},
    {.kind = tk::Option::kReal,
     .name = "degree",
     .value = "D",
     .help = "average degree of the random backbone",
     .def = "4",
     .min = 0,
     .max = 1e6},
};

// seed, out and raw stand in neither list, since both modes use them.
const char* const kRmatOnly[] = {"edges", "scale", "a", "b", "c", "no-permute"};
const char* const kClusteredOnly[] = {"n", "group-min", "group-max", "p-in", "cover", "degree"};

const tk::ProgramInfo kInfo{
    "gen_graph", "MODE [options]",
    "Writes a synthetic undirected graph as an edge list, one pair \"a b\" per line. The same\n"
    "mode, options and seed give the same bytes on every machine.\n"
    "\n"
    "Modes:\n"
    "  rmat       recursive-matrix (power-law) graph: each edge picks one quadrant of the\n"
    "             adjacency matrix per level with chances a, b, c, d = 1-a-b-c\n"
    "  clustered  dense groups (random graphs with edge chance --p-in) laid over disjoint\n"
    "             sets of vertices, joined by a sparse random backbone\n"
    "\n"
    "Edges come in random order and orientation. A summary goes to standard error.\n"
    "Exit status 0 on success, 1 when the output cannot be written or the parameters\n"
    "admit too few distinct edges, 2 on a wrong command line.\n",
    1,
    kOptions};

// Set of undirected pairs as 64-bit keys (smaller id high); 0 marks a free
// slot, which no pair a < b can produce.
struct PairSet {
  // The length is a power of two, so that mask, one less, turns a hash into an index with a single
  // AND.
  std::vector<uint64_t> slot;
  uint64_t mask = 0;
  uint64_t size = 0;
  explicit PairSet(uint64_t expected) {
    // At least two slots per expected pair, so rmat(), which passes its full edge count, never has
    // to grow the table: 600 expected pairs give 2048 slots.
    uint64_t cap = 1024;
    while (cap < expected * 2) cap <<= 1;
    slot.assign(cap, 0);
    mask = cap - 1;
  }
  // Both orientations give one key: (3, 1) and (1, 3) become 1 << 32 | 3. Callers must drop a == b
  // first, since (0, 0) would give the mark of a free slot.
  static uint64_t key(int64_t a, int64_t b) {
    if (b < a) std::swap(a, b);
    return (static_cast<uint64_t>(a) << 32) | static_cast<uint64_t>(b);
  }
  // The index takes the low bits of the hash, and in a raw key those hold the larger id alone.
  // Mixing brings the smaller id into them, so that pairs sharing a hub do not crowd into one run
  // of slots.
  static uint64_t mix(uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    return k;
  }
  // True when the pair was not yet present.
  bool insert(uint64_t k) {
    // Keeping the table at most half full leaves free slots to end the probing below. With 1024
    // slots 512 pairs fit, and the next call grows the table even if its pair proves a repeat.
    if ((size + 1) * 2 > slot.size()) grow();
    uint64_t i = mix(k) & mask;
    while (slot[i] != 0) {
      if (slot[i] == k) return false;
      i = (i + 1) & mask;
    }
    slot[i] = k;
    ++size;
    return true;
  }
  // Every key is placed anew because its index depends on mask. The keys are known to be distinct,
  // so probing looks only for a free slot, and size stays as it is.
  void grow() {
    std::vector<uint64_t> old;
    old.swap(slot);
    slot.assign(old.size() * 2, 0);
    mask = slot.size() - 1;
    for (uint64_t k : old) {
      if (k == 0) continue;
      uint64_t i = mix(k) & mask;
      while (slot[i] != 0) i = (i + 1) & mask;
      slot[i] = k;
    }
  }
};

// Writes the distinct edges one by one; under --raw interleaves the noise,
// drawn from its own stream so the distinct edges are the same either way.
struct EdgeWriter {
  tk::OutFile out;
  bool raw = false;
  Rng noise{0};
  std::vector<std::pair<int32_t, int32_t>> seen;  // kept only under --raw
  // Lines written, noise included, so under --raw it can exceed the number of distinct edges.
  uint64_t pairs = 0;

  void pair(int64_t a, int64_t b) {
    out.put_int(a);
    out.put(' ');
    out.put_int(b);
    out.put('\n');
    ++pairs;
  }
  // Expects each undirected pair once and no self-loops; that is the caller's duty, kept through
  // PairSet, and not checked here.
  void edge(int32_t a, int32_t b) {
    pair(a, b);
    if (!raw) return;
    // Stored before any noise is drawn, so seen is not empty when its size goes to below(), which
    // needs n > 0.
    seen.emplace_back(a, b);
    if (noise.below(4) == 0) {
      // x and y are copies, so swapping them leaves the stored edge alone.
      auto [x, y] = seen[noise.below(seen.size())];
      if (noise.below(2)) std::swap(x, y);
      pair(x, y);
    }
    if (noise.below(16) == 0) {
      auto [x, y] = seen[noise.below(seen.size())];
      // The vertex comes from an edge already written, so the loop brings no new id into the file.
      int32_t v = noise.below(2) ? x : y;
      pair(v, v);
    }
  }
};

// d has no field: it is whatever a + b + c leave of 1.
struct RmatParams {
  int64_t M;
  int scale;
  double a, b, c;
  bool permute;
};

RmatParams rmat_params(const tk::Args& args) {
  RmatParams p;
  p.M = args.integer("edges");
  // For M = 1000000, 2^15 * 16 = 524288 is too small and 2^16 * 16 = 1048576 is enough, so the
  // scale is 16. M = 0 gives 1.
  int64_t def_scale = 1;
  while ((int64_t{1} << def_scale) * 16 < p.M) ++def_scale;
  p.scale = static_cast<int>(args.given("scale") ? args.integer("scale") : def_scale);
  p.a = args.real("a");
  p.b = args.real("b");
  p.c = args.real("c");
  p.permute = !args.flag("no-permute");
  if (p.a + p.b + p.c > 1.0) tk::usage_error(kInfo, "a + b + c must not exceed 1");
  return p;
}

// Samples matrix cells until M distinct pairs are found and writes each when first seen, so no
// edge list is held in memory. M = 0 writes nothing.
tk::Status rmat(const RmatParams& p, uint64_t seed, EdgeWriter& w) {
  const int64_t M = p.M;
  const int scale = p.scale;
  const double a = p.a, b = p.b, c = p.c;
  const bool permute = p.permute;

  const int64_t nv = int64_t{1} << scale;
  std::vector<int32_t> perm;
  if (permute) {
    Rng pr = tk::gen::stream(seed, 1);
    perm.resize(static_cast<size_t>(nv));
    for (int64_t i = 0; i < nv; ++i) perm[i] = static_cast<int32_t>(i);
    // Fisher-Yates shuffle: position i swaps with one of 0..i, itself included, as an unbiased
    // shuffle needs.
    for (int64_t i = nv - 1; i > 0; --i) std::swap(perm[i], perm[pr.below(static_cast<uint64_t>(i) + 1)]);
  }
  // Cumulative bounds, so one draw per level settles the quadrant. The default chances put them at
  // 0.57, 0.76 and 0.95 of the range, leaving the top 0.05 to d.
  const uint64_t ta = tk::gen::threshold53(a), tab = tk::gen::threshold53(a + b),
                 tabc = tk::gen::threshold53(a + b + c);

  Rng r = tk::gen::stream(seed, 2);
  PairSet set(static_cast<uint64_t>(M));
  // Repeats and self-loops count as samples too, so a matrix with too few reachable pairs ends in
  // an error instead of an endless loop.
  const int64_t max_samples = 64 * M + 1024;
  int64_t samples = 0;
  while (static_cast<int64_t>(set.size) < M) {
    if (samples == max_samples)
      return tk::Status::fail("only " + std::to_string(set.size) + " distinct edges after " +
                              std::to_string(samples) + " samples: raise --scale or lower --edges");
    ++samples;
    int64_t u = 0, v = 0;
    // Each level appends one bit to the row u and the column v. With scale 2, quadrant b and then
    // c gives u = 01 and v = 10, the pair (1, 2).
    for (int level = 0; level < scale; ++level) {
      const uint64_t x = r.bits53();
      u <<= 1;
      v <<= 1;
      if (x < ta) {
      } else if (x < tab) {
        v |= 1;
      } else if (x < tabc) {
        u |= 1;
      } else {
        u |= 1;
        v |= 1;
      }
    }
    if (u == v) continue;
    // The permutation is one-to-one, so distinct pairs stay distinct and u != v still holds. It
    // has its own stream, so --no-permute changes the names of the vertices but not the graph.
    if (permute) {
      u = perm[u];
      v = perm[v];
    }
    if (set.insert(PairSet::key(u, v))) w.edge(static_cast<int32_t>(u), static_cast<int32_t>(v));
  }
  std::fprintf(stderr, "gen_graph: rmat scale %d, %lld edges from %lld samples, %llu pairs written\n", scale,
               static_cast<long long>(M), static_cast<long long>(samples), static_cast<unsigned long long>(w.pairs));
  return {};
}

struct ClusteredParams {
  int64_t n, gmin, gmax;
  double pin, cover, degree;
};

ClusteredParams clustered_params(const tk::Args& args) {
  ClusteredParams p;
  p.n = args.integer("n");
  p.gmin = args.integer("group-min");
  p.gmax = args.integer("group-max");
  p.pin = args.real("p-in");
  p.cover = args.real("cover");
  p.degree = args.real("degree");
  // between() needs its lower bound not above the upper one.
  if (p.gmax < p.gmin) tk::usage_error(kInfo, "--group-max must not be below --group-min");
  return p;
}

// Collects all edges before writing any, because groups and backbone are made one after the other
// and must be mixed by a shuffle over the whole list.
void clustered(const ClusteredParams& p, uint64_t seed, EdgeWriter& w) {
  const int64_t n = p.n, gmin = p.gmin, gmax = p.gmax;
  const double pin = p.pin, cover = p.cover, degree = p.degree;

  // Groups are consecutive runs of a random order of the vertices.
  Rng pr = tk::gen::stream(seed, 1);
  std::vector<int32_t> order(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) order[i] = static_cast<int32_t>(i);
  for (int64_t i = n - 1; i > 0; --i) std::swap(order[i], order[pr.below(static_cast<uint64_t>(i) + 1)]);

  std::vector<std::pair<int32_t, int32_t>> edges;
  PairSet set(1024);
  Rng gr = tk::gen::stream(seed, 2);
  const uint64_t tin = tk::gen::threshold53(pin);
  const int64_t covered = static_cast<int64_t>(cover * static_cast<double>(n));
  int64_t groups = 0;
  for (int64_t start = 0; start < covered;) {
    // The last group may run past covered but not past n, where it is cut and can fall below gmin.
    // With covered = 50 and n = 100, a group of 20 starting at 45 ends at 65.
    const int64_t size = std::min(gr.between(gmin, gmax), n - start);
    for (int64_t i = start; i < start + size; ++i)
      for (int64_t j = i + 1; j < start + size; ++j)
        if (gr.bits53() < tin) {
          // The result needs no check: groups are disjoint and i < j, so no pair comes up twice.
          // The insert is there for the backbone, which must not repeat a group edge.
          set.insert(PairSet::key(order[i], order[j]));
          edges.emplace_back(order[i], order[j]);
        }
    start += size;
    ++groups;
  }
  Rng br = tk::gen::stream(seed, 3);
  // Each edge adds to two degrees, hence the half: degree 4 over 10000 vertices gives 20000
  // attempts. Loops and repeats are dropped without a new draw, so slightly fewer edges may
  // result.
  const int64_t backbone = static_cast<int64_t>(degree * static_cast<double>(n) / 2);
  for (int64_t k = 0; k < backbone; ++k) {
    const int32_t a = static_cast<int32_t>(br.below(static_cast<uint64_t>(n)));
    const int32_t b = static_cast<int32_t>(br.below(static_cast<uint64_t>(n)));
    if (a != b && set.insert(PairSet::key(a, b))) edges.emplace_back(a, b);
  }
  Rng sr = tk::gen::stream(seed, 4);
  // Stops at index 1, and an empty list ends at the first test.
  for (size_t i = edges.size(); i-- > 1;) std::swap(edges[i], edges[sr.below(i + 1)]);
  for (auto [a, b] : edges) {
    // Group edges follow the random vertex order and backbone edges the draw, so a coin flip gives
    // both kinds a random orientation.
    if (sr.below(2)) std::swap(a, b);
    w.edge(a, b);
  }
  std::fprintf(stderr, "gen_graph: clustered, %lld vertices, %lld groups, %zu edges, %llu pairs written\n",
               static_cast<long long>(n), static_cast<long long>(groups), edges.size(),
               static_cast<unsigned long long>(w.pairs));
}

// Only the member of the chosen mode, rp or cp, is filled; the other stays zeroed.
struct Params {
  bool rmat = true;
  uint64_t seed = 1;
  bool raw = false;
  RmatParams rp{};
  ClusteredParams cp{};
};

// The options of the other mode are refused, as they would be ignored.
Params params(const tk::Args& args) {
  Params p;
  const std::string& mode = args[0];
  if (mode != "rmat" && mode != "clustered") tk::usage_error(kInfo, "unknown mode '" + mode + "' (rmat or clustered)");
  p.rmat = mode == "rmat";
  // Must run before the mode's own values are read, and relies on given() telling an option typed
  // by the user from one that has only its default.
  for (const char* name : p.rmat ? std::span(kClusteredOnly) : std::span(kRmatOnly))
    if (args.given(name)) tk::usage_error(kInfo, "option --" + std::string(name) + " does not apply to " + mode);
  p.seed = static_cast<uint64_t>(args.integer("seed"));
  p.raw = args.flag("raw");
  if (p.rmat) p.rp = rmat_params(args);
  else p.cp = clustered_params(args);
  return p;
}

tk::Status generate(const Params& p, const std::string& out) {
  EdgeWriter w;
  w.raw = p.raw;
  // Stream 99 is apart from the streams 1 to 4 that the modes draw from, so noise cannot shift
  // their numbers.
  w.noise = tk::gen::stream(p.seed, 99);
  if (tk::Status st = w.out.open(out); !st.ok()) return st;
  if (p.rmat) {
    if (tk::Status st = rmat(p.rp, p.seed, w); !st.ok()) return st;
  } else {
    clustered(p.cp, p.seed, w);
  }
  // Reached only when the whole graph was written; a failed rmat() returns above without a commit.
  return w.out.commit();
}

}  // namespace

int main(int argc, char** argv) {
  const tk::Args args = tk::parse_command_line(kInfo, argc, argv);
  tk::check(kInfo, generate(params(args), args.text("out")));
  return 0;
}
