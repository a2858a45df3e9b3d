// What the service loads once and every request reads.
#pragma once

#include <cstdint>

#include "attributes/attr_truss.hpp"
#include "attributes/keyword_store.hpp"
#include "graph/graph_store.hpp"
#include "names/name_table.hpp"

namespace tk {

struct ServeData {
  GraphStore gs;
  KeywordStore ks;
  AttrTruss attr_truss;
  NameTable vertex_names, keyword_names;
  bool has_vertex_names = false, has_keyword_names = false;
  int64_t keyword_count = 0;  // keyword ids that some vertex carries
};

}  // namespace tk
