// attr_query STRUCT_INDEX KEYWORDS QUERIES STATS METHOD COMMUNITY ATTR_INDEX:
// answers every query of the query file with an attributed truss community.
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "attributes/attr_index.hpp"
#include "attributes/keyword_store.hpp"
#include "graph/cli.hpp"
#include "graph/memory_guard.hpp"
#include "graph/same_file.hpp"
#include "graph/structure_index.hpp"
#include "names/name_table.hpp"
#include "query/answer_json.hpp"
#include "query/answering.hpp"
#include "query/query_file.hpp"

// Answers a batch of queries from the command line and writes the results to two files, or three
// with --json. Control passes through the outputs, the structure index, the keywords, the
// attribute index and the queries in that order, and one answering call then works through the
// batch. The order matters: the keyword and attribute loaders take the filled graph store, and the
// query state is built from all three filled stores. An empty observer in the JSON part of the
// outputs stands for a run without --json, and the answering step tests it to decide what to pass
// on.
static const tk::Option kOptions[] = {
    tk::kMaxMemoryOption,
    tk::kQuietOption,
    tk::kThreadsOption,
    {.kind = tk::Option::kText,
     .name = "json",
     .value = "FILE",
     .help = "also write every answer as one line of JSON: the query, the community's\n"
             "vertices and edges with their trussness, k, score, query distance, seconds, warnings"},
    {.kind = tk::Option::kText,
     .name = "vertex-names",
     .value = "FILE",
     .help = "\"id<TAB>name\" lines; the JSON gives names beside vertex ids"},
    {.kind = tk::Option::kText, .name = "keyword-names", .value = "FILE", .help = "the same for keywords"},
    // The methods' settings; the defaults are the methods' own values.
    {.kind = tk::Option::kHeading, .help = "Method settings:"},
    {.kind = tk::Option::kInt,
     .name = "basic-k",
     .value = "K",
     .help = "basic: the highest truss level its start community may have",
     .def = "3",
     .lo = 2,
     .hi = INT32_MAX},
    {.kind = tk::Option::kInt,
     .name = "basic-distance",
     .value = "D",
     .help = "basic: its community keeps every vertex within D+1 hops\nof each query vertex",
     .def = "2",
     .lo = 0,
     .hi = 1000000},
    {.kind = tk::Option::kInt,
     .name = "max-seed-size",
     .value = "N",
     .help = "bulk and local: the seed expansion admits new vertices\nuntil N are queued",
     .def = "1000",
     .lo = 1,
     .hi = INT32_MAX},
};

// The 7 at the end matches the seven names in the usage string. The code reads them by position as
// args[0] to args[6], so a change in their order or number has to be carried through main,
// open_outputs and open_json.
static const tk::ProgramInfo kInfo{
    "attr_query", "STRUCT_INDEX KEYWORDS QUERIES STATS METHOD COMMUNITY ATTR_INDEX",
    "Answers queries (query vertices and query keywords) with connected, keyword-rich truss communities.\n"
    "\n"
    "  STRUCT_INDEX  the structure index written by struct_index\n"
    "  KEYWORDS      keyword file: R, then R records \"v c k1 .. kc\" one per line (ids 0..1500000)\n"
    "  QUERIES       query file: N, then per query \"qn kwn\", qn vertex ids, kwn keyword ids\n"
    "  STATS         output: one line per answered query\n"
    "                \"#i querydist diameter seconds loop <TAB> hn hm vertices edges kmax\"\n"
    "  METHOD        bulk, basic or local\n"
    "  COMMUNITY     output: the number of queries, then per query \"#i size\" and its vertex ids\n"
    "  ATTR_INDEX    the attribute index written by attr_index from the same files\n"
    "\n"
    "A query that is empty, names an id out of range, or (basic) a vertex without edges is\n"
    "answered as a failed seed: a warning, an empty community block, no statistics line.\n"
    "Other warnings on standard error (and in the JSON) explain an answer that may surprise:\n"
    "a query keyword that no vertex carries, a repeated query vertex, an answer that is the\n"
    "refinement's start community, with the constraint it breaks.\n"
    "Queries are answered side by side on --threads threads (1: the plain sequential run), each\n"
    "on working tables of its own, and written in query order: the outputs are the same at any\n"
    "count but for the seconds, each query's own processor time. The bulk and basic refinements\n"
    "stop once the time budget of 180000 processor seconds is spent: over the whole run on one\n"
    "thread, per query on more.\n"
    "Prints the processor time of the answering (of every thread). Exit status 0 on success,\n"
    "1 on unreadable or malformed input, 2 on a wrong command line.\n",
    7, kOptions};

