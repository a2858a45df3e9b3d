// gen_planted: attributed graphs with planted communities, for trying the
// three programs and judging their answers against a known truth.
//
// The graph follows a power-law degree sequence. Every vertex belongs to one
// planted community; most of its degree stays inside, built from triangles
// (half of them closing paths that already exist, so internal edges share
// triangles and the communities are trusses above the background), and the
// rest pairs up at random with vertices of other communities. Each community
// has a few topic keywords that its members carry with high probability;
// every vertex also carries background keywords drawn Zipf-like from a wide
// id range, and now and then a topic keyword of a foreign community.
//
// Only integer arithmetic (and the correctly rounded square root) decides
// anything, so a seed and a size give the same bytes on every machine.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "graph/cli.hpp"
#include "graph/textio.hpp"
#include "tools/gen_common.hpp"

namespace {

__extension__ typedef unsigned __int128 u128;

const tk::Option kOptions[] = {
    {.kind = tk::Option::kText,
     .name = "out",
     .value = "DIR",
     .help = "output folder (created): edges.txt, keywords.txt, communities.txt,\n"
             "queries.txt, queries.truth"},
    tk::gen::kSeedOption,
    {.kind = tk::Option::kInt,
     .name = "size",
     .value = "S",
     .help = "about 100*S vertices and 1000*S edges",
     .def = "10",
     .lo = 1,
     .hi = 100000},
    {.kind = tk::Option::kInt,
     .name = "vertices",
     .value = "N",
     .help = "vertex count (overrides --size)",
     .lo = 20,
     .hi = 50000000},
    {.kind = tk::Option::kInt,
     .name = "edges",
     .value = "M",
     .help = "edge target (overrides --size); the result comes within a few percent",
     .lo = 20,
     .hi = 500000000},
    {.kind = tk::Option::kInt,
     .name = "mixing",
     .value = "P",
     .help = "percent of each vertex's degree that leaves its community",
     .def = "10",
     .lo = 0,
     .hi = 90},
    {.kind = tk::Option::kInt, .name = "queries", .value = "Q", .help = "number of queries", .def = "100", .lo = 0, .hi = 1000000},
};

const tk::ProgramInfo kInfo{
    "gen_planted", "--out DIR [options]",
    "Generates an attributed graph with planted communities and queries drawn from them.\n"
    "\n"
    "communities.txt holds one planted community per line (vertex ids ascending); line i+1 is\n"
    "community i. queries.txt is a query file: per query one to three members of one community\n"
    "and one to three of its topic keywords. queries.truth holds, one per line, the community\n"
    "each query was drawn from.\n",
    0,
    kOptions};

// The tools' splitmix64 stream; draws here scale by the high half of a
// 128-bit product rather than by rejection.
struct Rng : tk::gen::Rng {
  using tk::gen::Rng::Rng;
  uint64_t below(uint64_t n) { return static_cast<uint64_t>((static_cast<u128>(next()) * n) >> 64); }
  bool percent(uint64_t p) { return below(100) < p; }
};

// A discrete distribution over lo..lo+size-1 by cumulative integer weights.
struct Table {
  int64_t lo = 0;
  std::vector<uint64_t> cum;
};

int64_t draw(const Table& t, Rng& r) {
  uint64_t x = r.below(t.cum.back());
  return t.lo + (std::upper_bound(t.cum.begin(), t.cum.end(), x) - t.cum.begin());
}

// Weight of k under k^-2.5, as an integer (products and one division only,
// each correctly rounded, so no platform can differ).
uint64_t weight_25(int64_t k) {
  double x = static_cast<double>(k);
  return static_cast<uint64_t>(1099511627776.0 / (x * x * std::sqrt(x))) + 1;
}

Table power_table(int64_t lo, int64_t hi, uint64_t (*weight)(int64_t)) {
  Table t;
  t.lo = lo;
  uint64_t acc = 0;
  for (int64_t k = lo; k <= hi; ++k) t.cum.push_back(acc += weight(k));
  return t;
}

uint64_t weight_15(int64_t k) {
  double x = static_cast<double>(k);
  return static_cast<uint64_t>(1099511627776.0 / (x * std::sqrt(x))) + 1;
}
uint64_t weight_1(int64_t k) { return (uint64_t{1} << 40) / static_cast<uint64_t>(k) + 1; }

struct Params {
  std::string out;
  uint64_t seed = 1;
  int64_t vertices = 0, edges = 0, mixing = 10, queries = 100;
};

Params params(const tk::Args& args) {
  Params p;
  p.out = args.text("out");
  if (p.out.empty()) tk::usage_error(kInfo, "--out DIR is required");
  p.seed = static_cast<uint64_t>(args.integer("seed"));
  const int64_t size = args.integer("size");
  p.vertices = args.given("vertices") ? args.integer("vertices") : 100 * size;
  p.edges = args.given("edges") ? args.integer("edges") : 1000 * size;
  p.edges = std::min(p.edges, p.vertices * (p.vertices - 1) / 8);  // leave the communities room to be denser than the whole
  p.mixing = args.integer("mixing");
  p.queries = args.integer("queries");
  return p;
}

struct Planted {
  int32_t n = 0;
  std::vector<int32_t> community;              // per vertex
  std::vector<std::vector<int32_t>> members;   // per community, ascending
  std::vector<std::vector<int32_t>> topics;    // per community
  std::vector<std::pair<int32_t, int32_t>> edges;
  std::vector<std::vector<int32_t>> keywords;  // per vertex, ascending
};

struct EdgeSet {
  std::unordered_set<uint64_t> keys;
  std::vector<std::pair<int32_t, int32_t>>& edges;
  std::vector<std::vector<int32_t>>& nbr;  // internal neighbours, for closing paths
  bool add(int32_t a, int32_t b, bool internal) {
    if (a == b) return false;
    if (a > b) std::swap(a, b);
    if (!keys.insert(static_cast<uint64_t>(a) << 32 | static_cast<uint32_t>(b)).second) return false;
    edges.emplace_back(a, b);
    if (internal) {
      nbr[a].push_back(b);
      nbr[b].push_back(a);
    }
    return true;
  }
};

// Community sizes k^-1.5 between ten and a few thousand, summing to n.
std::vector<int32_t> community_sizes(int32_t n, Rng& rng) {
  const int32_t smin = 10;
  const int32_t smax = std::max(2 * smin, std::min<int32_t>(3000, n / 4));
  Table t = power_table(smin, smax, weight_15);
  std::vector<int32_t> sizes;
  int32_t left = n;
  while (left > 0) {
    int32_t s = static_cast<int32_t>(draw(t, rng));
    if (left - s < smin) s = left;
    sizes.push_back(s);
    left -= s;
  }
  // Largest first: high-degree vertices look for room from the front.
  std::sort(sizes.begin(), sizes.end(), std::greater<>());
  return sizes;
}

// A degree sequence k^-2.5 whose sum is exactly 2 * edges.
std::vector<int32_t> degree_sequence(int32_t n, int64_t edges, Rng& rng) {
  const int64_t target = 2 * edges;
  const int64_t mean = std::max<int64_t>(2, target / n);
  const int64_t dmax = std::min<int64_t>(n - 1, std::max<int64_t>(3 * mean, n / 10));
  int64_t dmin = 1;
  for (int64_t k = 1; k < dmax; ++k) {  // the smallest minimum whose mean reaches the target
    u128 sw = 0, skw = 0;
    for (int64_t d = k; d <= dmax; ++d) {
      sw += weight_25(d);
      skw += static_cast<u128>(weight_25(d)) * d;
    }
    dmin = k;
    if (skw >= sw * static_cast<u128>(target) / n) break;
  }
  Table t = power_table(dmin, dmax, weight_25);
  std::vector<int32_t> deg(n);
  int64_t sum = 0;
  for (auto& d : deg) sum += d = static_cast<int32_t>(draw(t, rng));
  while (sum < target) {
    int32_t v = static_cast<int32_t>(rng.below(n));
    if (deg[v] < dmax) ++deg[v], ++sum;
  }
  while (sum > target) {
    int32_t v = static_cast<int32_t>(rng.below(n));
    if (deg[v] > dmin) --deg[v], --sum;
  }
  return deg;
}

void build_graph(Planted& p, int64_t edges, int64_t mixing, Rng& rng) {
  const int32_t n = p.n;
  std::vector<int32_t> sizes = community_sizes(n, rng);
  std::vector<int32_t> deg = degree_sequence(n, edges, rng);
  std::vector<int32_t> din(n), dext(n);
  for (int32_t v = 0; v < n; ++v) {
    dext[v] = static_cast<int32_t>((deg[v] * mixing + 50) / 100);
    din[v] = deg[v] - dext[v];
  }

  // Vertices by internal degree, largest first, each into a random community
  // that has room for its internal degree, so hubs sit in large communities.
  const int32_t C = static_cast<int32_t>(sizes.size());
  p.members.assign(C, {});
  p.community.assign(n, -1);
  std::vector<int32_t> order(n);
  for (int32_t v = 0; v < n; ++v) order[v] = v;
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return din[a] > din[b]; });
  int32_t fit = 0;  // communities 0..fit-1 are big enough for the current vertex
  for (int32_t v : order) {
    while (fit < C && sizes[fit] - 1 >= std::min(din[v], sizes[0] - 1)) ++fit;
    int32_t c = -1;
    for (int tries = 0; tries < 32 && c < 0; ++tries) {
      int32_t x = static_cast<int32_t>(rng.below(std::max(fit, 1)));
      if (static_cast<int32_t>(p.members[x].size()) < sizes[x]) c = x;
    }
    for (int32_t x = 0; c < 0; ++x)
      if (static_cast<int32_t>(p.members[x].size()) < sizes[x]) c = x;
    p.members[c].push_back(v);
    p.community[v] = c;
    int32_t room = sizes[c] - 1;
    if (din[v] > room) dext[v] += din[v] - room, din[v] = room;
  }

  std::vector<std::vector<int32_t>> nbr(n);
  EdgeSet es{{}, p.edges, nbr};
  es.keys.reserve(static_cast<size_t>(edges) * 2);

  for (int32_t c = 0; c < C; ++c) {
    auto& mem = p.members[c];
    std::sort(mem.begin(), mem.end());
    Table t;
    uint64_t acc = 0;
    int64_t budget = 0, made = 0;
    for (int32_t v : mem) {
      t.cum.push_back(acc += static_cast<uint64_t>(std::max(din[v], 1)));
      budget += din[v];
    }
    budget /= 2;
    auto pick = [&]() { return mem[draw(t, rng)]; };
    // A neighbour of x inside the community, or a weighted member when x has none.
    auto near = [&](int32_t x) { return !nbr[x].empty() && rng.percent(50) ? nbr[x][rng.below(nbr[x].size())] : pick(); };
    auto triangle = [&](int32_t a, int32_t b, int32_t x) {
      if (a == b || b == x || a == x) return;
      made += es.add(a, b, true);
      made += es.add(b, x, true);
      made += es.add(a, x, true);
    };
    // Every member in at least one triangle first, then triangles until the
    // internal degrees are spent.
    for (int32_t a : mem)
      for (int tries = 0; tries < 8 && nbr[a].size() < 2; ++tries) {
        int32_t b = pick();
        triangle(a, b, near(b));
      }
    for (int64_t tries = 0; made < budget && tries < 40 * budget + 100; ++tries) {
      int32_t a = pick();
      int32_t b = near(a);
      triangle(a, b, near(b));
    }
  }

  // External stubs paired at random; pairs inside one community, loops and
  // repeats go back into the pool for another round.
  std::vector<int32_t> stubs;
  for (int32_t v = 0; v < n; ++v) stubs.insert(stubs.end(), dext[v], v);
  for (int round = 0; round < 6 && stubs.size() >= 2; ++round) {
    for (size_t i = stubs.size() - 1; i > 0; --i) std::swap(stubs[i], stubs[rng.below(i + 1)]);
    std::vector<int32_t> rest;
    for (size_t i = 0; i + 1 < stubs.size(); i += 2) {
      int32_t a = stubs[i], b = stubs[i + 1];
      if (p.community[a] == p.community[b] || !es.add(a, b, false)) {
        rest.push_back(a);
        rest.push_back(b);
      }
    }
    stubs.swap(rest);
  }
  std::sort(p.edges.begin(), p.edges.end());
}

