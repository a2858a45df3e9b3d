// community_dot: draws the community that attr_query found for one query as
// a Graphviz graph, and renders it to SVG when Graphviz is on PATH.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "attributes/keyword_store.hpp"
#include "graph/cli.hpp"
#include "graph/graph_store.hpp"
#include "graph/same_file.hpp"
#include "graph/structure_index.hpp"
#include "graph/textio.hpp"
#include "query/query_file.hpp"
#include "tools/tool_io.hpp"

// Turns one query's found community into a Graphviz drawing. load reads the four input files into
// Inputs, pick_query turns the QUERY argument into a checked number, and induced cuts the
// community's vertices and the edges among them out of the graph into a Drawing. write_dot writes
// that Drawing, with put_legend supplying the label at its top; both take shades and widths from
// the same helpers, so legend and picture agree. Unless --no-render is given, render_svg then runs
// a layout program on the finished DOT file. The order matters: induced relies on the vertex check
// in pick_query, and the layout program reads what write_dot has committed.
extern char** environ;

namespace {

const tk::Option kOptions[] = {
    {.kind = tk::Option::kText,
     .name = "engine",
     .value = "PROGRAM",
     .help = "Graphviz layout program (default: neato, or dot when neato is missing)"},
    {.kind = tk::Option::kFlag, .name = "no-render", .help = "write the DOT file only"},
};

// The positional order is fixed here and used by index elsewhere: load takes args[0] to args[3],
// pick_query args[4], and main args[5]. Reordering the usage line means changing those indexes
// too.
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
    "query keywords it carries; an edge is drawn the wider and bluer the higher its trussness.\n"
    "A legend above the drawing says so, with the fill per count, the width per trussness and\n"
    "the query keywords.\n",
    6,
    kOptions};

// White for none, then light to dark for one to all of the query keywords.
const char* const kFill[] = {"#ffffff", "#fdd49e", "#fc8d59", "#d7301f", "#7f0000"};
// Five entries, indexed by the result of stroke_step, which runs from 0 to 4; a change in the
// number of colours needs the factor 4 there changed as well.
const char* const kStroke[] = {"#c6dbef", "#9ecae1", "#6baed6", "#3182bd", "#08519c"};

// What gets drawn, separated from the full graph: vertices holds no duplicates, and both ends of
// each edge appear in it.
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
  // A vertex named twice in the community would otherwise be written twice and contribute its
  // edges twice.
  d.vertices.erase(std::unique(d.vertices.begin(), d.vertices.end()), d.vertices.end());
  // A mark per graph vertex makes the membership test below a single lookup. The vertex ids index
  // it directly, so they must be less than gs.n, which pick_query checks before this runs.
  std::vector<char> in(static_cast<size_t>(gs.n), 0);
  for (int32_t v : d.vertices) in[v] = 1;
  // The test v < e.u takes an edge from its smaller end only, which also gives the a < b order.
  // Trussness is stored per edge, hence the lookup by e.eid and not by vertex.
  for (int32_t v : d.vertices)
    for (const tk::endpoint& e : tk::adj(gs, v))
      if (v < e.u && in[e.u]) d.edges.push_back({v, e.u, gs.truss[e.eid]});
  std::sort(d.edges.begin(), d.edges.end(), [](const auto& x, const auto& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; });
  return d;
}

// The shade of a vertex that carries `carried` of `kwq` query keywords:
// scaled so that carrying every query keyword is always the darkest fill.
size_t shade_of(size_t carried, size_t kwq) {
  if (carried == 0) return 0;
  // With a single query keyword the formula below would give 1 + 0 = 1, the lightest shade,
  // although the vertex carries all of them.
  if (kwq == 1) return 4;
  // Integer scaling onto shades 1 to 4. With five query keywords, counts 1 to 5 give 1, 1, 2, 3,
  // 4; with two, they give 1 and 4. The count must not exceed kwq, or the result would run past
  // kFill.
  return 1 + (carried - 1) * 3 / std::max<size_t>(kwq - 1, 1);
}

