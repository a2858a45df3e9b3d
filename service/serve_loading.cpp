#include "service/serve_loading.hpp"

#include <unistd.h>

#include <cstdio>

#include "attributes/attr_index.hpp"
#include "graph/structure_index.hpp"

namespace tk {

namespace {

// The index loaders print attr_query's console lines; the service keeps
// standard output for its one ready line, so while they run it goes to
// standard error.
struct StdoutToStderr {
  int saved;
  StdoutToStderr() {
    std::fflush(stdout);
    saved = ::dup(1);
    ::dup2(2, 1);
  }
  ~StdoutToStderr() {
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
  }
};

}  // namespace

Status load_serve_data(const ServeOptions& opt, ServeData& data) {
  {
    StdoutToStderr quiet;
    if (Status st = Readin_index(opt.index, data.gs, IndexReader::kAttrQuery); !st.ok()) return st;
    bool out_of_bound = false;
    if (Status st = Readin_keyword(opt.keywords, data.gs, data.ks, KeywordReader::kAttrQuery, out_of_bound); !st.ok())
      return st;
    if (Status st = Read_AttrIndex(opt.attr_index, data.gs, data.attr_truss, AttrReader::kAttrQuery); !st.ok())
      return st;
  }
  for (size_t x = 0; x + 1 < data.ks.kwnode_off.size(); ++x)
    data.keyword_count += data.ks.kwnode_off[x + 1] > data.ks.kwnode_off[x];
  if (!opt.vertex_names.empty()) {
    if (Status st = Read_names(opt.vertex_names, data.vertex_names); !st.ok()) return st;
    data.has_vertex_names = true;
  }
  if (!opt.keyword_names.empty()) {
    if (Status st = Read_names(opt.keyword_names, data.keyword_names); !st.ok()) return st;
    data.has_keyword_names = true;
  }
  return {};
}

}  // namespace tk