void assign_keywords(Planted& p, Rng& rng) {
  const int32_t n = p.n;
  const int32_t C = static_cast<int32_t>(p.members.size());
  const int32_t background = std::min<int32_t>(800000, std::max<int32_t>(20000, 10 * n));
  Table zipf = power_table(1, background, weight_1);
  int32_t next_topic = background;
  p.topics.assign(C, {});
  for (auto& t : p.topics)
    for (int j = 0, k = 3 + static_cast<int>(rng.below(3)); j < k; ++j) t.push_back(next_topic++);
  p.keywords.assign(n, {});
  for (int32_t v = 0; v < n; ++v) {
    auto& kw = p.keywords[v];
    const auto& topics = p.topics[p.community[v]];
    for (size_t j = 0; j < topics.size(); ++j)  // 90%, 80%, 70% ... for the first, second ... topic
      if (rng.percent(90 - 10 * j)) kw.push_back(topics[j]);
    if (rng.percent(10)) {
      const auto& other = p.topics[rng.below(C)];
      kw.push_back(other[rng.below(other.size())]);
    }
    for (int j = 0, k = 1 + static_cast<int>(rng.below(6)); j < k; ++j) kw.push_back(static_cast<int32_t>(draw(zipf, rng) - 1));
    std::sort(kw.begin(), kw.end());
    kw.erase(std::unique(kw.begin(), kw.end()), kw.end());
  }
}

