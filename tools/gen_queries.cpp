// gen_queries (--index INDEX | --graph EDGELIST) --keywords FILE [options]:
// a deterministic query file of small queries inside dense regions.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "attributes/keyword_store.hpp"
#include "graph/edge_list.hpp"
#include "graph/structure_index.hpp"
#include "graph/truss_decomposition.hpp"
#include "tools/gen_common.hpp"

namespace {

using tk::gen::Rng;

const tk::ProgramInfo kInfo{
    "gen_queries", "(--index INDEX | --graph EDGELIST) --keywords FILE [options]",
    "Writes a query file: the query count N, then per query a line \"qn kwn\", a line of qn\n"
    "vertex ids and a line of kwn keyword ids. Each query starts from a random edge among those\n"
    "of highest trussness: its vertices are that edge's endpoints and further vertices joined\n"
    "to them by such edges, all within two hops of the first; its keywords are drawn, half from\n"
    "the keywords of the query vertices and half from those of their dense neighbours, every\n"
    "occurrence counting, so common ones come more often.\n"
    "The same inputs, options and seed give the same bytes on every machine.\n"
    "\n"
    "  --index FILE       structure index to take the trussness from, or\n"
    "  --graph FILE       edge list, decomposed here\n"
    "  --keywords FILE    keyword file of the graph (R, then records \"v c k1 .. kc\")\n"
    "  --count N          queries (default 100)\n"
    "  --top F            dense edges: the share F of the edges with highest trussness\n"
    "                     (default 0.05), that is every edge of trussness at least that of\n"
    "                     the edge at rank F*edges\n"
    "  --min-truss T      dense edges: trussness at least T (replaces --top)\n"
    "  --max-vertices Q   1 to Q query vertices, uniformly (default 4)\n"
    "  --max-keywords W   1 to W query keywords, uniformly (default 3)\n"
    "  --seed S           random seed (default 1)\n"
    "  --out FILE         output file, \"-\" for standard output (default -)\n"
    "\n"
    "The loaders' console lines go to standard error. Exit status 0 on success, 1 when an\n"
    "input cannot be read, the graph has no edge or the output cannot be written, 2 on a\n"
    "wrong command line.\n",
    0};

// Per vertex, its neighbours with the trussness of the edge between them
// (endpoint.eid holds the trussness), in the order the loader produced.
struct Near {
  std::vector<uint32_t> off;
  std::vector<tk::endpoint> nb;
  std::span<const tk::endpoint> of(int32_t v) const { return {nb.data() + off[v], nb.data() + off[v + 1]}; }
};

bool contains(const std::vector<int32_t>& xs, int32_t x) { return std::find(xs.begin(), xs.end(), x) != xs.end(); }

}  // namespace