// An edge's colour step (0..4) and width in tenths of a point (tenths keep
// the text exact without floating point).
int32_t stroke_step(int32_t t, int32_t tmin, int32_t tmax) { return tmax > tmin ? (t - tmin) * 4 / (tmax - tmin) : 2; }
// Runs from 6 to 36 tenths, so 0.6 to 3.6 points. For trussness 4 in a range of 3 to 7 this is 6 +
// 1 * 30 / 4 = 13, written as 1.3, and stroke_step gives 1. When all edges share one trussness the
// range is zero, and the fixed middle values avoid dividing by it.
int32_t width_tenths(int32_t t, int32_t tmin, int32_t tmax) { return tmax > tmin ? 6 + (t - tmin) * 30 / (tmax - tmin) : 15; }

// The legend, as the graph's HTML-like label (every layout program places
// it): the title, the fill per number of query keywords carried, the ring of
// the query vertices, the edge width per trussness, and the query keywords.
void put_legend(tk::OutFile& f, int number, const Drawing& d, const std::vector<int32_t>& query_keywords,
                int32_t tmin, int32_t tmax) {
  auto num = [&](int64_t v) { f.put_int(v); };
  const size_t kwq = query_keywords.size();
  f.put("  graph [label=<<table border=\"0\" cellborder=\"0\" cellspacing=\"2\" cellpadding=\"1\">\n");
  f.put("    <tr><td align=\"left\" colspan=\"12\"><b>query ");
  num(number);
  f.put(": ");
  num(static_cast<int64_t>(d.vertices.size()));
  f.put(" vertices, ");
  num(static_cast<int64_t>(d.edges.size()));
  f.put(" edges</b></td></tr>\n");

  // One swatch per shade in use by some count, labelled with its counts.
  f.put("    <tr><td align=\"left\">fill: query keywords carried</td>");
  // Inverts shade_of by trying every possible count, so the legend follows any change to that
  // formula. With five query keywords, shade 1 gets lo = 1 and hi = 2 and is labelled 1-2.
  for (size_t shade = 0; shade < 5; ++shade) {
    size_t lo = SIZE_MAX, hi = 0;
    for (size_t c = 0; c <= kwq; ++c)
      if (shade_of(c, kwq) == shade) lo = std::min(lo, c), hi = std::max(hi, c);
    // No count maps to this shade: with two query keywords, shades 2 and 3 get no swatch.
    if (lo == SIZE_MAX) continue;
    f.put("<td border=\"1\" color=\"#888888\" bgcolor=\"");
    f.put(kFill[shade]);
    // White digits on the two darkest fills, black on the rest; write_dot switches the vertex text
    // at the same shade.
    f.put(shade >= 3 ? "\"><font color=\"#ffffff\">" : "\"><font>");
    num(static_cast<int64_t>(lo));
    if (hi > lo) {
      f.put("-");
      num(static_cast<int64_t>(hi));
    }
    f.put("</font></td>");
  }
  f.put("</tr>\n");
  f.put("    <tr><td align=\"left\" colspan=\"12\">double ring: a query vertex</td></tr>\n");

  // One sample line per trussness in use (at most one per colour step).
  if (!d.edges.empty()) {
    f.put("    <tr><td align=\"left\">edge width and colour: trussness</td>");
    std::vector<int32_t> levels;
    for (const auto& e : d.edges) levels.push_back(e.truss);
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    int32_t last_step = -1;
    for (int32_t t : levels) {
      const int32_t step = stroke_step(t, tmin, tmax);
      // The levels ascend, so those sharing a colour step are neighbours and the lowest one stands
      // for the step. With trussness from 3 to 11, level 4 has step 1 * 4 / 8 = 0 like level 3 and
      // is skipped, while level 5 starts step 1.
      if (step == last_step && t != tmax) continue;
      last_step = step;
      f.put("<td><table border=\"0\" cellspacing=\"0\" cellpadding=\"0\"><tr><td fixedsize=\"true\" width=\"22\" height=\"");
      // Rounds tenths to a whole cell height, since the sample line is a filled table cell: 6
      // gives 1, 15 gives 2 and 36 gives 4.
      num(std::max<int32_t>(1, (width_tenths(t, tmin, tmax) + 5) / 10));
      f.put("\" bgcolor=\"");
      f.put(kStroke[step]);
      f.put("\"></td></tr><tr><td>");
      num(t);
      f.put("</td></tr></table></td>");
    }
    f.put("</tr>\n");
  }

  f.put("    <tr><td align=\"left\" colspan=\"12\">query keywords:");
  for (int32_t w : query_keywords) {
    f.put(" ");
    num(w);
  }
  if (query_keywords.empty()) f.put(" none");
  f.put("</td></tr>\n  </table>>];\n");
}