// k distinct entries of `from`, in drawing order.
std::vector<int32_t> distinct_sample(const std::vector<int32_t>& from, size_t k, Rng& rng) {
  std::vector<int32_t> out;
  k = std::min(k, from.size());
  while (out.size() < k) {
    int32_t x = from[rng.below(from.size())];
    if (std::find(out.begin(), out.end(), x) == out.end()) out.push_back(x);
  }
  return out;
}

void put_ids(tk::OutFile& f, const std::vector<int32_t>& v) {
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) f.put(' ');
    f.put_int(v[i]);
  }
}

// The five files of a run, opened before the work and committed together,
// so that a failed run leaves an older set in the folder as it was.
struct Outputs {
  tk::OutFile edges, keywords, communities, queries, truth;
};

tk::Status open_outputs(const std::string& dir, Outputs& o) {
  const std::pair<tk::OutFile*, const char*> files[] = {{&o.edges, "edges.txt"},
                                                        {&o.keywords, "keywords.txt"},
                                                        {&o.communities, "communities.txt"},
                                                        {&o.queries, "queries.txt"},
                                                        {&o.truth, "queries.truth"}};
  for (auto [f, name] : files)
    if (auto st = f->open(dir + "/" + name); !st.ok()) return st;
  return {};
}

void write_edges(const Planted& p, tk::OutFile& f) {
  for (auto [a, b] : p.edges) {
    f.put_int(a);
    f.put(' ');
    f.put_int(b);
    f.put('\n');
  }
}

