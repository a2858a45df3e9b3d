#include "community/keyword_scoring.hpp"

#include "community/community_walk.hpp"

namespace tk {

// Only the vertices that the previous query's keywords raised can be non-zero,
// so zeroing those (the touched list) zeroes every entry: the cost follows the
// keyword lists of the previous and the current query, not the graph size.
void Compute_Node_Score(QueryState& qs, const std::vector<int32_t>& W) {
  std::vector<int32_t>& num = qs.work.node_attr_num;
  for (int32_t v : qs.work.node_attr_touched)
    if (static_cast<size_t>(v) < num.size()) num[v] = 0;
  qs.work.node_attr_touched.clear();
  for (int32_t w : W)
    for (int32_t v : kwnode_of(qs.ks, w)) {
      if (v < 0 || static_cast<size_t>(v) >= num.size()) continue;
      if (num[v]++ == 0) qs.work.node_attr_touched.push_back(v);
    }
}

void Keyword_H(QueryState& qs, const std::vector<int32_t>& W) {
  Community& c = qs.community;
  std::map<int32_t, int32_t> counts;
  for (int32_t w : W) counts[w] = 0;
  for (int32_t v : c.hvset.ascending())
    for (int32_t k : kw_of(qs.ks, v)) {
      auto it = counts.find(k);
      if (it != counts.end()) ++it->second;
    }
  c.cur_kw = std::move(counts);
  score_from_counts(c, W);
}

void score_from_counts(Community& c, const std::vector<int32_t>& W) {
  double score = 0;
  for (int32_t w : W) {
    const double x = c.cur_kw[w];
    score += x * x;
  }
  // An empty community gives 0/0, which is never taken as a best score.
  c.score = score / static_cast<double>(c.hvset.size());
}

int32_t simple_score(const QueryState& qs, const std::map<int32_t, int32_t>& counts, int32_t v) {
  int32_t loss = 0;
  for (int32_t k : kw_of(qs.ks, v)) {
    auto it = counts.find(k);
    if (it != counts.end()) loss += 2 * it->second - 1;
  }
  return loss;
}

int32_t simulate_score(const QueryState& qs, int32_t v) {
  int32_t result = qs.work.d[v];
  for (const endpoint& x : community_edges(qs, v))
    if (qs.community.tdeg[x.u] == qs.community.kmax - 1) result += qs.work.d[x.u];
  return result;
}

}  // namespace tk
