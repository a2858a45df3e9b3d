#include "query/basic_local_steps.hpp"

#include <climits>

#include "community/community_walk.hpp"
#include "community/keyword_counts.hpp"
#include "community/keyword_scoring.hpp"
#include "upkeep/constrained_deletion.hpp"

namespace tk {

int32_t local_batch_size(size_t N) {
  // Truncated as a double product, like the bulk batch.
  return static_cast<int32_t>(static_cast<double>(N) * 0.15) + 2;
}

bool basic_KTC(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W,
               std::vector<int32_t>& list) {
  kept_keyword_score(qs, W);
  list.clear();
  // The vertex of least loss, the smallest id among equals: a vertex that
  // carries no query keyword (loss 0) whenever there is one.
  int32_t loss = 0;
  const int32_t best = cheapest_vertex(qs, W, loss);
  if (best < 0) return false;
  list.push_back(best);
  return Maintain_DKtruss(qs, Q, list, W);
}

bool local_KTC(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W,
               std::vector<int32_t>& list) {
  local_maxQ(qs, Q, list);
  const bool chose = !list.empty();
  const bool kept = Maintain_DKtruss(qs, Q, list, W);
  // The local method runs without a time budget: a step that chose nobody
  // would repeat itself forever, so it ends the loop.
  return kept && chose;
}

bool local_maxQ(QueryState& qs, const std::vector<int32_t>& Q, std::vector<int32_t>& list) {
  list.clear();
  const std::vector<int32_t> members = qs.community.hvset.ascending();
  for (int32_t v : members) {
    qs.work.maxdist[v] = 0;
    qs.work.sumdist[v] = 0;
  }
  for (int32_t q : Q)
    if (static_cast<size_t>(maxBFS(qs, q)) != Q.size()) return false;
  int32_t max = 0, H = 0;
  for (int32_t v : members)
    if (qs.work.maxdist[v] > max) max = qs.work.maxdist[v];
  for (int32_t v : members)
    if (qs.work.maxdist[v] == max && qs.work.sumdist[v] > H) H = qs.work.sumdist[v];
  auto farthest = [&](int32_t v) { return qs.work.maxdist[v] == max && (max == INT_MAX || qs.work.sumdist[v] == H); };
  int32_t b = local_batch_size(members.size());
  for (int32_t v : members) {
    if (!farthest(v) || qs.community.qset.contains(v)) continue;
    list.push_back(v);
    if (--b == 0) break;
  }
  if (!list.empty()) return true;
  // Only query vertices are farthest: they are chosen, and the truss upkeep
  // then refuses the step, which ends the refinement.
  for (int32_t v : members) {
    if (b == 0) break;
    if (!farthest(v)) continue;
    list.push_back(v);
    --b;
  }
  return true;
}

int32_t maxBFS(QueryState& qs, int32_t s) {
  int32_t count = 1;
  community_search(qs, s, kUnreached, [&](int32_t v) {
    if (qs.community.qset.contains(v)) ++count;
    return false;
  });
  const std::vector<int32_t>& members = qs.community.hvset.ascending();
  for (int32_t v : members) {
    if (qs.work.maxdist[v] < qs.work.d[v]) qs.work.maxdist[v] = qs.work.d[v];
    if (qs.work.d[v] == kUnreached)
      qs.work.sumdist[v] = kUnreached;
    else if (qs.work.sumdist[v] != kUnreached)
      qs.work.sumdist[v] += qs.work.d[v];
  }
  return count;
}

}  // namespace tk
