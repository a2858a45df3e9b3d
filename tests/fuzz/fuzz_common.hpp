// What the reader targets share: the input as text, console lines kept off
// the terminal, and the example graph that the keyword, attribute and query
// readers are read against.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string_view>

#include "graph/edge_list.hpp"
#include "graph/graph_store.hpp"
#include "graph/structure_index.hpp"
#include "graph/truss_decomposition.hpp"

namespace tk::fuzz {

// Tables are refused past this, as a program refuses them past the
// machine's memory. Well below the fuzzer's own 2 GB limit: a run that
// zeroes hundreds of megabytes for every input would test little else.
constexpr MemoryLimit kLimit{32u << 20};

inline std::string_view text_of(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Nothing the readers use should print; if something does, millions of lines
// would be the whole cost of a run.
inline void quiet_stdout() {
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
}

inline void check(const Status& st) {
  if (st.ok()) return;
  std::fprintf(stderr, "%s\n", st.error.c_str());
  std::abort();
}

// The bundled example's graph as the programs load it, from its structure
// index, made once: its ids are those of the example's keyword, attribute and
// query files, which seed the corpora.
inline GraphStore& example_graph() {
  static GraphStore* gs = [] {
    GraphStore built;
    check(Readin_Graph(TK_EXAMPLE_EDGES, built));
    truss_decompostion(built);
    char path[] = "/tmp/fuzz-example-XXXXXX";
    int fd = ::mkstemp(path);
    if (fd < 0) std::abort();
    ::close(fd);
    check(Index_Output(built, path));
    auto* g = new GraphStore;
    check(Readin_index(path, *g));
    ::unlink(path);
    return g;
  }();
  return *gs;
}

}  // namespace tk::fuzz
