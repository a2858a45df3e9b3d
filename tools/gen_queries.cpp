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
#include "graph/cli.hpp"
#include "graph/edge_list.hpp"
#include "graph/same_file.hpp"
#include "graph/structure_index.hpp"
#include "graph/textio.hpp"
#include "graph/truss_decomposition.hpp"
#include "tools/gen_common.hpp"

namespace {

using tk::gen::Rng;

// Draws random queries around the graph's dense edges and writes them as text. An index and a
// plain edge list both end up as the same Near lists of neighbours with trussness, so later steps
// do not depend on the source. The steps must run in this order: load() fills Near and the keyword
// store, dense_edges() derives the threshold and the start edges from Near, and write_queries()
// draws from all of these. One random generator runs through all queries, so every query depends
// on the draws made before it.
const tk::Option kOptions[] = {
    {.kind = tk::Option::kText, .name = "index", .value = "FILE", .help = "structure index to take the trussness from, or"},
    {.kind = tk::Option::kText, .name = "graph", .value = "FILE", .help = "edge list, decomposed here"},
    {.kind = tk::Option::kText,
     .name = "keywords",
     .value = "FILE",
     .help = "keyword file of the graph (R, then records \"v c k1 .. kc\")"},
    {.kind = tk::Option::kInt, .name = "count", .value = "N", .help = "queries", .def = "100", .lo = 0, .hi = 100000000},
    {.kind = tk::Option::kReal,
     .name = "top",
     .value = "F",
     .help = "dense edges: the share F of the edges with highest trussness,\n"
             "that is every edge of trussness at least that of the edge at\n"
             "rank F*edges",
     .def = "0.05",
     .min = 0,
     .max = 1},
    {.kind = tk::Option::kInt,
     .name = "min-truss",
     .value = "T",
     .help = "dense edges: trussness at least T (replaces --top)",
     .lo = 2,
     .hi = INT32_MAX},
    {.kind = tk::Option::kInt,
     .name = "max-vertices",
     .value = "Q",
     .help = "1 to Q query vertices, uniformly",
     .def = "4",
     .lo = 1,
     .hi = 1000},
    {.kind = tk::Option::kInt,
     .name = "max-keywords",
     .value = "W",
     .help = "1 to W query keywords, uniformly",
     .def = "3",
     .lo = 1,
     .hi = 1000},
    tk::gen::kSeedOption,
    tk::gen::kOutOption,
};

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
    "Exit status 0 on success, 1 when an input cannot be read, the graph has no edge or the\n"
    "output cannot be written, 2 on a wrong command line.\n",
    0,
    kOptions};

struct Params {
  std::string index, graph, keywords;
  // params() overwrites these initial values from the parsed options, so the defaults that count
  // are those in kOptions; only min_truss can keep its value from here.
  int64_t count = 100;
  double top = 0.05;
  int64_t min_truss = -1;  // -1: from --top
  int64_t maxq = 4, maxk = 3;
  uint64_t seed = 1;
};

Params params(const tk::Args& args) {
  Params p;
  p.index = args.text("index");
  p.graph = args.text("graph");
  p.keywords = args.text("keywords");
  p.count = args.integer("count");
  p.top = args.real("top");
  // The option has no default, so it is read only when given. Its range starts at 2, which keeps
  // -1 free to mean that --top decides.
  if (args.given("min-truss")) p.min_truss = args.integer("min-truss");
  p.maxq = args.integer("max-vertices");
  p.maxk = args.integer("max-keywords");
  p.seed = static_cast<uint64_t>(args.integer("seed"));
  // The two tests are equal both when neither source is given and when both are, so this one
  // comparison refuses either case.
  if (p.index.empty() == p.graph.empty()) tk::usage_error(kInfo, "give one of --index and --graph");
  if (p.keywords.empty()) tk::usage_error(kInfo, "--keywords is required");
  return p;
}

// Per vertex, its neighbours with the trussness of the edge between them
// (endpoint.eid holds the trussness), in the order the loader produced.
struct Near {
  // Neighbours of v lie at nb[off[v]] up to but excluding nb[off[v + 1]], so off needs one entry
  // more than there are vertices.
  std::vector<uint32_t> off;
  std::vector<tk::endpoint> nb;
  std::span<const tk::endpoint> of(int32_t v) const { return {nb.data() + off[v], nb.data() + off[v + 1]}; }
};

