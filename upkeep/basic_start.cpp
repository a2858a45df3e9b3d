#include "upkeep/basic_start.hpp"

#include <utility>

#include "community/community_walk.hpp"
#include "upkeep/constrained_deletion.hpp"
#include "upkeep/support_count.hpp"

namespace tk {

void Get_D_KTruss(QueryState& qs, const std::vector<int32_t>& Q, std::vector<int32_t> W, double& score) {
  GraphStore& gs = qs.gs;
  qs.kmax = gs.maxtruss;
  qs.qset.clear();
  qs.hset.clear();
  qs.hvset.clear();
  qs.max_score = 0;
  if (Q.empty()) return;

  for (int32_t v : Q) {
    // g lists are sorted by non-increasing trussness: the first entry is the
    // highest level v can belong to. A vertex without edges sets no level.
    if (degree(gs, v) > 0) {
      const int32_t top = gs.truss[gs.g[gs.off[v]].eid];
      if (top < qs.kmax) qs.kmax = top;
    }
    qs.qset.insert(v);
    Init(qs.comp, v, 1);
  }
  if (qs.kmax >= qs.K) qs.kmax = qs.K;

  // Resume points (vertex, position in its g list) by the trussness of the
  // edge at which the scan stopped: lowering the level resumes each scan
  // where it stopped, so no adjacency entry is read twice.
  using resume = std::pair<int32_t, uint32_t>;
  std::vector<std::vector<resume>> bucket(static_cast<size_t>(qs.kmax < 0 ? 0 : qs.kmax) + 1);
  for (int32_t v : Q) {
    bucket[qs.kmax].push_back({v, 0});
    qs.hvset.insert(v);
    qs.h[v].clear();
  }
  const size_t want = Q.size();
  for (;;) {
    std::vector<resume>& here = bucket[qs.kmax];
    for (size_t j = 0; j < here.size(); ++j) {
      const int32_t v = here[j].first;
      const uint32_t deg = static_cast<uint32_t>(degree(gs, v));
      for (uint32_t l = here[j].second; l < deg; ++l) {
        const endpoint x = gs.g[gs.off[v] + l];
        const int32_t t = gs.truss[x.eid];
        if (t < qs.kmax) {
          bucket[t].push_back({v, l});
          break;
        }
        if (!qs.hvset.contains(x.u)) {
          here.push_back({x.u, 0});
          qs.hvset.insert(x.u);
          qs.h[x.u].clear();
          Init(qs.comp, x.u, qs.qset.contains(x.u) ? 1 : 0);
        }
        // Fetched anew: creating w's list may move the other lists.
        qs.h[v].push_back(x);
        qs.hset.insert(x.eid);
        Union(qs.comp, v, x.u);
      }
    }
    // The union-find counts tell whether the query is connected, no search needed.
    if (static_cast<size_t>(qs.comp[Find_Father(qs.comp, Q[0])].count) == want || qs.kmax <= 2) break;
    --qs.kmax;
  }
  bucket = {};
  qs.hn = static_cast<int32_t>(qs.hvset.size());
  qs.hm = static_cast<int32_t>(qs.hset.size());

  Triangle_Counting(qs);
  qs.MAXDIST = qs.D + 1;
  Maintain_DKtruss(qs, Q, {}, std::move(W), score);
}

void Triangle_Counting(QueryState& qs) {
  const std::vector<int32_t> members = qs.hvset.ascending();
  for (int32_t v : members) qs.tdeg[v] = static_cast<int32_t>(qs.h.size_of(v));
  count_supports(qs, members);
}

}  // namespace tk
