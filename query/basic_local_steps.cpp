#include "query/basic_local_steps.hpp"

#include <bit>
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

namespace {

// The search of maxBFS over the community's rows of bits: the neighbours
// not reached yet are a row's bits less those of every member reached, a
// few words per member instead of a walk of its list. The rows hold an edge
// exactly while it is in hset, so the hops are those of the walk; the order
// in which equals are reached changes nothing maxBFS gives.
int32_t search_rows(QueryState& qs, int32_t s) {
  const Community& com = qs.community;
  const BitRows& rows = com.rows;
  int32_t count = 1;
  for (int32_t v : com.hvset.ascending()) qs.work.d[v] = kUnreached;
  if (s < 0 || s >= qs.gs.n) return count;
  qs.work.d[s] = 0;
  const int32_t x0 = rows.local(s);
  if (x0 < 0) return count;
  const size_t words = rows.words();
  std::vector<uint64_t>& seen = qs.work.row_seen;
  seen.assign(words, 0);
  seen[static_cast<size_t>(x0) / 64] |= uint64_t{1} << (x0 % 64);
  std::vector<int32_t>& queue = qs.work.S;
  size_t head = 0, tail = 0;
  queue[tail++] = x0;
  while (head < tail) {
    const int32_t x = queue[head++];
    const uint64_t* row = rows.present_row(x);
    const int32_t next = qs.work.d[rows.member(x)] + 1;
    for (size_t w = 0; w < words; ++w)
      for (uint64_t fresh = row[w] & ~seen[w]; fresh != 0; fresh &= fresh - 1) {
        const int32_t z = static_cast<int32_t>(w * 64 + static_cast<size_t>(std::countr_zero(fresh)));
        seen[w] |= uint64_t{1} << (z % 64);
        const int32_t v = rows.member(z);
        qs.work.d[v] = next;
        if (com.qset.contains(v)) ++count;
        queue[tail++] = z;
      }
  }
  return count;
}

}  // namespace

int32_t maxBFS(QueryState& qs, int32_t s) {
  int32_t count = 1;
  if (!qs.community.rows.empty()) {
    count = search_rows(qs, s);
  } else {
    community_search(qs, s, kUnreached, [&](int32_t v) {
      if (qs.community.qset.contains(v)) ++count;
      return false;
    });
  }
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
