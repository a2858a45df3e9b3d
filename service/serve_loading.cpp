/*
 * Fills ServeData in a fixed order and stops at the first failure, leaving what was loaded until
 * then in place. The graph comes first because the keyword and attribute readers both take it.
 */
#include "service/serve_loading.hpp"

#include "attributes/attr_index.hpp"
#include "graph/structure_index.hpp"

namespace tk {

Status load_serve_data(const ServeOptions& opt, ServeData& data) {
  if (Status st = Readin_index(opt.index, data.gs); !st.ok()) return st;
  if (Status st = Readin_keyword(opt.keywords, data.gs, kQueryKeywordLimit, data.ks); !st.ok()) return st;
  if (Status st = Read_AttrIndex(opt.attr_index, data.gs, data.attr_truss); !st.ok()) return st;
  // A keyword's vertices lie between two neighbouring offsets, so only a growing step counts:
  // offsets 0, 2, 2, 5 give 2 keywords.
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