// Serves both as the limit given to the keyword loader and as the number printed after loading, so
// the console line shows this bound and not the largest id found in the file.
static constexpr int32_t kKeywordLimit = tk::kQueryKeywordLimit;

// The loaders print nothing; the program's console lines are printed here
// from what they found, in the order of the loads.
static void load_index(const tk::Args& args, const std::string& path, tk::GraphStore& gs, tk::MemoryLimit limit) {
  tk::IndexFound found;
  tk::Status st =
      tk::attempt(args, "loading the structure index",
                  [&] { return tk::Readin_index(path, gs, found, limit, tk::thread_count(args)); });
  // Printed before the status is checked, so a load that fails after its header was read still
  // shows the sizes it found.
  if (found.header) std::printf("n=%d m=%d \n", found.maxid, static_cast<int>(found.header_edges));
  tk::check(kInfo, st);
  // The answering's tables per vertex come on top of the graph's.
  const std::string where = found.header_line ? path + ":" + std::to_string(found.header_line) : path;
  tk::check(kInfo, tk::guard_vertex_tables(where, found.maxid, tk::kIndexBytesPerVertex + tk::kQueryBytesPerVertex, limit));
  if (found.complete()) std::puts("Finish: Load Index.");
}

static void load_keywords(const tk::Args& args, const std::string& path, const tk::GraphStore& gs, tk::KeywordStore& ks) {
  tk::KeywordsFound found;
  tk::Status st =
      tk::attempt(args, "loading the keywords", [&] { return tk::Readin_keyword(path, gs, kKeywordLimit, ks, found); });
  // As with the index, this comes before the check, so the line appears even if the load fails
  // after found.read was set.
  if (found.read) std::printf("Maximum Keyword ID: %d.\n", kKeywordLimit);
  tk::check(kInfo, st);
  std::puts("Finish: Load Keywords.");
}

// Skipped items are not among the console lines on standard output; a
// warning on standard error tells of an attribute index made for another graph.
static void load_attr_index(const tk::Args& args, const std::string& path, const tk::GraphStore& gs, tk::AttrTruss& at) {
  tk::AttrIndexFound found;
  tk::step(args, "loading the attribute index",
           [&] { return tk::Read_AttrIndex(path, gs, at, found, tk::thread_count(args)); });
  // Skipped items do not stop the run: the index is used without them. With a count of 1 the text
  // reads "1 item names a vertex pair that is not an edge of the structure index, and was
  // skipped"; with 3 it reads "3 items name vertex pairs that are not edges ..., and were
  // skipped".
  if (found.skipped == 0) return;
  const bool one = found.skipped == 1;
  std::fprintf(stderr, "%s: warning: %s: %lld %s of the structure index, and %s skipped (made for another graph?)\n",
               kInfo.name, path.c_str(), static_cast<long long>(found.skipped),
               one ? "item names a vertex pair that is not an edge" : "items name vertex pairs that are not edges",
               one ? "was" : "were");
}

static void load_queries(const tk::Args& args, const std::string& path, tk::QueryLists& Q, tk::QueryLists& W,
                         tk::MemoryLimit limit) {
  tk::step(args, "loading the queries", [&] { return tk::Readin_query(path, Q, W); });
  // The guard takes the query lists just read, so it cannot run earlier, and it comes before the
  // answering starts.
  tk::check(kInfo, tk::guard_query_tables(path, Q, limit));
  std::puts("Finish: Load Queries.");
}

// The JSON Lines output of --json, opened with the other outputs; no
// observer without it.
struct JsonOutput {
  tk::OutFile file;
  // The observer holds pointers to these two tables, not copies of them. The object must therefore
  // stay in place while the observer may still run; after a copy or move, the new observer would
  // go on reading the tables of the old object.
  tk::NameTable vertex_names, keyword_names;
  tk::AnswerObserver observe;
};

