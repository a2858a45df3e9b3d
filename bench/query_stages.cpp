// query_stages STRUCT_INDEX KEYWORDS QUERIES METHOD ATTR_INDEX: the query
// benchmark's breakdown. Loads the inputs as attr_query does, answers every
// query, and prints key=value lines: the wall and processor seconds of each
// load, and the processor seconds of each answering stage summed over the
// queries. Result files go to a temporary folder and are removed.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include <unistd.h>

#include "attributes/attr_index.hpp"
#include "graph/cli.hpp"
#include "graph/structure_index.hpp"
#include "query/answering.hpp"
#include "query/query_file.hpp"

static const tk::ProgramInfo kInfo{"query_stages", "STRUCT_INDEX KEYWORDS QUERIES METHOD ATTR_INDEX",
                                   "Times the loads and the answering stages of attr_query.\n", 5};

static void timed(const char* name, const std::function<tk::Status()>& f) {
  auto w0 = std::chrono::steady_clock::now();
  std::clock_t c0 = std::clock();
  tk::check(kInfo, f());
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
  std::fprintf(stderr, "load_%s_wall=%.3f\nload_%s_cpu=%.3f\n", name, wall, name, tk::seconds_since(c0));
}

int main(int argc, char** argv) {
  auto args = tk::parse_command_line(kInfo, argc, argv);
  tk::Method method;
  if (!tk::parse_method(args[3], method)) return 2;
  tk::GraphStore gs;
  tk::KeywordStore ks;
  tk::AttrTruss at;
  tk::QueryLists Q, W;
  // The figures go to standard error.
  timed("index", [&] { return tk::Readin_index(args[0], gs); });
  timed("keywords", [&] { return tk::Readin_keyword(args[1], gs, tk::kQueryKeywordLimit, ks); });
  timed("attr_index", [&] { return tk::Read_AttrIndex(args[4], gs, at); });
  timed("queries", [&] { return tk::Readin_query(args[2], Q, W); });

  tk::QueryState qs(gs, ks, at);
  tk::StageTimes times;
  qs.stage_times = &times;
  auto dir = std::filesystem::temp_directory_path() / ("query_stages." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::clock_t c0 = std::clock();
  tk::Status st = tk::Keyword_Answer(qs, Q, W, method, (dir / "stats").string(), (dir / "community").string());
  double answering = tk::seconds_since(c0);
  std::filesystem::remove_all(dir);
  tk::check(kInfo, st);
  std::fprintf(stderr, "answering_cpu=%.3f\nseed_tree_cpu=%.3f\nexpansion_cpu=%.3f\npeeling_cpu=%.3f\nrefinement_cpu=%.3f\n",
               answering, times.seed_tree, times.expansion, times.peeling, times.refinement);
  return 0;
}
