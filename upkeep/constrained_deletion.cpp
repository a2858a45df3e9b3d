#include "upkeep/constrained_deletion.hpp"

#include "community/keyword_scoring.hpp"
#include "upkeep/query_distance.hpp"
#include "upkeep/truss_maintenance.hpp"

namespace tk {

namespace {

bool maintain(QueryState& qs, std::vector<int32_t>& list) {
  return qs.kmax == 2 ? K2_Truss_Maintain(qs, list) : Efficient_Truss_Maintain(qs, list);
}

}  // namespace

bool Maintain_DKtruss(QueryState& qs, const std::vector<int32_t>& Q, std::vector<int32_t> list,
                      std::vector<int32_t> W, double& score) {
  bool ok = true;
  if (!list.empty()) ok = maintain(qs, list) && ok;
  // A deletion can lengthen other distances, so the bound is tested again
  // after every deletion until a pass finds nobody too far.
  while (ok) {
    list.clear();
    qs.far.clear();
    for (int32_t q : Q)
      if (static_cast<size_t>(D_maxBFS(qs, q, qs.far, qs.MAXDIST)) != Q.size()) return false;
    for (int32_t v : qs.hvset.ascending())
      if (qs.far.contains(v)) list.push_back(v);
    if (list.empty()) break;
    ok = maintain(qs, list) && ok;
  }
  if (ok) {
    Keyword_H(qs, W, score);
    // Ties move the mark too: communities only shrink, so the best one kept
    // is the last and smallest that reached the best score. NaN (empty
    // community) fails the comparison.
    if (score != 0 && score >= qs.max_score) {
      qs.max_score = score;
      qs.rm_point = qs.rm_m;
    }
  }
  list.clear();
  return ok;
}

}  // namespace tk
