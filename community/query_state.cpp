/*
 * Sizes the tables a QueryState works in: allocate_per_run for the loaded graph, the two ensure
 * functions on demand, doing nothing when what they provide is already there.
 */
#include "community/query_state.hpp"

namespace tk {

void allocate_per_run(QueryState& qs) {
  const size_t n1 = static_cast<size_t>(qs.gs.n) + 1;
  const size_t half = static_cast<size_t>(qs.gs.edges());
  VertexWork& w = qs.work;
  for (auto* a : {&w.d, &w.maxdist, &w.sumdist, &w.simu_score, &w.node_attr_num}) a->assign(n1, 0);
  w.comp.assign(n1, comp_rec{0, 0, 0});
  w.mark.assign(n1, -1);
  w.partner.allocate(n1, half);
  w.S.assign(half + n1, 0);
  w.far.resize_universe(n1);
  // One bit per vertex, rounded up to whole words: 65 entries take 2.
  w.near.assign((n1 + 63) / 64, 0);
  w.ends.assign(n1, 0);
  w.near_count.assign(n1, 0);
  Community& c = qs.community;
  c.sup.assign(half + 1, 0);
  c.tdeg.assign(n1, 0);
  c.hset.resize_universe(half + 1);
  c.hvset.resize_universe(n1);
  c.qset.resize_universe(n1);
  c.stnode.resize_universe(n1);
  c.h.init(n1);
  c.rows.init(n1);
  c.up.init(n1);
  qs.removal.rm.assign(half + 1, 0);
  qs.kept_supports = KeptSupports{};
  ensure_pair_tables(qs, 1000);
}

void ensure_keyword_edges(QueryState& qs) {
  if (!qs.keyword_edges) qs.keyword_edges = std::make_shared<const KeywordEdges>(keyword_edges(qs.attr_truss));
}

void ensure_pair_tables(QueryState& qs, size_t q) {
  // Growing changes the row stride and wipes both tables, so it has to happen before distances are
  // filled in; tables already large enough keep their old entries.
  if (static_cast<size_t>(qs.pairs.dim) >= q) return;
  qs.pairs.dim = static_cast<int32_t>(q);
  qs.pairs.dist.assign(q * q, 0.0);
  qs.pairs.dcen.assign(q * q, 0);
}

}  // namespace tk
