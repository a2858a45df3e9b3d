#include "upkeep/basic_start.hpp"

#include <algorithm>
#include <utility>

#include "community/community_walk.hpp"
#include "upkeep/constrained_deletion.hpp"
#include "upkeep/support_count.hpp"

namespace tk {

void Get_D_KTruss(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W) {
  Community& com = qs.community;
  const GraphStore& gs = qs.gs;
  com.kmax = gs.maxtruss;
  com.qset.clear();
  com.hset.clear();
  com.hvset.clear();
  qs.removal.max_score = 0;
  if (Q.empty()) return;

  for (int32_t v : Q) {
    // g lists are sorted by non-increasing trussness: the first entry is the
    // highest level v can belong to. A vertex without edges sets no level.
    if (degree(gs, v) > 0) {
      const int32_t top = gs.truss[gs.g[gs.off[v]].eid];
      if (top < com.kmax) com.kmax = top;
    }
    com.qset.insert(v);
    Init(qs.work.comp, v, 1);
  }
  if (com.kmax >= qs.K) com.kmax = qs.K;

  // Resume points (vertex, position in its g list) by the trussness of the
  // edge at which the scan stopped: lowering the level resumes each scan
  // where it stopped, so no adjacency entry is read twice.
  using resume = std::pair<int32_t, uint32_t>;
  std::vector<std::vector<resume>> bucket(static_cast<size_t>(com.kmax < 0 ? 0 : com.kmax) + 1);
  for (int32_t v : Q) {
    bucket[com.kmax].push_back({v, 0});
    com.hvset.insert(v);
    com.h[v].clear();
  }
  const size_t want = Q.size();
  for (;;) {
    std::vector<resume>& here = bucket[com.kmax];
    for (size_t j = 0; j < here.size(); ++j) {
      const int32_t v = here[j].first;
      const uint32_t deg = static_cast<uint32_t>(degree(gs, v));
      const endpoint* const list = gs.g.data() + gs.off[v];
      const uint32_t from = here[j].second;
      // The list descends by trussness, so where the level ends is found
      // by galloping and halving: a few reads of the trussness instead of
      // one per entry, each at random.
      auto below_level = [&](uint32_t l) { return gs.truss[list[l].eid] < com.kmax; };
      uint32_t lo = from, hi = deg;  // the end lies in [lo, hi]
      for (uint32_t step = 1; lo < hi;) {
        const uint32_t probe = lo + std::min(step, hi - lo) - 1;
        if (below_level(probe)) {
          hi = probe;
          break;
        }
        lo = probe + 1;
        step *= 2;
      }
      while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (below_level(mid)) hi = mid;
        else lo = mid + 1;
      }
      const uint32_t stop = lo;
      if (stop < deg) bucket[gs.truss[list[stop].eid]].push_back({v, stop});
      std::vector<endpoint>& hv = com.h[v];
      hv.insert(hv.end(), list + from, list + stop);
      // The union-find records of the entries a few turns ahead are fetched
      // meanwhile: they are read at random, one entry after another.
      constexpr uint32_t kAhead = 8;
      for (uint32_t l = from; l < stop && l < from + kAhead; ++l) __builtin_prefetch(qs.work.comp.data() + list[l].u);
      for (uint32_t l = from; l < stop; ++l) {
        if (l + kAhead < stop) __builtin_prefetch(qs.work.comp.data() + list[l + kAhead].u);
        const endpoint x = list[l];
        if (!com.hvset.contains(x.u)) {
          here.push_back({x.u, 0});
          com.hvset.insert(x.u);
          com.h[x.u].clear();
          Init(qs.work.comp, x.u, com.qset.contains(x.u) ? 1 : 0);
        }
        com.hset.insert(x.eid);
        Union(qs.work.comp, v, x.u);
      }
    }
    // The union-find counts tell whether the query is connected, no search needed.
    if (static_cast<size_t>(qs.work.comp[Find_Father(qs.work.comp, Q[0])].count) == want || com.kmax <= 2) break;
    --com.kmax;
  }
  bucket = {};
  qs.stats.hn = static_cast<int32_t>(com.hvset.size());
  qs.stats.hm = static_cast<int32_t>(com.hset.size());

  // From here on the community only shrinks: the walks keep to the live
  // entries of h.
  com.h.keep_live([&](int32_t e) { return com.hset.contains(e); });
  com.MAXDIST = qs.D + 1;
  const std::vector<int32_t> members = com.hvset.ascending();
  for (int32_t v : members) com.tdeg[v] = static_cast<int32_t>(com.h.size_of(v));
  if (Start_DKtruss(qs, Q, W)) return;
  count_start_supports(qs, members);
  Maintain_DKtruss(qs, Q, {}, W);
}

void Triangle_Counting(QueryState& qs) {
  const std::vector<int32_t> members = qs.community.hvset.ascending();
  for (int32_t v : members) qs.community.tdeg[v] = static_cast<int32_t>(qs.community.h.size_of(v));
  count_supports(qs, members);
}

}  // namespace tk
