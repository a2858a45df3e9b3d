#include "query/refinement.hpp"

#include <algorithm>
#include <climits>

#include "graph/clock.hpp"
#include "community/keyword_scoring.hpp"
#include "community/query_clock.hpp"
#include "query/basic_local_steps.hpp"
#include "upkeep/constrained_deletion.hpp"

namespace tk {

namespace {

// Processor seconds a query may spend, seed construction included; charged
// against check_sum, which is shared by the whole run (by one query when
// queries are answered in parallel).
constexpr long kTimeBudget = 180000;

}  // namespace

int32_t bulk_batch_size(size_t N) {
  // The products are truncated as doubles: that, not an integer division,
  // is what decides the batch.
  const double x = static_cast<double>(N);
  const double b = N <= 100 ? x * 0.04 : x * 0.1;
  return b >= 499 ? 500 : static_cast<int32_t>(b) + 1;
}

void KW_framework(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W, Method method) {
  qs.stats.querydist = qs.gs.n;
  qs.removal.rm_m = 0;
  qs.removal.rm_point = 0;
  qs.stats.loop = 0;
  qs.community.score = 0;
  qs.removal.max_score = 0;
  std::vector<int32_t> list;
  // The basic start community is settled by a deletion step whose verdict
  // is not kept. A query vertex without truss degree shows that its truss
  // upkeep refused half-way through a cascade, leaving edges that no later
  // deletion would take out; a step on that community could mark one that
  // is no truss as the best, so no step is run.
  const bool unsettled = method == Method::kBasic &&
                         std::any_of(Q.begin(), Q.end(), [&](int32_t q) { return qs.community.tdeg[q] <= 0; });
  for (;;) {
    // Whole seconds: the budget is charged in seconds, truncated.
    const long elapsed = static_cast<long>(clock_seconds(qs.stats.start_t, query_clock()));
    // Once one query has spent the budget, every later timed query stops
    // before its first step and reports its community unrefined.
    if (method != Method::kLocal && static_cast<double>(elapsed) + qs.check_sum >= kTimeBudget) {
      qs.check_sum += static_cast<double>(elapsed);
      break;
    }
    if (unsettled) break;
    if (qs.cancel && qs.cancel->load(std::memory_order_relaxed)) break;
    bool go = false;
    switch (method) {
      case Method::kBulk: go = bulk_KTC(qs, Q, W, list); break;
      case Method::kBasic: go = basic_KTC(qs, Q, W, list); break;
      case Method::kLocal: go = local_KTC(qs, Q, W, list); break;
    }
    if (!go) break;
  }
}

bool bulk_KTC(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W,
              std::vector<int32_t>& list) {
  Community& com = qs.community;
  bool ok = true;
  // Until a positive score is recorded, the community as it entered the
  // refinement is held to the distance bound and scored first. When that
  // fails the community may be left half-way through a truss cascade, with
  // edges that no later deletion would take out: a step on it could mark a
  // community that is no truss as the best, so the refinement ends here.
  list.clear();
  if (qs.removal.max_score == 0 && !Maintain_DKtruss(qs, Q, {}, W)) return false;
  Keyword_H(qs, W);
  int32_t min = INT_MAX;
  const size_t N = com.hvset.size();
  const size_t batch = static_cast<size_t>(bulk_batch_size(N));
  const std::vector<int32_t> members = com.hvset.ascending();
  // Every loss first, so that a simulated loss only adds up its neighbours'.
  for (int32_t v : members) qs.work.d[v] = simple_score(qs, com.cur_kw, v);
  const bool spare_query = N > Q.size();
  const bool spare_tree = N > com.stnode.size();
  for (int32_t v : members) {
    if (spare_query && (com.qset.contains(v) || (spare_tree && com.stnode.contains(v)))) continue;
    qs.work.simu_score[v] = simulate_score(qs, v);
    if (qs.work.simu_score[v] < min) {
      min = qs.work.simu_score[v];
      list.clear();
    }
    if (qs.work.simu_score[v] == min && list.size() < batch) list.push_back(v);
  }
  if (list.empty()) ok = false;
  // Called even without a candidate: the distance bound is enforced and the
  // community scored before the loop ends.
  const bool kept = Maintain_DKtruss(qs, Q, list, W);
  return ok && kept;
}

}  // namespace tk
