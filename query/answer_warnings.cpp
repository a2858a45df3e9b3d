#include "query/answer_warnings.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <set>
#include <span>

#include "community/bit_rows.hpp"

namespace tk {

namespace {

// The answer as a small graph of its own, its vertices numbered by their
// place in the ascending list: the checks cost the size of the answer and
// nothing of the graph's. Its tables lie in the state's room for them, kept
// from answer to answer so that none pays for fresh pages. A dense answer
// (the usual one on a hub-heavy graph) is kept as rows of bits, which give a
// search and the triangles of an edge a few words per vertex or edge; a
// sparse one as lists laid out one after another. Which edge is which, and
// the order of a list, change no figure the checks give: an edge is named
// by its ends.
struct AnswerGraph {
  AnswerRoom& room;
  std::vector<int32_t>& vertices;                        // ascending
  std::vector<int32_t>& off;                             // list of place v: [off[v], off[v + 1])
  std::vector<std::pair<int32_t, int32_t>>& nbr;         // (neighbour, edge)
  std::vector<std::pair<int32_t, int32_t>>& edges;       // (smaller, larger) by place
  size_t words = 0;               // per row of `grid`; 0 when the answer is kept as lists
  std::vector<uint64_t>& grid;    // row of place v: bit z set when the edge to place z is present

  explicit AnswerGraph(AnswerRoom& r)
      : room(r), vertices(r.vertices), off(r.off), nbr(r.nbr), edges(r.edges), grid(r.grid) {}
  // The places are given back, so that the table reads -1 everywhere again.
  ~AnswerGraph() {
    for (int32_t v : vertices) room.place[static_cast<size_t>(v)] = -1;
  }
  AnswerGraph(const AnswerGraph&) = delete;
  AnswerGraph& operator=(const AnswerGraph&) = delete;

