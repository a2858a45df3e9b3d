// gen_keywords (N | --graph EDGELIST) [options]: a deterministic keyword file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "graph/cli.hpp"
#include "graph/edge_list.hpp"
#include "graph/same_file.hpp"
#include "graph/textio.hpp"
#include "tools/gen_common.hpp"

namespace {

using tk::gen::Rng;

// N has no entry because it is a positional argument; params() sees to it that exactly one of N
// and --graph is present.
const tk::Option kOptions[] = {
    {.kind = tk::Option::kText,
     .name = "graph",
     .value = "FILE",
     .help = "take N (largest id + 1) from an edge list, and let vertices inherit\n"
             "keywords from their neighbours (see --homophily)"},
    {.kind = tk::Option::kInt,
     .name = "per-vertex",
     .value = "K",
     .help = "mean keywords per vertex; each vertex gets between K-K/2 and K+K/2",
     .def = "10",
     .lo = 0,
     .hi = 100000},
    {.kind = tk::Option::kInt, .name = "ids", .value = "I", .help = "keyword ids 0..I-1", .def = "100000", .lo = 1, .hi = 1000001},
    {.kind = tk::Option::kReal,
     .name = "exponent",
     .value = "s",
     .help = "Zipf exponent, a multiple of 0.5 up to 4",
     .def = "1",
     .min = 0,
     .max = 4},
    {.kind = tk::Option::kReal,
     .name = "homophily",
     .value = "P",
     .help = "with --graph: each keyword of v is, with chance P, copied from a random\n"
             "neighbour of smaller id that has keywords",
     .def = "0.5",
     .min = 0,
     .max = 1},
    tk::gen::kSeedOption,
    tk::gen::kOutOption,
};

const tk::ProgramInfo kInfo{
    "gen_keywords", "(N | --graph EDGELIST) [options]",
    "Writes a keyword file for the vertices 0..N-1: the record count R = N, then one record\n"
    "\"v c k1 .. kc\" per vertex with its c distinct keyword ids ascending. Keyword ids follow\n"
    "a Zipf-like law, the chance of id i proportional to 1/(i+1)^s, so the first few ids are\n"
    "very common and most are rare. The same parameters and seed give the same bytes on every\n"
    "machine.\n"
    "\n"
    "  N                vertex count\n"
    "\n"
    "Exit status 0 on success, 1 when the graph cannot be read or the output written,\n"
    "2 on a wrong command line.\n",
    0,
    kOptions,
    1};

// Weights 1/r^s with s a multiple of 1/2 need only products, one square root
// and one division, each rounded the same way by every IEEE machine; a power
// function from the maths library would not be.
std::vector<double> zipf_cumulative(int64_t ids, int halves) {
  std::vector<double> cum(static_cast<size_t>(ids));
  double total = 0;
  // cum[i] is the sum of the weights of ids 0..i. For three ids and exponent 1 the weights 1, 1/2
  // and 1/3 give about 1, 1.5 and 1.83.
  for (int64_t i = 0; i < ids; ++i) {
    const double r = static_cast<double>(i + 1);
    double p = 1;
    // Whole powers come from products and an odd half from one square root: exponent 1.5 is halves
    // = 3, so r = 4 gives 4 * 2 = 8 and the weight 1/8.
    for (int k = 0; k < halves / 2; ++k) p *= r;
    if (halves % 2) p *= std::sqrt(r);
    total += 1.0 / p;
    cum[i] = total;
  }
  return cum;
}

// Scales 53 random bits to the total weight and takes the first id whose running sum exceeds the
// result. With sums 1, 1.5 and 1.83, u = 1.2 gives id 1. cum must not be empty.
int32_t zipf_draw(const std::vector<double>& cum, Rng& r) {
  const double u = static_cast<double>(r.bits53()) * (cum.back() / 9007199254740992.0);
  auto it = std::upper_bound(cum.begin(), cum.end(), u);
  // Rounding may lift u to the total itself, which no sum exceeds; the last id is then taken.
  if (it == cum.end()) --it;
  return static_cast<int32_t>(it - cum.begin());
}

struct Params {
  std::string graph;
  int64_t n = 0;  // without --graph
  int64_t K = 10, ids = 100000;
  int halves = 2;  // the exponent in halves
  double homophily = 0.5;
  uint64_t seed = 1;
};

Params params(const tk::Args& args) {
  Params p;
  p.graph = args.text("graph");
  // True when both or neither of N and --graph are present; the message tells the two cases apart.
  if (p.graph.empty() == args.positional.empty())
    tk::usage_error(kInfo, p.graph.empty() ? "missing argument N" : "unexpected argument '" + args[0] + "' beside --graph");
  p.K = args.integer("per-vertex");
  p.ids = args.integer("ids");
  const double s = args.real("exponent");
  // The cast cuts off any fraction, so the comparison below finds it: 1.5 gives 3 and passes,
  // while 1.3 gives 2 against 2.6 and is refused.
  p.halves = static_cast<int>(s * 2);
  if (p.halves != s * 2) tk::usage_error(kInfo, "--exponent must be a multiple of 0.5");
  p.homophily = args.real("homophily");
  p.seed = static_cast<uint64_t>(args.integer("seed"));
  if (p.graph.empty()) {
    const std::string& a = args[0];
    char* end = nullptr;
    p.n = std::strtoll(a.c_str(), &end, 10);
    // Rejects trailing characters and an empty argument. A number too large for strtoll comes back
    // as its largest value, so the INT32_MAX bound catches that as well.
    if (a.empty() || *end != '\0' || p.n < 0 || p.n > INT32_MAX) tk::usage_error(kInfo, "N must be a vertex count");
  }
  return p;
}

void put_record(tk::OutFile& out, int64_t v, const std::vector<int32_t>& kws) {
  out.put_int(v);
  out.put(' ');
  // Counts what was really collected, which may be less than the number drawn for the vertex.
  out.put_int(static_cast<int64_t>(kws.size()));
  for (int32_t x : kws) {
    out.put(' ');
    out.put_int(x);
  }
  out.put('\n');
}

// With --graph, gs is its graph; otherwise empty and p.n the vertex count.
tk::Status write_keywords(const Params& p, const tk::GraphStore& gs, const std::string& path) {
  const bool with_graph = !p.graph.empty();
  const int64_t n = with_graph ? gs.n : p.n;
  const int64_t K = p.K;
  const std::vector<double> cum = zipf_cumulative(p.ids, p.halves);
  // Counts, fresh keywords and copying have separate streams, so a change of --homophily leaves
  // the number of keywords drawn for each vertex as it was.
  Rng count_rng = tk::gen::stream(p.seed, 1);
  Rng kw_rng = tk::gen::stream(p.seed, 2);
  Rng copy_rng = tk::gen::stream(p.seed, 3);
  const uint64_t tcopy = tk::gen::threshold53(p.homophily);
  const bool inherit = with_graph && p.homophily > 0;

  // Keywords of the vertices written so far, kept only to inherit from.
  std::vector<uint32_t> koff(1, 0);
  // Vertex u owns kall[koff[u]] up to but not including kall[koff[u + 1]]; the leading 0 in koff
  // makes this hold for vertex 0 too.
  std::vector<int32_t> kall;

  tk::OutFile out;
  if (tk::Status st = out.open(path); !st.ok()) return st;
  out.put_int(n);
  out.put('\n');
  std::vector<int32_t> mine;
  for (int64_t v = 0; v < n; ++v) {
    // The range is even around K, which keeps the mean there: K = 10 draws from 5..15 and K = 5
    // from 3..7.
    const int64_t c = K == 0 ? 0 : count_rng.between(K - K / 2, K + K / 2);
    mine.clear();
    std::span<const tk::endpoint> lower;
    if (inherit) {
      std::span<const tk::endpoint> a = tk::adj(gs, static_cast<int32_t>(v));
      // Keeps only neighbours with smaller ids, whose keywords are already stored. The binary
      // search relies on the adjacency list ascending by u.
      auto split = std::lower_bound(a.begin(), a.end(), static_cast<int32_t>(v),
                                    [](const tk::endpoint& e, int32_t x) { return e.u < x; });
      lower = a.subspan(0, static_cast<size_t>(split - a.begin()));
    }
    for (int64_t j = 0; j < c; ++j) {
      // A repeat is drawn again a few times; with few ids a vertex may end
      // with fewer keywords than drawn rather than loop for long.
      for (int attempt = 0; attempt < 32; ++attempt) {
        // Keyword ids start at 0, so -1 can mean that nothing was copied.
        int32_t x = -1;
        if (!lower.empty() && copy_rng.bits53() < tcopy) {
          const int32_t u = lower[copy_rng.below(lower.size())].u;
          const uint32_t b = koff[u], e = koff[u + 1];
          // A neighbour without keywords leaves x at -1, and the Zipf draw below takes over.
          if (e > b) x = kall[b + copy_rng.below(e - b)];
        }
        if (x < 0) x = zipf_draw(cum, kw_rng);
        // A repeat goes to the next attempt, which decides anew between copying and drawing. After
        // 32 repeats this keyword is given up.
        if (std::find(mine.begin(), mine.end(), x) == mine.end()) {
          mine.push_back(x);
          break;
        }
      }
    }
    std::sort(mine.begin(), mine.end());
    // Must follow the processing of v and happen even when mine is empty, or koff would fall out
    // of step with the vertex ids.
    if (inherit) {
      kall.insert(kall.end(), mine.begin(), mine.end());
      koff.push_back(static_cast<uint32_t>(kall.size()));
    }
    put_record(out, v, mine);
  }
  return out.commit();
}

}  // namespace

int main(int argc, char** argv) {
  const tk::Args args = tk::parse_command_line(kInfo, argc, argv);
  const Params p = params(args);
  // Checked before the graph is read and the output opened, so that the run cannot replace its own
  // input.
  if (!p.graph.empty()) tk::refuse_same_files(kInfo, {{"--graph", p.graph}}, {{"--out", args.text("out")}});
  // Stays empty when N was given; write_keywords() then takes the vertex count from p.n.
  tk::GraphStore gs;
  if (!p.graph.empty()) tk::check(kInfo, tk::Readin_Graph(p.graph, gs));
  tk::check(kInfo, write_keywords(p, gs, args.text("out")));
  return 0;
}