// Writes the legend, then the vertices, then the edges. The keywords come by value because they
// are sorted and stripped of repeats here; kwq therefore counts distinct keywords, and the shades,
// the tooltips and the legend all refer to that number.
tk::Status write_dot(const std::string& path, int number, const Drawing& d, const tk::KeywordStore& ks,
                     std::span<const int32_t> query_vertices, std::vector<int32_t> query_keywords) {
  std::sort(query_keywords.begin(), query_keywords.end());
  query_keywords.erase(std::unique(query_keywords.begin(), query_keywords.end()), query_keywords.end());
  const size_t kwq = query_keywords.size();
  // Without edges these starting values remain, but nothing uses them then: put_legend skips its
  // trussness row and the edge loop does not run.
  int32_t tmin = INT32_MAX, tmax = 0;
  for (const auto& e : d.edges) tmin = std::min(tmin, e.truss), tmax = std::max(tmax, e.truss);

  tk::OutFile f;
  if (tk::Status st = f.open(path); !st.ok()) return st;
  auto num = [&](int64_t v) { f.put_int(v); };
  f.put("graph \"query ");
  num(number);
  f.put("\" {\n  graph [labelloc=t, labeljust=l, fontname=Helvetica, fontsize=10, overlap=false, outputorder=edgesfirst];\n");
  put_legend(f, number, d, query_keywords, tmin, tmax);
  f.put("  node [shape=circle, style=filled, fontname=Helvetica, fontsize=9, width=0.3, margin=0.02];\n");

  for (int32_t v : d.vertices) {
    size_t carried = 0;
    auto kws = tk::kw_of(ks, v);
    // Each hit adds one, so carried is at most kwq, as shade_of needs. The binary search requires
    // the vertex's keyword list to be in ascending order.
    for (int32_t w : query_keywords) carried += std::binary_search(kws.begin(), kws.end(), w);
    const size_t shade = shade_of(carried, kwq);
    bool query = std::find(query_vertices.begin(), query_vertices.end(), v) != query_vertices.end();
    f.put("  ");
    num(v);
    f.put(" [fillcolor=\"");
    f.put(kFill[shade]);
    // The fillcolor value is still open at this point. This piece closes it and leaves a fontcolor
    // value open in its place, so the next line can begin with the closing quote in either case.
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
    const int32_t step = stroke_step(e.truss, tmin, tmax);
    const int32_t width10 = width_tenths(e.truss, tmin, tmax);
    f.put("  ");
    num(e.a);
    f.put(" -- ");
    num(e.b);
    f.put(" [penwidth=");
    // Whole points and tenths are written as two integers: 13 becomes 1.3 and 6 becomes 0.6.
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
  // argv points into the strings of words, so words must stay alive and unchanged until the spawn
  // call has returned.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid;
  // Searches PATH for the engine and returns the error number itself instead of setting errno.
  spawn_error = posix_spawnp(&pid, engine.c_str(), nullptr, nullptr, argv.data(), environ);
  if (spawn_error != 0) return -1;
  int status = 0;
  // A signal can interrupt the wait before the child has ended; only that case is retried.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal has no exit status and yields -1, which render_svg reports as a
  // failure like any other nonzero value.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Inputs {
  tk::GraphStore gs;
  tk::KeywordStore ks;
  tk::QueryLists Q, W;
  std::vector<std::vector<int32_t>> communities;
};

// The index comes first because the keyword reader is given the loaded graph. The first failure is
// returned at once, leaving the later members of Inputs unfilled.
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
  // The smaller of the two counts is the upper limit, so number - 1 indexes both lists: with three
  // queries and two communities, only 1 and 2 are accepted.
  if (nr.next_in(number, 1, static_cast<int64_t>(std::min(in.Q.size(), in.communities.size())), "query number", st,
                 false) != tk::IntReader::kInt)
    return st;
  for (int32_t v : in.communities[static_cast<size_t>(number - 1)])
    if (v >= in.gs.n) return tk::Status::fail(args[3] + ": vertex " + std::to_string(v) + " is not in the graph");
  return {};
}