  int32_t place(int32_t v) const {
    return v >= 0 && static_cast<size_t>(v) < room.place.size() ? room.place[static_cast<size_t>(v)] : -1;
  }
  std::span<const std::pair<int32_t, int32_t>> adj(int32_t v) const {
    return {nbr.data() + off[static_cast<size_t>(v)], nbr.data() + off[static_cast<size_t>(v) + 1]};
  }
  size_t degree(size_t v) const { return static_cast<size_t>(off[v + 1] - off[v]); }
};

void build_answer_graph(const QueryState& qs, AnswerGraph& g) {
  const Community& com = qs.community;
  g.vertices = com.hvset.ascending();
  const size_t n = g.vertices.size();
  std::vector<int32_t>& place = g.room.place;
  const size_t universe = static_cast<size_t>(qs.gs.n) + 1;
  if (place.size() < universe) place.assign(universe, -1);
  for (size_t p = 0; p < n; ++p) place[static_cast<size_t>(g.vertices[p])] = static_cast<int32_t>(p);
  // Each edge from the list of its end placed first: the lists are read in
  // order, where a walk of the edge ids would read their ends all over the
  // graph's table. Lists that do not hold every edge of the answer at both
  // ends (h may lack none, but may keep edges that left it) are not trusted:
  // then the ends are read from the table after all.
  g.edges.clear();
  for (size_t p = 0; p < n; ++p)
    for (const endpoint& x : com.h.at(g.vertices[p])) {
      const int32_t z = place[static_cast<size_t>(x.u)];
      if (z > static_cast<int32_t>(p) && com.hset.contains(x.eid)) g.edges.emplace_back(static_cast<int32_t>(p), z);
    }
  if (g.edges.size() != com.hset.size()) {
    g.edges.clear();
    for (int32_t e : com.hset.ascending()) g.edges.emplace_back(g.place(qs.gs.eg[e].first), g.place(qs.gs.eg[e].second));
  }
  if (BitRows::pays(n, g.edges.size())) {
    g.words = (n + 63) / 64;
    g.grid.assign(n * g.words, 0);
    for (const auto& [a, b] : g.edges) {
      g.grid[static_cast<size_t>(a) * g.words + static_cast<size_t>(b) / 64] |= uint64_t{1} << (b % 64);
      g.grid[static_cast<size_t>(b) * g.words + static_cast<size_t>(a) / 64] |= uint64_t{1} << (a % 64);
    }
    return;
  }
  g.off.assign(n + 1, 0);
  for (const auto& [a, b] : g.edges) {
    ++g.off[static_cast<size_t>(a) + 1];
    ++g.off[static_cast<size_t>(b) + 1];
  }
  for (size_t v = 0; v < n; ++v) g.off[v + 1] += g.off[v];
  g.nbr.resize(2 * g.edges.size());
  std::vector<int32_t>& next = g.room.next;
  next.assign(g.off.begin(), g.off.end() - 1);
  for (size_t id = 0; id < g.edges.size(); ++id) {
    const auto [a, b] = g.edges[id];
    g.nbr[static_cast<size_t>(next[static_cast<size_t>(a)]++)] = {b, static_cast<int32_t>(id)};
    g.nbr[static_cast<size_t>(next[static_cast<size_t>(b)]++)] = {a, static_cast<int32_t>(id)};
  }
}

// Hops from s to every vertex of the answer, into dist; INT_MAX where it
// does not reach.
void hops_from(const AnswerGraph& g, int32_t s, std::vector<int32_t>& dist) {
  std::vector<int32_t>& queue = g.room.queue;
  dist.assign(g.vertices.size(), INT_MAX);
  queue.clear();
  queue.push_back(s);
  dist[s] = 0;
  if (g.words > 0) {
    // Over the rows: the neighbours not reached yet are a row's bits less
    // those of every vertex reached.
    std::vector<uint64_t>& seen = g.room.seen;
    seen.assign(g.words, 0);
    seen[static_cast<size_t>(s) / 64] |= uint64_t{1} << (s % 64);
    for (size_t i = 0; i < queue.size(); ++i) {
      const uint64_t* row = g.grid.data() + static_cast<size_t>(queue[i]) * g.words;
      const int32_t next = dist[static_cast<size_t>(queue[i])] + 1;
      for (size_t w = 0; w < g.words; ++w)
        for (uint64_t fresh = row[w] & ~seen[w]; fresh != 0; fresh &= fresh - 1) {
          const int32_t x = static_cast<int32_t>(w * 64 + static_cast<size_t>(std::countr_zero(fresh)));
          seen[w] |= uint64_t{1} << (x % 64);
          dist[static_cast<size_t>(x)] = next;
          queue.push_back(x);
        }
    }
    return;
  }
  for (size_t i = 0; i < queue.size(); ++i)
    for (const auto& [x, e] : g.adj(queue[i]))
      if (dist[x] == INT_MAX) {
        dist[x] = dist[queue[i]] + 1;
        queue.push_back(x);
      }
}

std::string hops_text(int32_t hops) {
  return hops == 1 ? "1 hop" : std::to_string(hops) + " hops";
}

// How the answer breaks the distance bound, "" when it keeps it: first the
// two query vertices farthest apart, else the vertex farthest from a query
// vertex (the first in query order, then vertex order, among equals).
std::string distance_break(const AnswerGraph& g, const std::vector<int32_t>& Q, int32_t bound) {
  int32_t pair_hops = -1, pair_a = 0, pair_b = 0, far_hops = -1, far_q = 0, far_v = 0;
  for (size_t i = 0; i < Q.size(); ++i) {
    const int32_t s = g.place(Q[i]);
    if (s < 0) continue;
    std::vector<int32_t>& dist = g.room.dist;
    hops_from(g, s, dist);
    for (size_t j = i + 1; j < Q.size(); ++j) {
      const int32_t t = g.place(Q[j]);
      if (t >= 0 && dist[t] > pair_hops) {
        pair_hops = dist[t];
        pair_a = Q[i];
        pair_b = Q[j];
      }
    }
    for (size_t v = 0; v < dist.size(); ++v)
      if (dist[v] > far_hops) {
        far_hops = dist[v];
        far_q = Q[i];
        far_v = g.vertices[v];
      }
  }
  std::string why;
  if (pair_hops > bound) {
    why = "query vertices " + std::to_string(pair_a) + " and " + std::to_string(pair_b) +
          (pair_hops == INT_MAX ? " are not connected in it" : " are " + hops_text(pair_hops) + " apart in it");
  } else if (far_hops > bound) {
    why = "vertex " + std::to_string(far_v) +
          (far_hops == INT_MAX ? " is not connected to query vertex " + std::to_string(far_q) + " in it"
                               : " is " + hops_text(far_hops) + " from query vertex " + std::to_string(far_q) + " in it");
  } else {
    return "";
  }
  return "breaks the distance bound of " + hops_text(bound) + " (" + why + ")";
}

// How an answer whose edges lie in sup triangles each breaks its truss
// level k, "" when none lies in fewer than k-2.
std::string worst_edge_text(const AnswerGraph& g, const std::vector<int32_t>& sup, int32_t k) {
  // The edge in the fewest triangles, the smallest pair among equals.
  size_t worst = 0;
  for (size_t e = 1; e < sup.size(); ++e)
    if (sup[e] < sup[worst] || (sup[e] == sup[worst] && g.edges[e] < g.edges[worst])) worst = e;
  if (sup[worst] >= k - 2) return "";
  const int32_t s = sup[worst];
  return "breaks its truss level " + std::to_string(k) + " (the edge between " +
         std::to_string(g.vertices[g.edges[worst].first]) + " and " +
         std::to_string(g.vertices[g.edges[worst].second]) + " lies in " + std::to_string(s) +
         (s == 1 ? " triangle" : " triangles") + " of it, fewer than k-2 = " + std::to_string(k - 2) + ")";
}

// How the answer breaks its truss level k, "" when every edge lies in at
// least k-2 of its triangles. Each triangle is counted once from its lowest
// vertex in the order of degree then place, along edges oriented upward.
std::string truss_break(const AnswerGraph& g, int32_t k) {
  if (k <= 2 || g.edges.empty()) return "";
  const size_t n = g.vertices.size();
  std::vector<int32_t>& sup = g.room.sup;
  sup.assign(g.edges.size(), 0);
  if (g.words > 0) {
    // A dense answer: the triangles of an edge are the common bits of its
    // ends' rows, a few words per edge instead of a walk of the upward lists.
    const size_t words = g.words;
    for (size_t e = 0; e < g.edges.size(); ++e) {
      const uint64_t* ra = &g.grid[static_cast<size_t>(g.edges[e].first) * words];
      const uint64_t* rb = &g.grid[static_cast<size_t>(g.edges[e].second) * words];
      int32_t c = 0;
      for (size_t w = 0; w < words; ++w) c += count_bits(ra[w] & rb[w]);
      sup[e] = c;
    }
    return worst_edge_text(g, sup, k);
  }
  auto below = [&](size_t a, size_t b) {
    return g.degree(a) < g.degree(b) || (g.degree(a) == g.degree(b) && a < b);
  };
  // The upward lists one after another, each in the order of its list.
  std::vector<int32_t>& up_off = g.room.up_off;
  std::vector<std::pair<int32_t, int32_t>>& up = g.room.up;
  up_off.assign(n + 1, 0);
  up.clear();
  for (size_t v = 0; v < n; ++v) {
    for (const auto& [x, e] : g.adj(static_cast<int32_t>(v)))
      if (below(v, static_cast<size_t>(x))) up.emplace_back(x, e);
    up_off[v + 1] = static_cast<int32_t>(up.size());
  }
  auto up_of = [&](size_t v) {
    return std::span<const std::pair<int32_t, int32_t>>(up.data() + up_off[v], up.data() + up_off[v + 1]);
  };
  std::vector<int32_t>& mark = g.room.mark;
  mark.assign(n, -1);
  for (size_t v = 0; v < n; ++v) {
    for (const auto& [x, e] : up_of(v)) mark[x] = e;
    for (const auto& [x, e] : up_of(v))
      for (const auto& [y, f] : up_of(static_cast<size_t>(x)))
        if (mark[y] >= 0) {
          ++sup[e];
          ++sup[f];
          ++sup[mark[y]];
        }
    for (const auto& [x, e] : up_of(v)) mark[x] = -1;
  }
  return worst_edge_text(g, sup, k);
}

std::string list_text(const std::vector<int32_t>& ids) {
  std::string out;
  for (size_t i = 0; i < ids.size(); ++i)
    out += (i == 0 ? "" : i + 1 == ids.size() ? " and " : ", ") + std::to_string(ids[i]);
  return out;
}

}  // namespace

std::vector<std::string> uncarried_keywords(const KeywordStore& ks, const std::vector<int32_t>& W) {
  std::vector<std::string> out;
  std::set<int32_t> seen;
  for (int32_t w : W)
    if (seen.insert(w).second && kwnode_of(ks, w).empty())
      out.push_back("keyword " + std::to_string(w) + " is carried by no vertex");
  return out;
}

std::string unrefined_answer(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W) {
  // A kept step moved the best mark off zero; without one, the answer is
  // every removal of the refinement put back.
  if (qs.removal.max_score != 0) {
    // The kept community meets both constraints, but the answer is rebuilt
    // from its edges: a query vertex the truss upkeep left without any
    // drops out of it.
    std::vector<int32_t> missing;
    for (int32_t q : Q)
      if (!qs.community.hvset.contains(q)) missing.push_back(q);
    if (missing.empty()) return "";
    const bool one = missing.size() == 1;
    return "the community the refinement kept has no edge at query " + std::string(one ? "vertex " : "vertices ") +
           list_text(missing) + ", so the answer, made of its edges, lacks " + (one ? "it" : "them");
  }
  AnswerGraph g(qs.answer_room);
  build_answer_graph(qs, g);
  std::vector<std::string> broken;
  std::vector<int32_t> missing;
  for (int32_t q : Q)
    if (g.place(q) < 0) missing.push_back(q);
  if (!missing.empty())
    broken.push_back("lacks query " + std::string(missing.size() == 1 ? "vertex " : "vertices ") + list_text(missing));
  if (std::string d = distance_break(g, Q, qs.community.MAXDIST); !d.empty()) broken.push_back(d);
  if (std::string t = truss_break(g, qs.community.kmax); !t.empty()) broken.push_back(t);

  std::string out = "the refinement kept no step, so the answer is the community it started from";
  if (!broken.empty()) {
    out += ", which";
    for (size_t i = 0; i < broken.size(); ++i) out += (i == 0 ? " " : " and ") + broken[i];
    return out;
  }
  if (W.empty()) return out + ": the query has no keyword to score it by";
  const bool carried = std::any_of(g.vertices.begin(), g.vertices.end(), [&](int32_t v) {
    const auto kws = kw_of(qs.ks, v);
    return std::any_of(W.begin(), W.end(), [&](int32_t w) { return std::binary_search(kws.begin(), kws.end(), w); });
  });
  if (!carried) return out + ": none of its vertices carries a query keyword, so no step scored above 0";
  // Otherwise the first step was refused (the local method's, say, when
  // only query vertices were farthest): an answer as good as its method gives.
  return "";
}

}  // namespace tk
