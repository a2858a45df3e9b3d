#include "community/query_state.hpp"

namespace tk {

void allocate_per_run(QueryState& qs) {
  const size_t n1 = static_cast<size_t>(qs.gs.n) + 1;
  const size_t half = static_cast<size_t>(qs.gs.edges());
  for (auto* a : {&qs.d, &qs.maxdist, &qs.sumdist, &qs.simu_score, &qs.tdeg, &qs.node_attr_num}) a->assign(n1, 0);
  qs.comp.assign(n1, comp_rec{0, 0, 0});
  qs.mark.assign(n1, -1);
  qs.sup.assign(half, 0);
  qs.S.assign(half + n1, 0);
  qs.rm.assign(half + 1, 0);
  qs.hset.resize_universe(half + 1);
  qs.hvset.resize_universe(n1);
  qs.qset.resize_universe(n1);
  qs.stnode.resize_universe(n1);
  qs.far.resize_universe(n1);
  qs.h.init(n1);
  ensure_pair_tables(qs, 1000);
}

void ensure_pair_tables(QueryState& qs, size_t q) {
  if (static_cast<size_t>(qs.dim) >= q) return;
  qs.dim = static_cast<int32_t>(q);
  qs.dist.assign(q * q, 0.0);
  qs.dcen.assign(q * q, 0);
}

}  // namespace tk
