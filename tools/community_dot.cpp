// community_dot: draws the community that attr_query found for one query as
// a Graphviz graph, and renders it to SVG when Graphviz is on PATH.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "attributes/keyword_store.hpp"
#include "graph/cli.hpp"
#include "graph/graph_store.hpp"
#include "graph/structure_index.hpp"
#include "graph/textio.hpp"
#include "query/query_file.hpp"
#include "tools/tool_io.hpp"

extern char** environ;

namespace {

const tk::Option kOptions[] = {
    {.kind = tk::Option::kText,
     .name = "engine",
     .value = "PROGRAM",
     .help = "Graphviz layout program (default: neato, or dot when neato is missing)"},
    {.kind = tk::Option::kFlag, .name = "no-render", .help = "write the DOT file only"},
};

const tk::ProgramInfo kInfo{
    "community_dot", "[--engine=PROGRAM] [--no-render] INDEX KEYWORDS QUERIES COMMUNITY QUERY OUT.dot",
    "Writes the community found for one query as a Graphviz graph.\n"
    "\n"
    "  INDEX      structure index (the edges among the community's vertices and their trussness)\n"
    "  KEYWORDS   keyword file\n"
    "  QUERIES    the query file that was answered (query vertices and keywords)\n"
    "  COMMUNITY  community file written by attr_query\n"
    "  QUERY      query number, 1 for the first query\n"
    "  OUT.dot    output; the drawing goes beside it as OUT.svg\n"
    "\n"
    "Query vertices are drawn as double circles; a vertex is filled the darker the more of the\n"
    "query keywords it carries; an edge is drawn the wider and bluer the higher its trussness.\n",
    6,
    kOptions};

// White for none, then light to dark for one to all of the query keywords.
const char* const kFill[] = {"#ffffff", "#fdd49e", "#fc8d59", "#d7301f", "#7f0000"};
const char* const kStroke[] = {"#c6dbef", "#9ecae1", "#6baed6", "#3182bd", "#08519c"};

struct Drawing {
  std::vector<int32_t> vertices;  // ascending
  struct Edge {
    int32_t a, b, truss;
  };
  std::vector<Edge> edges;  // a < b, ascending
};

// The edges of the graph between vertices of the community.
Drawing induced(const tk::GraphStore& gs, const std::vector<int32_t>& community) {
  Drawing d;
  d.vertices = community;
  std::sort(d.vertices.begin(), d.vertices.end());
  d.vertices.erase(std::unique(d.vertices.begin(), d.vertices.end()), d.vertices.end());
  std::vector<char> in(static_cast<size_t>(gs.n), 0);
  for (int32_t v : d.vertices) in[v] = 1;
  for (int32_t v : d.vertices)
    for (const tk::endpoint& e : tk::adj(gs, v))
      if (v < e.u && in[e.u]) d.edges.push_back({v, e.u, gs.truss[e.eid]});
  std::sort(d.edges.begin(), d.edges.end(), [](const auto& x, const auto& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; });
  return d;
}

tk::Status write_dot(const std::string& path, int number, const Drawing& d, const tk::KeywordStore& ks,
                     const std::vector<int32_t>& query_vertices, std::vector<int32_t> query_keywords) {
  std::sort(query_keywords.begin(), query_keywords.end());
  query_keywords.erase(std::unique(query_keywords.begin(), query_keywords.end()), query_keywords.end());
  const size_t kwq = query_keywords.size();
  int32_t tmin = INT32_MAX, tmax = 0;
  for (const auto& e : d.edges) tmin = std::min(tmin, e.truss), tmax = std::max(tmax, e.truss);

  tk::OutFile f;
  if (tk::Status st = f.open(path); !st.ok()) return st;
  auto num = [&](int64_t v) { f.put_int(v); };
  f.put("graph \"query ");
  num(number);
  f.put("\" {\n  graph [labelloc=t, fontname=Helvetica, fontsize=12, overlap=false, outputorder=edgesfirst, label=\"query ");
  num(number);
  f.put(": ");
  num(static_cast<int64_t>(d.vertices.size()));
  f.put(" vertices, ");
  num(static_cast<int64_t>(d.edges.size()));
  f.put(" edges\\nfill: query keywords carried (0-");
  num(static_cast<int64_t>(kwq));
  f.put(")");
  if (!d.edges.empty()) {
    f.put("; width: trussness ");
    num(tmin);
    if (tmax > tmin) {
      f.put("-");
      num(tmax);
    }
  }
  f.put("\"];\n  node [shape=circle, style=filled, fontname=Helvetica, fontsize=9, width=0.3, margin=0.02];\n");

  for (int32_t v : d.vertices) {
    size_t carried = 0;
    auto kws = tk::kw_of(ks, v);
    for (int32_t w : query_keywords) carried += std::binary_search(kws.begin(), kws.end(), w);
    // Scaled so that carrying every query keyword is always the darkest fill.
    size_t shade = carried == 0 ? 0 : 1 + (carried - 1) * 3 / std::max<size_t>(kwq - 1, 1);
    if (kwq == 1 && carried) shade = 4;
    bool query = std::find(query_vertices.begin(), query_vertices.end(), v) != query_vertices.end();
    f.put("  ");
    num(v);
    f.put(" [fillcolor=\"");
    f.put(kFill[shade]);
    f.put(shade >= 3 ? "\", fontcolor=\"#ffffff" : "");
    f.put(query ? "\", shape=doublecircle, penwidth=2.5" : "\"");
    f.put(", tooltip=\"vertex ");
    num(v);
    f.put(": ");
    num(static_cast<int64_t>(carried));
    f.put(" of ");
    num(static_cast<int64_t>(kwq));
    f.put(" query keywords\"];\n");
  }
  for (const auto& e : d.edges) {
    // Tenths of a point keep the text exact without floating point.
    int32_t step = tmax > tmin ? (e.truss - tmin) * 4 / (tmax - tmin) : 2;
    int32_t width10 = tmax > tmin ? 6 + (e.truss - tmin) * 30 / (tmax - tmin) : 15;
    f.put("  ");
    num(e.a);
    f.put(" -- ");
    num(e.b);
    f.put(" [penwidth=");
    num(width10 / 10);
    f.put('.');
    num(width10 % 10);
    f.put(", color=\"");
    f.put(kStroke[step]);
    f.put("\", tooltip=\"trussness ");
    num(e.truss);
    f.put("\"];\n");
  }
  f.put("}\n");
  return f.commit();
}

// Runs the layout program with an argument vector (no shell sees the file
// names). ENOENT in `spawn_error` means the program is not on PATH.
int render(const std::string& engine, const std::string& dot, const std::string& svg, int& spawn_error) {
  std::vector<std::string> words = {engine, "-Tsvg", "-o", svg, dot};
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid;
  spawn_error = posix_spawnp(&pid, engine.c_str(), nullptr, nullptr, argv.data(), environ);
  if (spawn_error != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Inputs {
  tk::GraphStore gs;
  tk::KeywordStore ks;
  std::vector<std::vector<int32_t>> Q, W, communities;
};

tk::Status load(const tk::Args& args, Inputs& in) {
  if (tk::Status st = tk::Readin_index(args[0], in.gs); !st.ok()) return st;
  if (tk::Status st = tk::Readin_keyword(args[1], in.gs, tk::kQueryKeywordLimit, in.ks); !st.ok()) return st;
  if (tk::Status st = tk::Readin_query(args[2], in.Q, in.W); !st.ok()) return st;
  return tk::tools::read_communities(args[3], in.communities);
}

// The QUERY argument, a query that has a community whose vertices are all
// in the graph.
tk::Status pick_query(const tk::Args& args, const Inputs& in, int64_t& number) {
  tk::IntReader nr(args[4], "QUERY");
  tk::Status st;
  if (nr.next_in(number, 1, static_cast<int64_t>(std::min(in.Q.size(), in.communities.size())), "query number", st,
                 false) != tk::IntReader::kInt)
    return st;
  for (int32_t v : in.communities[static_cast<size_t>(number - 1)])
    if (v >= in.gs.n) return tk::Status::fail(args[3] + ": vertex " + std::to_string(v) + " is not in the graph");
  return {};
}

// OUT.svg beside OUT.dot, by the first layout program found on PATH.
tk::Status render_svg(const tk::Args& args, const std::string& dot) {
  std::vector<std::string> engines = {"neato", "dot"};
  if (args.given("engine")) engines = {args.text("engine")};
  std::string svg = dot.size() > 4 && dot.compare(dot.size() - 4, 4, ".dot") == 0 ? dot.substr(0, dot.size() - 4) : dot;
  svg += ".svg";
  for (const auto& engine : engines) {
    int spawn_error = 0;
    int rc = render(engine, dot, svg, spawn_error);
    if (spawn_error == ENOENT) continue;
    if (spawn_error != 0) return tk::Status::fail(engine + ": cannot start: " + std::strerror(spawn_error));
    if (rc != 0) return tk::Status::fail(engine + " failed (exit status " + std::to_string(rc) + ")");
    std::printf("rendered %s with %s\n", svg.c_str(), engine.c_str());
    return {};
  }
  std::printf("no Graphviz layout program on PATH; only the DOT file was written\n");
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  const tk::Args args = tk::parse_command_line(kInfo, argc, argv);
  Inputs in;
  tk::check(kInfo, load(args, in));
  int64_t number = 0;
  tk::check(kInfo, pick_query(args, in, number));
  const Drawing d = induced(in.gs, in.communities[static_cast<size_t>(number - 1)]);
  const std::string& dot = args[5];
  tk::check(kInfo, write_dot(dot, static_cast<int>(number), d, in.ks, in.Q[number - 1], in.W[number - 1]));
  std::printf("wrote %s: query %lld, %zu vertices, %zu edges\n", dot.c_str(), static_cast<long long>(number),
              d.vertices.size(), d.edges.size());
  if (!args.flag("no-render")) tk::check(kInfo, render_svg(args, dot));
  return 0;
}
