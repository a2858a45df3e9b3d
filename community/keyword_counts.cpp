/*
 * Keeps the query keywords' totals and the vertex groups in step with a shrinking community.
 * Scoring and the choice of the cheapest vertex both test the kept counts first and recount
 * everything when the test fails. Deletions are subtracted by keywords_leave, which has to run
 * after hvset and rm_m have changed, since it reads both.
 */
#include "community/keyword_counts.hpp"

#include <algorithm>
#include <map>

#include "attributes/keyword_store.hpp"
#include "community/keyword_scoring.hpp"

namespace tk {

namespace {

// W is compared in order, so the same keywords rearranged force a recount. A deletion not passed
// to keywords_leave shows up as a different size or log position.
bool current(const QueryState& qs, const std::vector<int32_t>& W) {
  const KeywordCounts& c = qs.keyword_counts;
  return c.valid && c.W == W && c.size == qs.community.hvset.size() && c.logged == qs.removal.rm_m;
}

void build(QueryState& qs, const std::vector<int32_t>& W) {
  KeywordCounts& c = qs.keyword_counts;
  const size_t n1 = static_cast<size_t>(qs.gs.n) + 1;
  if (c.class_of.size() != n1) {
    c.class_of.assign(n1, -1);
  } else {
    // Resetting only the vertices of the last count avoids a sweep over the whole graph.
    for (int32_t v : c.counted) c.class_of[v] = -1;
  }
  c.counted.clear();
  c.W = W;
  c.keys = W;
  std::sort(c.keys.begin(), c.keys.end());
  c.keys.erase(std::unique(c.keys.begin(), c.keys.end()), c.keys.end());
  c.count.assign(c.keys.size(), 0);
  c.classes.clear();
  std::map<std::vector<int32_t>, int32_t> index;
  std::vector<int32_t> mult(c.keys.size());
  // Ascending order leaves each class's members sorted, which cheapest_vertex needs to meet a
  // class's smallest id first.
  for (int32_t v : qs.community.hvset.ascending()) {
    std::fill(mult.begin(), mult.end(), 0);
    for (int32_t k : kw_of(qs.ks, v)) {
      auto it = std::lower_bound(c.keys.begin(), c.keys.end(), k);
      if (it != c.keys.end() && *it == k) ++mult[it - c.keys.begin()];
    }
    auto [at, fresh] = index.emplace(mult, static_cast<int32_t>(c.classes.size()));
    if (fresh) c.classes.push_back(KeywordClass{mult, {}, 0});
    c.classes[at->second].members.push_back(v);
    c.class_of[v] = at->second;
    c.counted.push_back(v);
    for (size_t i = 0; i < mult.size(); ++i) c.count[i] += mult[i];
  }
  c.size = qs.community.hvset.size();
  c.logged = qs.removal.rm_m;
  c.valid = true;
}

}  // namespace

void kept_keyword_score(QueryState& qs, const std::vector<int32_t>& W) {
  Community& com = qs.community;
  if (!current(qs, W)) build(qs, W);
  const KeywordCounts& c = qs.keyword_counts;
  std::map<int32_t, int32_t> counts;
  for (size_t i = 0; i < c.keys.size(); ++i) counts[c.keys[i]] = static_cast<int32_t>(c.count[i]);
  com.cur_kw = std::move(counts);
  score_from_counts(com, W);
}

void keywords_leave(QueryState& qs, const std::vector<int32_t>& list) {
  KeywordCounts& c = qs.keyword_counts;
  if (!c.valid) return;
  for (int32_t v : list) {
    if (v < 0 || static_cast<size_t>(v) >= c.class_of.size()) continue;
    const int32_t k = c.class_of[v];
    // Class -1 keeps a vertex listed twice from being subtracted twice; one still in hvset stays
    // counted.
    if (k < 0 || qs.community.hvset.contains(v)) continue;
    const std::vector<int32_t>& mult = c.classes[k].mult;
    for (size_t i = 0; i < mult.size(); ++i) c.count[i] -= mult[i];
    c.class_of[v] = -1;
    --c.size;
  }
  c.logged = qs.removal.rm_m;
}

int32_t cheapest_vertex(QueryState& qs, const std::vector<int32_t>& W, int32_t& loss) {
  if (!current(qs, W)) build(qs, W);
  KeywordCounts& c = qs.keyword_counts;
  int32_t best = -1;
  int64_t least = 0;
  // next only moves forward, so a vertex put back into hvset could be missed until a recount
  // resets it.
  for (KeywordClass& k : c.classes) {
    while (k.next < k.members.size() && !qs.community.hvset.contains(k.members[k.next])) ++k.next;
    if (k.next == k.members.size()) continue;
    const int32_t v = k.members[k.next];
    int64_t l = 0;
    // As in simple_score, each occurrence costs 2 * count - 1: a keyword carried twice and counted
    // 5 times adds 2 * 9 = 18.
    for (size_t i = 0; i < k.mult.size(); ++i) l += static_cast<int64_t>(k.mult[i]) * (2 * c.count[i] - 1);
    if (best < 0 || l < least || (l == least && v < best)) {
      best = v;
      least = l;
    }
  }
  loss = static_cast<int32_t>(least);
  return best;
}

}  // namespace tk