static void open_json(const tk::Args& args, tk::Method method, JsonOutput& out) {
  // Without --json the observer stays empty and the file unopened, which answer_all relies on.
  // Name files given alone are a usage error, since nothing else would use them.
  if (!args.given("json")) {
    if (args.given("vertex-names") || args.given("keyword-names"))
      tk::usage_error(kInfo, "--vertex-names and --keyword-names name the ids of the --json output");
    return;
  }
  // Repeats the paths compared in open_outputs and adds the name files as inputs and --json as an
  // output, so that the new paths are compared with the old ones too.
  tk::refuse_same_files(kInfo, {{"STRUCT_INDEX", args[0]}, {"KEYWORDS", args[1]}, {"QUERIES", args[2]},
                                {"ATTR_INDEX", args[6]}, {"--vertex-names", args.text("vertex-names")},
                                {"--keyword-names", args.text("keyword-names")}},
                        {{"STATS", args[3]}, {"COMMUNITY", args[5]}, {"--json", args.text("json")}});
  tk::check(kInfo, out.file.open(args.text("json")));
  // Both pointers start out null and are set only after their table is loaded. A null pointer
  // makes answer_json leave out the name arrays of that kind, while a loaded table that lacks an
  // id gives null for that entry.
  tk::AnswerNames names;
  if (args.given("vertex-names")) {
    tk::step(args, "loading the vertex names",
             [&] { return tk::Read_names(args.text("vertex-names"), out.vertex_names); });
    names.vertices = &out.vertex_names;
  }
  if (args.given("keyword-names")) {
    tk::step(args, "loading the keyword names",
             [&] { return tk::Read_names(args.text("keyword-names"), out.keyword_names); });
    names.keywords = &out.keyword_names;
  }
  out.observe = tk::json_lines(method, names);
}

// The outputs, opened before any load so that an unwritable one fails first.
struct Outputs {
  tk::OutFile stats, community;
  JsonOutput json;
};

static tk::Method open_outputs(const tk::Args& args, Outputs& out) {
  tk::Method method;
  // The method word is parsed before any output is opened, so a mistyped one is reported without
  // touching the files. It is also needed further down, where open_json builds the method into the
  // observer.
  if (!tk::parse_method(args[4], method)) tk::usage_error(kInfo, "unknown METHOD '" + args[4] + "' (bulk, basic or local)");
  tk::refuse_same_files(kInfo,
                        {{"STRUCT_INDEX", args[0]}, {"KEYWORDS", args[1]}, {"QUERIES", args[2]}, {"ATTR_INDEX", args[6]}},
                        {{"STATS", args[3]}, {"COMMUNITY", args[5]}});
  tk::check(kInfo, out.stats.open(args[3]));
  tk::check(kInfo, out.community.open(args[5]));
  open_json(args, method, out.json);
  return method;
}

// Sets all three limits whichever method was chosen. The casts lose nothing for values within the
// bounds in kOptions, whose highest is INT32_MAX. It has to run between the construction of the
// query state and answer_all.
static void set_method_options(const tk::Args& args, tk::QueryState& qs) {
  qs.K = static_cast<int32_t>(args.integer("basic-k"));
  qs.D = static_cast<int32_t>(args.integer("basic-distance"));
  qs.bound_size = static_cast<int32_t>(args.integer("max-seed-size"));
}

// The progress line counts the queries as they are answered.
static void answer_all(const tk::Args& args, tk::QueryState& qs, const tk::QueryLists& Q, const tk::QueryLists& W,
                       tk::Method method, Outputs& out) {
  tk::Progress progress(kInfo, "answering the queries", tk::progress_view(args),
                        {static_cast<int64_t>(Q.size()), "queries", "query"});
  // Wraps the optional JSON observer so that progress is counted with or without it. The count
  // goes up after the JSON has been written, so a query is shown as done only once its line has
  // been produced.
  const tk::AnswerObserver observe = [&](const tk::QueryState& state, const tk::AnsweredQuery& answered) {
    if (out.json.observe) out.json.observe(state, answered);
    progress.item_done();
  };
  // The wrapper is never empty, so it cannot tell the answering loop whether JSON is wanted; the
  // file pointer does that, being null when --json was not given.
  tk::check(kInfo, tk::Keyword_Answer(qs, Q, W, method, out.stats, out.community, observe,
                                      out.json.observe ? &out.json.file : nullptr, tk::thread_count(args)));
}

int main(int argc, char** argv) {
  auto args = tk::parse_command_line(kInfo, argc, argv);
  const tk::MemoryLimit limit = tk::memory_limit(kInfo, args);
  Outputs out;
  const tk::Method method = open_outputs(args, out);
  tk::GraphStore gs;
  load_index(args, args[0], gs, limit);
  tk::KeywordStore ks;
  load_keywords(args, args[1], gs, ks);
  tk::AttrTruss attr_truss;
  load_attr_index(args, args[6], gs, attr_truss);
  tk::QueryLists Q, W;
  load_queries(args, args[2], Q, W, limit);
  tk::QueryState qs(gs, ks, attr_truss);
  set_method_options(args, qs);
  // Started after the loads, so their cost is left out. On POSIX systems std::clock adds up the
  // processor time of all threads, so the figure can exceed the elapsed time: four threads busy
  // for 2 seconds give about 8.
  std::clock_t t0 = std::clock();
  answer_all(args, qs, Q, W, method, out);
  std::printf("\nRunning Time=%s s\n", tk::seconds_text(tk::seconds_since(t0)).c_str());
  return 0;
}
