// attr_query STRUCT_INDEX KEYWORDS QUERIES STATS METHOD COMMUNITY ATTR_INDEX:
// answers every query of the query file with an attributed truss community.
#include <cstdio>
#include <ctime>

#include "attributes/attr_index.hpp"
#include "attributes/keyword_store.hpp"
#include "graph/cli.hpp"
#include "graph/structure_index.hpp"
#include "query/answering.hpp"
#include "query/query_file.hpp"

static const tk::ProgramInfo kInfo{
    "attr_query", "STRUCT_INDEX KEYWORDS QUERIES STATS METHOD COMMUNITY ATTR_INDEX",
    "Answers queries (query vertices and query keywords) with connected, keyword-rich truss communities.\n"
    "\n"
    "  STRUCT_INDEX  the structure index written by struct_index\n"
    "  KEYWORDS      keyword file: R, then R records \"v c k1 .. kc\" (keyword ids 0..1500000)\n"
    "  QUERIES       query file: N, then per query \"qn kwn\", qn vertex ids, kwn keyword ids\n"
    "  STATS         output: one line per answered query\n"
    "                \"#i querydist diameter seconds loop <TAB> hn hm vertices edges kmax\"\n"
    "  METHOD        bulk, basic or local\n"
    "  COMMUNITY     output: the number of queries, then per query \"#i size\" and its vertex ids\n"
    "  ATTR_INDEX    the attribute index written by attr_index from the same files\n"
    "\n"
    "A query that is empty, names an id out of range, or (basic) a vertex without edges is\n"
    "answered as a failed seed: a warning, an empty community block, no statistics line.\n"
    "Prints the processor time of the answering. Exit status 0 on success, 1 on unreadable or\n"
    "malformed input, 2 on a wrong command line.\n",
    7};

int main(int argc, char** argv) {
  auto args = tk::parse_command_line(kInfo, argc, argv);
  tk::Method method;
  if (!tk::parse_method(args[4], method)) {
    std::fprintf(stderr, "usage: %s %s\n%s: unknown METHOD '%s' (bulk, basic or local)\n", kInfo.name, kInfo.args,
                 kInfo.name, args[4].c_str());
    return 2;
  }

  tk::GraphStore gs;
  tk::step(kInfo, "loading the structure index",
           [&] { return tk::Readin_index(args[0], gs, tk::IndexReader::kAttrQuery); });
  tk::KeywordStore ks;
  bool out_of_bound = false;
  tk::step(kInfo, "loading the keywords",
           [&] { return tk::Readin_keyword(args[1], gs, ks, tk::KeywordReader::kAttrQuery, out_of_bound); });
  tk::AttrTruss attr_truss;
  tk::step(kInfo, "loading the attribute index",
           [&] { return tk::Read_AttrIndex(args[6], gs, attr_truss, tk::AttrReader::kAttrQuery); });
  std::vector<std::vector<int32_t>> Q, W;
  tk::step(kInfo, "loading the queries", [&] { return tk::Readin_query(args[2], Q, W); });

  tk::QueryState qs(gs, ks, attr_truss);
  std::clock_t t0 = std::clock();
  tk::step(kInfo, "answering the queries",
           [&] { return tk::Keyword_Answer(qs, Q, W, method, args[3], args[5]); });
  std::printf("\nRunning Time=%s s\n", tk::seconds_text(tk::seconds_since(t0)).c_str());
  return 0;
}