// OUT.svg beside OUT.dot.
std::string svg_beside(const std::string& dot) {
  // "a.dot" becomes "a.svg" and "a.txt" becomes "a.txt.svg". A name that is just ".dot" has
  // nothing before the ending and keeps it, giving ".dot.svg".
  std::string svg = dot.size() > 4 && dot.compare(dot.size() - 4, 4, ".dot") == 0 ? dot.substr(0, dot.size() - 4) : dot;
  return svg + ".svg";
}

// OUT.svg beside OUT.dot, by the first layout program found on PATH.
tk::Status render_svg(const tk::Args& args, const std::string& dot) {
  std::vector<std::string> engines = {"neato", "dot"};
  // A named engine replaces the whole list, so there is no fallback to neato or dot.
  if (args.given("engine")) engines = {args.text("engine")};
  const std::string svg = svg_beside(dot);
  for (const auto& engine : engines) {
    int spawn_error = 0;
    int rc = render(engine, dot, svg, spawn_error);
    // Only a missing program moves on to the next engine. One that starts and then fails ends the
    // search with an error.
    if (spawn_error == ENOENT) continue;
    if (spawn_error != 0) return tk::Status::fail(engine + ": cannot start: " + std::strerror(spawn_error));
    if (rc != 0) return tk::Status::fail(engine + " failed (exit status " + std::to_string(rc) + ")");
    std::printf("rendered %s with %s\n", svg.c_str(), engine.c_str());
    return {};
  }
  // A missing layout program is not treated as an error: the DOT file is already complete, so the
  // status stays good.
  std::printf("no Graphviz layout program on PATH; only the DOT file was written\n");
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  const tk::Args args = tk::parse_command_line(kInfo, argc, argv);
  const std::string svg = svg_beside(args[5]);
  // The SVG name is derived from OUT.dot and never typed by the user, so it is compared with the
  // inputs too, but only when it is going to be written.
  if (args.flag("no-render"))
    tk::refuse_same_files(kInfo, {{"INDEX", args[0]}, {"KEYWORDS", args[1]}, {"QUERIES", args[2]}, {"COMMUNITY", args[3]}},
                          {{"OUT.dot", args[5]}});
  else
    tk::refuse_same_files(kInfo, {{"INDEX", args[0]}, {"KEYWORDS", args[1]}, {"QUERIES", args[2]}, {"COMMUNITY", args[3]}},
                          {{"OUT.dot", args[5]}, {"OUT.svg", svg}});
  Inputs in;
  tk::check(kInfo, load(args, in));
  int64_t number = 0;
  tk::check(kInfo, pick_query(args, in, number));
  const Drawing d = induced(in.gs, in.communities[static_cast<size_t>(number - 1)]);
  const std::string& dot = args[5];
  tk::check(kInfo, write_dot(dot, static_cast<int>(number), d, in.ks, in.Q[static_cast<size_t>(number - 1)],
                             {in.W[static_cast<size_t>(number - 1)].begin(), in.W[static_cast<size_t>(number - 1)].end()}));
  std::printf("wrote %s: query %lld, %zu vertices, %zu edges\n", dot.c_str(), static_cast<long long>(number),
              d.vertices.size(), d.edges.size());
  if (!args.flag("no-render")) tk::check(kInfo, render_svg(args, dot));
  return 0;
}