// The graph with its trussness, from the index or decomposed here, and the
// keywords of its vertices.
tk::Status load(const Params& p, tk::GraphStore& gs, Near& near, tk::KeywordStore& ks) {
  if (!p.index.empty()) {
    if (tk::Status st = tk::Readin_index(p.index, gs); !st.ok()) return st;
    near.off = gs.off;
    near.nb.resize(gs.g.size());
    // Replaces the edge id by the trussness stored under that id. The positions stay those of
    // gs.g, which is why gs.off can be copied unchanged.
    for (size_t i = 0; i < gs.g.size(); ++i) near.nb[i] = tk::endpoint{gs.g[i].u, gs.truss[gs.g[i].eid]};
  } else {
    if (tk::Status st = tk::Readin_Graph(p.graph, gs); !st.ok()) return st;
    tk::truss_decompostion(gs);
    near.off = gs.off;
    // After the decomposition gs.inde already pairs neighbours with trussness, so it is moved
    // rather than rebuilt; gs.inde must not be used after this.
    near.nb = std::move(gs.inde);
  }
  return tk::Readin_keyword(p.keywords, gs, tk::kIndexKeywordLimit, ks);
}

// The edges that queries start from, each once (from its smaller endpoint)
// in loader order, and the trussness that makes an edge dense.
struct Dense {
  std::vector<std::pair<int32_t, int32_t>> edges;
  int32_t thr = 0;
};

tk::Status dense_edges(const Params& p, const Near& near, int32_t n, Dense& d) {
  std::vector<int32_t> ts;
  // An edge is listed at both of its endpoints; taking it only from the smaller one counts it
  // once, so that the rank below is a rank among edges.
  for (int32_t v = 0; v < n; ++v)
    for (const tk::endpoint& x : near.of(v))
      if (v < x.u) ts.push_back(x.eid);
  if (ts.empty()) return tk::Status::fail((p.index.empty() ? p.graph : p.index) + ": the graph has no edge");
  d.thr = static_cast<int32_t>(p.min_truss);
  if (p.min_truss < 0) {
    // The minimum keeps the rank inside the list when top is 1. With trussness values 5, 4, 4, 3
    // and top 0.5 the rank is 2, the threshold becomes 4 and three edges are dense, because ties
    // with the edge at the rank are all taken in.
    const size_t rank = std::min(ts.size() - 1, static_cast<size_t>(p.top * static_cast<double>(ts.size())));
    std::nth_element(ts.begin(), ts.begin() + static_cast<ptrdiff_t>(rank), ts.end(), std::greater<>());
    d.thr = ts[rank];
  }
  // A second pass over the graph is needed because ts holds no endpoints and nth_element has
  // reordered it.
  for (int32_t v = 0; v < n; ++v)
    for (const tk::endpoint& x : near.of(v))
      if (v < x.u && x.eid >= d.thr) d.edges.emplace_back(v, x.u);
  // Can happen only with --min-truss: a threshold taken from --top is the trussness of an existing
  // edge. Past this point edges is not empty, which draw_vertices() needs for its first draw.
  if (d.edges.empty()) return tk::Status::fail("no edge has trussness " + std::to_string(d.thr) + " or more");
  return {};
}

bool contains(const std::vector<int32_t>& xs, int32_t x) { return std::find(xs.begin(), xs.end(), x) != xs.end(); }

// Scratch lists of the draws, kept across queries.
struct Draw {
  std::vector<int32_t> q, hop1, kws, own, pool, choice;
};

// The vertices of one query, into d.q.
void draw_vertices(const Params& p, const Near& near, const Dense& dense, Rng& r, Draw& d) {
  // The pair is copied, so the swap below leaves the shared edge list as it is.
  auto [a, b] = dense.edges[r.below(dense.edges.size())];
  // Edges are stored with the smaller endpoint first; without this coin flip the start vertex a
  // would always be the smaller id.
  if (r.below(2)) std::swap(a, b);
  const int64_t qn = r.between(1, p.maxq);
  d.q.assign(1, a);
  d.hop1.assign(1, a);  // chosen vertices at most one hop from a
  if (qn > 1) {
    d.q.push_back(b);
    d.hop1.push_back(b);
  }
  // Growing only from a or its chosen neighbours keeps every query vertex
  // within two hops of a.
  for (int attempt = 0; static_cast<int64_t>(d.q.size()) < qn && attempt < 64; ++attempt) {
    const int32_t x = d.hop1[r.below(d.hop1.size())];
    d.choice.clear();
    // Skipping vertices already in d.q keeps the query free of duplicates.
    for (const tk::endpoint& y : near.of(x))
      if (y.eid >= dense.thr && !contains(d.q, y.u)) d.choice.push_back(y.u);
    if (d.choice.empty()) continue;
    const int32_t y = d.choice[r.below(d.choice.size())];
    d.q.push_back(y);
    // Only a direct neighbour of a may be grown from later. A vertex reached through another one
    // may already be two hops away, and its neighbours could be three.
    if (x == a) d.hop1.push_back(y);
  }
}