int main(int argc, char** argv) {
  tk::gen::Options o = tk::gen::parse_options(kInfo, argc, argv, {});
  const std::string index = tk::gen::text_option(o, "index", "");
  const std::string graph = tk::gen::text_option(o, "graph", "");
  const std::string keywords = tk::gen::text_option(o, "keywords", "");
  const int64_t count = tk::gen::int_option(o, "count", 100, 0, 100000000);
  const double top = tk::gen::real_option(o, "top", 0.05, 0, 1);
  const int64_t min_truss = tk::gen::int_option(o, "min-truss", -1, 2, INT32_MAX);
  const int64_t maxq = tk::gen::int_option(o, "max-vertices", 4, 1, 1000);
  const int64_t maxk = tk::gen::int_option(o, "max-keywords", 3, 1, 1000);
  const uint64_t seed = static_cast<uint64_t>(tk::gen::int_option(o, "seed", 1, 0, INT64_MAX));
  const std::string out_path = tk::gen::text_option(o, "out", "-");
  tk::gen::finish_options(o, 0, 0);
  if (index.empty() == graph.empty()) tk::gen::usage_error(kInfo, "give one of --index and --graph");
  if (keywords.empty()) tk::gen::usage_error(kInfo, "--keywords is required");

  tk::GraphStore gs;
  Near near;
  if (!index.empty()) {
    tk::check(kInfo, tk::Readin_index(index, gs));
    near.off = gs.off;
    near.nb.resize(gs.g.size());
    for (size_t i = 0; i < gs.g.size(); ++i) near.nb[i] = tk::endpoint{gs.g[i].u, gs.truss[gs.g[i].eid]};
  } else {
    tk::check(kInfo, tk::Readin_Graph(graph, gs));
    tk::truss_decompostion(gs);
    near.off = gs.off;
    near.nb = std::move(gs.inde);
  }
  tk::KeywordStore ks;
  tk::check(kInfo, tk::Readin_keyword(keywords, gs, tk::kIndexKeywordLimit, ks));
  const int32_t n = gs.n;

  // Dense edges, each once (from its smaller endpoint), in loader order.
  std::vector<int32_t> ts;
  for (int32_t v = 0; v < n; ++v)
    for (const tk::endpoint& x : near.of(v))
      if (v < x.u) ts.push_back(x.eid);
  if (ts.empty()) tk::fail(kInfo, tk::Status::fail((index.empty() ? graph : index) + ": the graph has no edge"));
  int32_t thr = static_cast<int32_t>(min_truss);
  if (min_truss < 0) {
    std::vector<int32_t> sorted = ts;
    const size_t rank = std::min(sorted.size() - 1, static_cast<size_t>(top * static_cast<double>(sorted.size())));
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<ptrdiff_t>(rank), sorted.end(), std::greater<>());
    thr = sorted[rank];
  }
  std::vector<std::pair<int32_t, int32_t>> dense;
  for (int32_t v = 0; v < n; ++v)
    for (const tk::endpoint& x : near.of(v))
      if (v < x.u && x.eid >= thr) dense.emplace_back(v, x.u);
  if (dense.empty())
    tk::fail(kInfo, tk::Status::fail("no edge has trussness " + std::to_string(thr) + " or more"));

  Rng r = tk::gen::stream(seed, 1);
  tk::gen::Sink out;
  tk::check(kInfo, out.open(out_path));
  out.put_int(count);
  out.put('\n');
  std::vector<int32_t> q, hop1, kws, own, pool, choice;
  for (int64_t i = 0; i < count; ++i) {
    auto [a, b] = dense[r.below(dense.size())];
    if (r.below(2)) std::swap(a, b);
    const int64_t qn = r.between(1, maxq);
    q.assign(1, a);
    hop1.assign(1, a);  // chosen vertices at most one hop from a
    if (qn > 1) {
      q.push_back(b);
      hop1.push_back(b);
    }
    // Growing only from a or its chosen neighbours keeps every query vertex
    // within two hops of a.
    for (int attempt = 0; static_cast<int64_t>(q.size()) < qn && attempt < 64; ++attempt) {
      const int32_t x = hop1[r.below(hop1.size())];
      choice.clear();
      for (const tk::endpoint& y : near.of(x))
        if (y.eid >= thr && !contains(q, y.u)) choice.push_back(y.u);
      if (choice.empty()) continue;
      const int32_t y = choice[r.below(choice.size())];
      q.push_back(y);
      if (x == a) hop1.push_back(y);
    }

    // Every occurrence counts, so keywords carried by many nearby vertices
    // are drawn more often. Half of the draws come from the query vertices'
    // own keywords, which the dense neighbours would otherwise swamp.
    own.clear();
    pool.clear();
    for (int32_t v : q) {
      for (int32_t k : tk::kw_of(ks, v)) own.push_back(k);
      for (const tk::endpoint& y : near.of(v))
        if (y.eid >= thr)
          for (int32_t k : tk::kw_of(ks, y.u)) pool.push_back(k);
    }
    if (own.empty() && pool.empty()) own.push_back(0);
    const int64_t kn = r.between(1, maxk);
    kws.clear();
    for (int attempt = 0; static_cast<int64_t>(kws.size()) < kn && attempt < 64; ++attempt) {
      const std::vector<int32_t>& from = pool.empty() || (!own.empty() && r.below(2) == 0) ? own : pool;
      const int32_t k = from[r.below(from.size())];
      if (!contains(kws, k)) kws.push_back(k);
    }

    out.put_int(static_cast<int64_t>(q.size()));
    out.put(' ');
    out.put_int(static_cast<int64_t>(kws.size()));
    out.put('\n');
    for (size_t j = 0; j < q.size(); ++j) {
      if (j) out.put(' ');
      out.put_int(q[j]);
    }
    out.put('\n');
    for (size_t j = 0; j < kws.size(); ++j) {
      if (j) out.put(' ');
      out.put_int(kws[j]);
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
