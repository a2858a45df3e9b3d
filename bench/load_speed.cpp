// load_speed EDGELIST INDEX KEYWORDS ATTR_INDEX QUERIES: the speed of each
// reader. Loads every file as the programs do, the fastest of five runs
// each, and prints key=value lines: the file's size, the seconds and the
// megabytes (10^6 bytes) per second of each load. INDEX and ATTR_INDEX may
// be images; a size is that of the file as given (compressed, when it is).
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "attributes/attr_index.hpp"
#include "attributes/keyword_store.hpp"
#include "graph/cli.hpp"
#include "graph/edge_list.hpp"
#include "graph/structure_index.hpp"
#include "query/query_file.hpp"

static const tk::ProgramInfo kInfo{"load_speed", "EDGELIST INDEX KEYWORDS ATTR_INDEX QUERIES",
                                   "Times each reader on its file.\n", 5};

static void timed(const char* name, const std::string& path, const std::function<tk::Status()>& f) {
  double best = 1e30;
  for (int run = 0; run < 5; ++run) {
    auto w0 = std::chrono::steady_clock::now();
    tk::check(kInfo, f());
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count());
  }
  struct stat sb{};
  const double bytes = ::stat(path.c_str(), &sb) == 0 ? static_cast<double>(sb.st_size) : 0;
  std::printf("%s_bytes=%.0f\n%s_s=%.4f\n%s_mb_s=%.1f\n", name, bytes, name, best, name, bytes / best / 1e6);
}

int main(int argc, char** argv) {
  auto args = tk::parse_command_line(kInfo, argc, argv);
  tk::GraphStore gs;
  timed("edge_list", args[0], [&] {
    tk::GraphStore edges;
    return tk::Readin_Graph(args[0], edges);
  });
  timed("index", args[1], [&] { return tk::Readin_index(args[1], gs); });
  tk::KeywordStore ks;
  timed("keywords", args[2], [&] { return tk::Readin_keyword(args[2], gs, tk::kQueryKeywordLimit, ks); });
  tk::AttrTruss at;
  timed("attr_index", args[3], [&] { return tk::Read_AttrIndex(args[3], gs, at); });
  timed("queries", args[4], [&] {
    std::vector<std::vector<int32_t>> Q, W;
    return tk::Readin_query(args[4], Q, W);
  });
  return 0;
}