void write_keywords(const Planted& p, tk::OutFile& f) {
  f.put_int(p.n);
  f.put('\n');
  for (int32_t v = 0; v < p.n; ++v) {
    f.put_int(v);
    f.put(' ');
    f.put_int(static_cast<int64_t>(p.keywords[v].size()));
    f.put(' ');
    put_ids(f, p.keywords[v]);
    f.put('\n');
  }
}

void write_communities(const Planted& p, tk::OutFile& f) {
  for (const auto& mem : p.members) {
    put_ids(f, mem);
    f.put('\n');
  }
}

// The queries and, line by line, the community each was drawn from.
void write_queries(const Planted& p, int64_t queries, tk::OutFile& f, tk::OutFile& truth, Rng& rng) {
  f.put_int(queries);
  f.put('\n');
  for (int64_t i = 0; i < queries; ++i) {
    int32_t c = static_cast<int32_t>(rng.below(p.members.size()));
    auto qv = distinct_sample(p.members[c], 1 + rng.below(3), rng);
    auto qk = distinct_sample(p.topics[c], 1 + rng.below(3), rng);
    f.put_int(static_cast<int64_t>(qv.size()));
    f.put(' ');
    f.put_int(static_cast<int64_t>(qk.size()));
    f.put('\n');
    put_ids(f, qv);
    f.put('\n');
    put_ids(f, qk);
    f.put('\n');
    truth.put_int(c);
    truth.put('\n');
  }
}

// Made before the work, so that an unusable folder fails at once.
tk::Status make_folder(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return tk::Status::fail(dir + ": cannot create: " + ec.message());
  return {};
}

tk::Status write_all(const Planted& p, int64_t queries, Outputs& o, Rng& rng) {
  write_edges(p, o.edges);
  write_keywords(p, o.keywords);
  write_communities(p, o.communities);
  write_queries(p, queries, o.queries, o.truth, rng);
  return tk::commit_together({&o.edges, &o.keywords, &o.communities, &o.queries, &o.truth});
}

void report(const Planted& p, const Params& o) {
  size_t smin = SIZE_MAX, smax = 0;
  for (const auto& mem : p.members) smin = std::min(smin, mem.size()), smax = std::max(smax, mem.size());
  std::printf("%d vertices, %zu edges, %zu communities of %zu to %zu vertices, %lld queries in %s\n", p.n,
              p.edges.size(), p.members.size(), smin, smax, static_cast<long long>(o.queries), o.out.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const tk::Args args = tk::parse_command_line(kInfo, argc, argv);
  const Params o = params(args);
  tk::check(kInfo, make_folder(o.out));
  Outputs files;
  tk::check(kInfo, open_outputs(o.out, files));
  Rng rng{o.seed};
  Planted p;
  p.n = static_cast<int32_t>(o.vertices);
  build_graph(p, o.edges, o.mixing, rng);
  assign_keywords(p, rng);
  tk::check(kInfo, write_all(p, o.queries, files, rng));
  report(p, o);
  return 0;
}
