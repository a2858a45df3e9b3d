#include "upkeep/constrained_deletion.hpp"

#include "community/keyword_counts.hpp"
#include "community/keyword_scoring.hpp"
#include "upkeep/distance_upkeep.hpp"
#include "upkeep/query_distance.hpp"
#include "upkeep/refusal_ahead.hpp"
#include "upkeep/truss_maintenance.hpp"

namespace tk {

namespace {

bool maintain(QueryState& qs, std::vector<int32_t>& list) {
  return qs.community.kmax == 2 ? K2_Truss_Maintain(qs, list) : Efficient_Truss_Maintain(qs, list);
}

// The passes of Maintain_DKtruss after its first deletion, which left `ok`:
// the far vertices go until there are none, and the community is scored.
bool settle(QueryState& qs, const std::vector<int32_t>& Q, std::vector<int32_t>& list, const std::vector<int32_t>& W,
            bool ok, bool kept, int64_t from) {
  Community& com = qs.community;
  // A deletion can lengthen other distances, so the bound is tested again
  // after every deletion until a pass finds nobody too far.
  while (ok) {
    list.clear();
    if (kept) {
      distances_after_removal(qs, from);
      from = qs.removal.rm_m;
      if (!take_far_vertices(qs, list)) {
        forget_distances(qs);
        return false;
      }
    } else {
      qs.work.far.clear();
      for (int32_t q : Q)
        if (static_cast<size_t>(D_maxBFS(qs, q, qs.work.far, com.MAXDIST)) != Q.size()) return false;
      for (int32_t v : com.hvset.ascending())
        if (qs.work.far.contains(v)) list.push_back(v);
    }
    if (list.empty()) break;
    ok = maintain(qs, list) && ok;
    if (ok) keywords_leave(qs, list);
  }
  if (!ok) forget_distances(qs);
  if (ok) {
    kept_keyword_score(qs, W);
    // Ties move the mark too: communities only shrink, so the best one kept
    // is the last and smallest that reached the best score. NaN (empty
    // community) fails the comparison.
    const double score = com.score;
    if (score != 0 && score >= qs.removal.max_score) {
      qs.removal.max_score = score;
      qs.removal.rm_point = qs.removal.rm_m;
    }
  }
  return ok;
}

}  // namespace

bool Maintain_DKtruss(QueryState& qs, const std::vector<int32_t>& Q, std::vector<int32_t> list,
                      const std::vector<int32_t>& W) {
  bool ok = true;
  // The distances are kept in a table updated from the removal log when it
  // can serve the query; otherwise every pass searches from each query
  // vertex. Both give the same far vertices.
  const bool kept = ready_distances(qs, Q, qs.community.MAXDIST);
  const int64_t from = qs.removal.rm_m;
  if (refusal_ahead(qs, Q, list)) {
    // What the cascade would leave of a refused step is never read.
    forget_distances(qs);
    return false;
  }
  if (!list.empty()) {
    ok = maintain(qs, list) && ok;
    if (ok) keywords_leave(qs, list);
  }
  return settle(qs, Q, list, W, ok, kept, from);
}

bool Start_DKtruss(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W) {
  Community& com = qs.community;
  if (com.kmax <= 2 || !ready_distances(qs, Q, com.MAXDIST)) return false;
  std::vector<int32_t> list;
  if (!take_far_vertices(qs, list)) {
    // The table gave its far vertices away: built again by the caller's pass.
    forget_distances(qs);
    return false;
  }
  // Nobody far: the table still describes the community, and the caller's
  // pass finds nobody far either.
  if (list.empty()) return false;
  const int64_t from = qs.removal.rm_m;
  const bool ok = Truss_Maintain_Before_Counting(qs, list);
  if (ok) keywords_leave(qs, list);
  settle(qs, Q, list, W, ok, true, from);
  return true;
}

}  // namespace tk
