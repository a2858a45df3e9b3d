/*
 * Runs one query and packs what the query state then holds into a self-contained answer. The entry
 * point lends the state a local warning list while the query runs, copies the community out of the
 * state, attaches the warnings, and only then explains a failure that none of them covers.
 * Collecting reads the state as the last query left it, so it has to happen before another query
 * reuses the tables.
 */
#include "query/community_answer.hpp"

#include <algorithm>
#include <map>

#include "query/answering.hpp"

namespace tk {

namespace {

// Hop distances over the answer's own edges: the refinement's bound is
// about distances inside the community, not in the graph.
int32_t query_distance(const std::vector<int32_t>& vertices, const std::vector<CommunityEdge>& edges,
                       const std::vector<int32_t>& Q) {
  // Maps a vertex id to its position in the ascending list, or -1 when it is absent; an unsorted
  // list would break the binary search.
  auto index = [&](int32_t v) {
    auto it = std::lower_bound(vertices.begin(), vertices.end(), v);
    return it != vertices.end() && *it == v ? static_cast<int32_t>(it - vertices.begin()) : -1;
  };
  std::vector<std::vector<int32_t>> adj(vertices.size());
  for (const CommunityEdge& e : edges) {
    // Both ends of an edge must be listed in vertices, since a -1 is not checked for here.
    adj[index(e.u)].push_back(index(e.v));
    adj[index(e.v)].push_back(index(e.u));
  }
  int32_t far = 0;
  std::vector<int32_t> dist(vertices.size()), queue;
  for (int32_t q : Q) {
    const int32_t s = index(q);
    if (s < 0) continue;
    std::fill(dist.begin(), dist.end(), -1);
    queue.assign(1, s);
    dist[s] = 0;
    // The queue is never popped, so it grows while being walked; vertices not reached keep -1 and
    // leave far unchanged.
    for (size_t i = 0; i < queue.size(); ++i)
      for (int32_t x : adj[queue[i]])
        if (dist[x] < 0) {
          dist[x] = dist[queue[i]] + 1;
          far = std::max(far, dist[x]);
          queue.push_back(x);
        }
  }
  return far;
}

}  // namespace

// Four vertices with two query keywords occurring 3 and 2 times score (9 + 4) / 4 = 3.25. A
// keyword repeated in W is added once per repetition.
double community_score(const KeywordStore& ks, const std::vector<int32_t>& vertices, const std::vector<int32_t>& W) {
  if (vertices.empty()) return 0;
  std::map<int32_t, int64_t> count;
  for (int32_t w : W) count[w] = 0;
  for (int32_t v : vertices)
    for (int32_t x : kw_of(ks, v))
      if (auto it = count.find(x); it != count.end()) ++it->second;
  double sum = 0;
  for (int32_t w : W) sum += static_cast<double>(count[w]) * static_cast<double>(count[w]);
  return sum / static_cast<double>(vertices.size());
}

CommunityAnswer collect_answer(const QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W,
                               bool answered) {
  const Community& com = qs.community;
  CommunityAnswer a;
  a.answered = answered;
  a.vertices = com.hvset.ascending();
  // A failed seed keeps the default edges, k, times and distance, but its vertices, score and
  // carried counts are still filled in below.
  if (a.answered) {
    for (int32_t e : com.hset.ascending()) a.edges.push_back({qs.gs.eg[e].first, qs.gs.eg[e].second, qs.gs.truss[e]});
    std::sort(a.edges.begin(), a.edges.end(),
              [](const CommunityEdge& x, const CommunityEdge& y) { return x.u != y.u ? x.u < y.u : x.v < y.v; });
    a.k = com.kmax;
    a.seconds = qs.stats.total_t;
    a.hn = qs.stats.hn;
    a.hm = qs.stats.hm;
    a.querydist = query_distance(a.vertices, a.edges, Q);
  }
  a.score = community_score(qs.ks, a.vertices, W);
  // Repeats are dropped so that carried counts a keyword once per vertex, unlike the score above.
  std::vector<int32_t> distinct = W;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  for (int32_t v : a.vertices) {
    int32_t c = 0;
    const auto kws = kw_of(qs.ks, v);
    for (int32_t w : distinct) c += std::binary_search(kws.begin(), kws.end(), w);
    a.carried.push_back(c);
  }
  return a;
}

void explain_failed_seed(const QueryState& qs, const std::vector<int32_t>& Q, CommunityAnswer& a) {
  // The one failed seed the answering does not explain: a single query
  // vertex without edges, which no seed tree can grow from.
  if (a.answered || !a.warnings.empty()) return;
  std::string lone;
  // The range test comes first because ids outside the graph can reach this point and have no
  // degree to look up.
  for (int32_t v : Q)
    if (v >= 0 && v < qs.gs.n && degree(qs.gs, v) == 0) lone += (lone.empty() ? "vertex " : ", ") + std::to_string(v);
  a.warnings.push_back((lone.empty() ? std::string("no seed community could be built") : lone + " has no edge") +
                       "; answered as a failed seed");
}

CommunityAnswer answer_community(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W,
                                 Method method, int number) {
  std::vector<std::string> warnings;
  std::vector<std::string>* const before = qs.warnings;
  qs.warnings = &warnings;
  const bool answered = answer_query(qs, Q, W, method, number) == Answer::kAnswered;
  // The caller's list is put back before the local one is moved away, so the state keeps no
  // pointer to it.
  qs.warnings = before;
  CommunityAnswer a = collect_answer(qs, Q, W, answered);
  a.warnings = std::move(warnings);
  explain_failed_seed(qs, Q, a);
  return a;
}

}  // namespace tk