// The keywords of the query d.q, into d.kws.
void draw_keywords(const Params& p, const Near& near, const tk::KeywordStore& ks, int32_t thr, Rng& r, Draw& d) {
  // Every occurrence counts, so keywords carried by many nearby vertices
  // are drawn more often. Half of the draws come from the query vertices'
  // own keywords, which the dense neighbours would otherwise swamp.
  d.own.clear();
  d.pool.clear();
  for (int32_t v : d.q) {
    for (int32_t k : tk::kw_of(ks, v)) d.own.push_back(k);
    // A neighbour shared by two query vertices adds its keywords twice, and query vertices joined
    // by a dense edge add theirs to each other's pool as well.
    for (const tk::endpoint& y : near.of(v))
      if (y.eid >= thr)
        for (int32_t k : tk::kw_of(ks, y.u)) d.pool.push_back(k);
  }
  // With no keyword anywhere near, keyword 0 stands in, so the lists are never both empty and the
  // loop below always has something to draw from.
  if (d.own.empty() && d.pool.empty()) d.own.push_back(0);
  const int64_t kn = r.between(1, p.maxk);
  d.kws.clear();
  // Repeated keywords use up attempts too, so a query whose surroundings hold fewer than kn
  // distinct keywords ends with fewer. The first draw always adds one, so the list is never empty.
  for (int attempt = 0; static_cast<int64_t>(d.kws.size()) < kn && attempt < 64; ++attempt) {
    // The coin is flipped only when both lists hold something; otherwise the list that is not
    // empty is taken and no random number is used.
    const std::vector<int32_t>& from = d.pool.empty() || (!d.own.empty() && r.below(2) == 0) ? d.own : d.pool;
    const int32_t k = from[r.below(from.size())];
    if (!contains(d.kws, k)) d.kws.push_back(k);
  }
}

void put_line(tk::OutFile& out, const std::vector<int32_t>& ids) {
  for (size_t j = 0; j < ids.size(); ++j) {
    if (j) out.put(' ');
    out.put_int(ids[j]);
  }
  out.put('\n');
}

tk::Status write_queries(const Params& p, const Near& near, const tk::KeywordStore& ks, const Dense& dense,
                         const std::string& path) {
  Rng r = tk::gen::stream(p.seed, 1);
  tk::OutFile out;
  if (tk::Status st = out.open(path); !st.ok()) return st;
  out.put_int(p.count);
  out.put('\n');
  Draw d;
  for (int64_t i = 0; i < p.count; ++i) {
    // The vertices come first because the keywords are drawn from them and their neighbours.
    // Changing the order or number of draws changes the output for a given seed.
    draw_vertices(p, near, dense, r, d);
    draw_keywords(p, near, ks, dense.thr, r, d);
    // The sizes written are those reached, not those drawn, since both loops may stop early; the
    // header has to match the two lines that follow it.
    out.put_int(static_cast<int64_t>(d.q.size()));
    out.put(' ');
    out.put_int(static_cast<int64_t>(d.kws.size()));
    out.put('\n');
    put_line(out, d.q);
    put_line(out, d.kws);
  }
  return out.commit();
}

}  // namespace

int main(int argc, char** argv) {
  const tk::Args args = tk::parse_command_line(kInfo, argc, argv);
  const Params p = params(args);
  tk::refuse_same_files(kInfo, {{p.index.empty() ? "--graph" : "--index", p.index.empty() ? p.graph : p.index}, {"--keywords", p.keywords}},
                        {{"--out", args.text("out")}});
  tk::GraphStore gs;
  Near near;
  tk::KeywordStore ks;
  tk::check(kInfo, load(p, gs, near, ks));
  Dense dense;
  tk::check(kInfo, dense_edges(p, near, gs.n, dense));
  tk::check(kInfo, write_queries(p, near, ks, dense, args.text("out")));
  return 0;
}
