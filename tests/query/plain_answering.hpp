// The oracle of the query tests: attr_query's answering as plainly written
// before it was made fast (see plain_answering.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "attributes/attr_truss.hpp"
#include "attributes/keyword_store.hpp"
#include "graph/graph_store.hpp"
#include "graph/textio.hpp"
#include "query/query_lists.hpp"

namespace tk::plain {

// The methods' settings, as attr_query's options set them.
struct Settings {
  int32_t K = 3;              // the basic start community's highest truss level
  int32_t D = 2;              // the basic distance setting (bound D + 1)
  int32_t bound_size = 1000;  // admission bound of the seed expansions
};

// Writes the statistics and community files that the plain answering gives
// for these queries with METHOD ("bulk", "basic" or "local").
Status plain_answers(GraphStore& gs, const KeywordStore& ks, const AttrTruss& at, const QueryLists& Q,
                     const QueryLists& W, const std::string& method, const std::string& statistics_path, const std::string& community_path,
                     const Settings& settings = {});

// The seed tree the plain builder gives for Q: the attribute builder over W
// when `attr`, else the truss builder, each on a fresh state. Its edges as
// vertex pairs ascending, its vertices ascending, and the pair tables' dist
// and dcen over Q (a * |Q| + b), dcen only where the pair was joined (-1
// elsewhere).
struct SeedTree {
  std::vector<std::pair<int32_t, int32_t>> edges;
  std::vector<int32_t> vertices;
  std::vector<double> dist;
  std::vector<int32_t> dcen;
};
SeedTree plain_seed_tree(GraphStore& gs, const KeywordStore& ks, const AttrTruss& at, const std::vector<int32_t>& Q,
                         const std::vector<int32_t>& W, bool attr);

}  // namespace tk::plain
