// gen_keywords (N | --graph EDGELIST) [options]: a deterministic keyword file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "graph/edge_list.hpp"
#include "tools/gen_common.hpp"

namespace {

using tk::gen::Rng;

const tk::ProgramInfo kInfo{
    "gen_keywords", "(N | --graph EDGELIST) [options]",
    "Writes a keyword file for the vertices 0..N-1: the record count R = N, then one record\n"
    "\"v c k1 .. kc\" per vertex with its c distinct keyword ids ascending. Keyword ids follow\n"
    "a Zipf-like law, the chance of id i proportional to 1/(i+1)^s, so the first few ids are\n"
    "very common and most are rare. The same parameters and seed give the same bytes on every\n"
    "machine.\n"
    "\n"
    "  N                vertex count\n"
    "  --graph FILE     take N (largest id + 1) from an edge list, and let vertices inherit\n"
    "                   keywords from their neighbours (see --homophily)\n"
    "  --per-vertex K   mean keywords per vertex; each vertex gets between K-K/2 and K+K/2\n"
    "                   (default 10)\n"
    "  --ids I          keyword ids 0..I-1 (default 100000, at most 1000001)\n"
    "  --exponent s     Zipf exponent, a multiple of 0.5 up to 4 (default 1)\n"
    "  --homophily P    with --graph: each keyword of v is, with chance P, copied from a random\n"
    "                   neighbour of smaller id that has keywords (default 0.5)\n"
    "  --seed S         random seed (default 1)\n"
    "  --out FILE       output file, \"-\" for standard output (default -)\n"
    "\n"
    "Exit status 0 on success, 1 when the graph cannot be read or the output written,\n"
    "2 on a wrong command line.\n",
    0};

// Weights 1/r^s with s a multiple of 1/2 need only products, one square root
// and one division, each rounded the same way by every IEEE machine; a power
// function from the maths library would not be.
std::vector<double> zipf_cumulative(int64_t ids, int halves) {
  std::vector<double> cum(static_cast<size_t>(ids));
  double total = 0;
  for (int64_t i = 0; i < ids; ++i) {
    const double r = static_cast<double>(i + 1);
    double p = 1;
    for (int k = 0; k < halves / 2; ++k) p *= r;
    if (halves % 2) p *= std::sqrt(r);
    total += 1.0 / p;
    cum[i] = total;
  }
  return cum;
}

int32_t zipf_draw(const std::vector<double>& cum, Rng& r) {
  const double u = static_cast<double>(r.bits53()) * (cum.back() / 9007199254740992.0);
  auto it = std::upper_bound(cum.begin(), cum.end(), u);
  if (it == cum.end()) --it;
  return static_cast<int32_t>(it - cum.begin());
}

}  // namespace

int main(int argc, char** argv) {
  tk::gen::Options o = tk::gen::parse_options(kInfo, argc, argv, {});
  const std::string graph = tk::gen::text_option(o, "graph", "");
  const int64_t K = tk::gen::int_option(o, "per-vertex", 10, 0, 100000);
  const int64_t ids = tk::gen::int_option(o, "ids", 100000, 1, 1000001);
  const double s = tk::gen::real_option(o, "exponent", 1, 0, 4);
  const double homophily = tk::gen::real_option(o, "homophily", 0.5, 0, 1);
  const uint64_t seed = static_cast<uint64_t>(tk::gen::int_option(o, "seed", 1, 0, INT64_MAX));
  const std::string out_path = tk::gen::text_option(o, "out", "-");
  tk::gen::finish_options(o, graph.empty() ? 1 : 0, graph.empty() ? 1 : 0);
  const int halves = static_cast<int>(s * 2);
  if (halves != s * 2) tk::gen::usage_error(kInfo, "--exponent must be a multiple of 0.5");

  int64_t n = 0;
  tk::GraphStore gs;
  if (graph.empty()) {
    const std::string& a = o.positional[0];
    char* end = nullptr;
    n = std::strtoll(a.c_str(), &end, 10);
    if (a.empty() || *end != '\0' || n < 0 || n > INT32_MAX) tk::gen::usage_error(kInfo, "N must be a vertex count");
  } else {
    tk::check(kInfo, tk::Readin_Graph(graph, gs));
    n = gs.n;
  }

  const std::vector<double> cum = zipf_cumulative(ids, halves);
  Rng count_rng = tk::gen::stream(seed, 1);
  Rng kw_rng = tk::gen::stream(seed, 2);
  Rng copy_rng = tk::gen::stream(seed, 3);
  const uint64_t tcopy = tk::gen::threshold53(homophily);
  const bool inherit = !graph.empty() && homophily > 0;

  // Keywords of the vertices written so far, kept only to inherit from.
  std::vector<uint32_t> koff(1, 0);
  std::vector<int32_t> kall;

  tk::gen::Sink out;
  tk::check(kInfo, out.open(out_path));
  out.put_int(n);
  out.put('\n');
  std::vector<int32_t> mine;
  for (int64_t v = 0; v < n; ++v) {
    const int64_t c = K == 0 ? 0 : count_rng.between(K - K / 2, K + K / 2);
    mine.clear();
    std::span<const tk::endpoint> lower;
    if (inherit) {
      std::span<const tk::endpoint> a = tk::adj(gs, static_cast<int32_t>(v));
      auto split = std::lower_bound(a.begin(), a.end(), static_cast<int32_t>(v),
                                    [](const tk::endpoint& e, int32_t x) { return e.u < x; });
      lower = a.subspan(0, static_cast<size_t>(split - a.begin()));
    }
    for (int64_t j = 0; j < c; ++j) {
      // A repeat is drawn again a few times; with few ids a vertex may end
      // with fewer keywords than drawn rather than loop for long.
      for (int attempt = 0; attempt < 32; ++attempt) {
        int32_t x = -1;
        if (!lower.empty() && copy_rng.bits53() < tcopy) {
          const int32_t u = lower[copy_rng.below(lower.size())].u;
          const uint32_t b = koff[u], e = koff[u + 1];
          if (e > b) x = kall[b + copy_rng.below(e - b)];
        }
        if (x < 0) x = zipf_draw(cum, kw_rng);
        if (std::find(mine.begin(), mine.end(), x) == mine.end()) {
          mine.push_back(x);
          break;
        }
      }
    }
    std::sort(mine.begin(), mine.end());
    if (inherit) {
      kall.insert(kall.end(), mine.begin(), mine.end());
      koff.push_back(static_cast<uint32_t>(kall.size()));
    }
    out.put_int(v);
    out.put(' ');
    out.put_int(static_cast<int64_t>(mine.size()));
    for (int32_t x : mine) {
      out.put(' ');
      out.put_int(x);
    }
    out.put('\n');
  }
  tk::Status st = out.commit();
  if (!st.ok()) {
    out.file.discard();
    tk::fail(kInfo, st);
  }
  return 0;
}
