// The answering of attr_query as it was written before its routines were
// made fast: the straightforward searches, recounts and scans, kept as the
// oracle that the fast routines are compared with. Self-contained (its own
// state, sets and union-find), so that the production state can be
// regrouped freely; only the loaded stores and the writer are shared.
#include "plain_answering.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <map>
#include <queue>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "attributes/attr_truss.hpp"
#include "attributes/keyword_store.hpp"
#include "graph/graph_store.hpp"
#include "graph/textio.hpp"

namespace tk::plain {

// ---- query/id_set.hpp
// A set of ids from a fixed universe: constant-time membership, insertion
// and erasure through a flag per id, and ascending walks over the members.
// Work is proportional to the members, never to the universe, so a set can
// be reused from query to query on a graph of any size.




class IdSet {
 public:
  IdSet() = default;
  explicit IdSet(size_t universe) : flag_(universe, 0) {}
  void resize_universe(size_t universe) {
    clear();
    flag_.assign(universe, 0);
  }
  size_t universe() const { return flag_.size(); }

  bool contains(int64_t x) const { return x >= 0 && static_cast<size_t>(x) < flag_.size() && flag_[x]; }
  // Returns true when x was not a member.
  bool insert(int32_t x) {
    if (flag_[x]) return false;
    flag_[x] = 1;
    ++count_;
    members_.push_back(x);
    sorted_ = sorted_ && (members_.size() < 2 || members_[members_.size() - 2] < x);
    return true;
  }
  // Returns true when x was a member.
  bool erase(int32_t x) {
    if (!contains(x)) return false;
    flag_[x] = 0;
    --count_;
    stale_ = true;
    return true;
  }
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  void clear() {
    for (int32_t x : members_) flag_[x] = 0;
    members_.clear();
    count_ = 0;
    sorted_ = true;
    stale_ = false;
  }

  // The members in ascending order. The reference stays valid until the next
  // insert, erase or clear; copy it to walk while changing the set.
  const std::vector<int32_t>& ascending() const {
    if (stale_ || !sorted_) {
      auto& m = members_;
      if (stale_) {
        m.erase(std::remove_if(m.begin(), m.end(), [&](int32_t x) { return !flag_[x]; }), m.end());
      }
      if (!sorted_ || stale_) {
        std::sort(m.begin(), m.end());
        m.erase(std::unique(m.begin(), m.end()), m.end());
      }
      stale_ = false;
      sorted_ = true;
    }
    return members_;
  }

 private:
  std::vector<uint8_t> flag_;
  mutable std::vector<int32_t> members_;  // may hold erased ids until the next walk
  size_t count_ = 0;
  mutable bool sorted_ = true;
  mutable bool stale_ = false;
};

// ---- query/community_adjacency.hpp
// `h`, the community adjacency: a list of endpoint entries per vertex. Only
// vertices that a query touches get a list, and reset() returns every list
// to empty in time proportional to what was touched.





class CommunityAdjacency {
 public:
  void init(size_t vertices) {
    slot_.assign(vertices, -1);
    touched_.clear();
    used_ = 0;
  }
  // The list of v, created empty on first use. References stay valid until
  // reset().
  std::vector<endpoint>& operator[](int32_t v) {
    int32_t s = slot_[v];
    if (s < 0) {
      if (used_ == lists_.size()) lists_.emplace_back();
      s = static_cast<int32_t>(used_++);
      lists_[s].clear();
      slot_[v] = s;
      touched_.push_back(v);
    }
    return lists_[s];
  }
  const std::vector<endpoint>& at(int32_t v) const {
    static const std::vector<endpoint> kEmpty;
    int32_t s = slot_[v];
    return s < 0 ? kEmpty : lists_[s];
  }
  size_t size_of(int32_t v) const { return at(v).size(); }
  // Every list empty again (kept allocated for the next query).
  void reset() {
    for (int32_t v : touched_) slot_[v] = -1;
    touched_.clear();
    used_ = 0;
  }

 private:
  std::vector<int32_t> slot_;
  // A deque, so that creating a list never moves the others: a reference
  // to one vertex's list stays valid while other lists are created.
  std::deque<std::vector<endpoint>> lists_;
  std::vector<int32_t> touched_;
  size_t used_ = 0;
};

// ---- seed/union_find.hpp
// Union-find over vertex ids, and the weighted edge record that the tree
// builders sort for Kruskal's algorithm.




struct comp_rec {
  int32_t parent;
  int32_t rank;
  int32_t count;  // valid at a root: query vertices in the set
};

inline void Init(std::vector<comp_rec>& comp, int32_t x, int32_t value) { comp[x] = comp_rec{x, 0, value}; }

inline int32_t Find_Father(std::vector<comp_rec>& comp, int32_t x) {
  int32_t r = x;
  while (comp[r].parent != r) r = comp[r].parent;
  while (comp[x].parent != r) {
    int32_t p = comp[x].parent;
    comp[x].parent = r;
    x = p;
  }
  return r;
}

// On equal ranks the root of b's set becomes the root.
inline void Union(std::vector<comp_rec>& comp, int32_t a, int32_t b) {
  int32_t ra = Find_Father(comp, a), rb = Find_Father(comp, b);
  if (ra == rb) return;
  if (comp[ra].rank > comp[rb].rank) {
    comp[rb].parent = ra;
    comp[ra].count += comp[rb].count;
  } else {
    comp[ra].parent = rb;
    comp[rb].count += comp[ra].count;
    if (comp[ra].rank == comp[rb].rank) ++comp[rb].rank;
  }
}

struct weigthed_edge {
  int32_t first;
  int32_t second;
  double weight;
};

inline bool operator<(const weigthed_edge& a, const weigthed_edge& b) { return a.weight < b.weight; }

// ---- seed/steiner_work.hpp
// Work tables of the Steiner-tree builders, kept for the whole run so that a
// query pays only for the part of the graph its search reaches: every entry
// a call sets is put back by that call, and nothing is swept over all
// vertices or edges per query.





struct SteinerWork {
  // Between calls every entry holds its clean value: weight -1 (not yet
  // computed), cluster -1, depth INT_MAX, path 0, taken 0.
  std::vector<int32_t> weight;          // per edge id: attribute-aware weight
  std::vector<int32_t> weight_touched;  // edge ids whose weight was computed
  std::vector<int32_t> cluster;         // per vertex: query index of its cluster
  std::vector<int32_t> depth;           // hops from the cluster's query vertex
  std::vector<int32_t> parent;          // towards that query vertex
  std::vector<int32_t> path;            // path weight (bulk) or bottleneck (local)
  std::vector<uint8_t> taken;           // already taken from the search queue
  std::vector<int32_t> queue;           // search queue = every vertex reached
  std::vector<int32_t> order;           // reached vertices, ascending
  std::vector<weigthed_edge> accepted;  // records a Kruskal pass accepted
  std::vector<int32_t> prune;           // leaf queue of the pruning
};

// ---- query/query_state.hpp
// The working state of attr_query: the loaded stores it reads, the current
// community, the work arrays, the removal log and the best mark, and the
// statistics of the current query. One instance per run.





enum class Method { kBulk, kBasic, kLocal };

constexpr int32_t kUnreached = 2147483647;  // INT_MAX: no distance yet

// Processor seconds spent in each stage of answering, summed over queries;
// filled only when a caller asks for them (the query benchmark).
struct StageTimes {
  double seed_tree = 0, expansion = 0, peeling = 0, refinement = 0;
};

struct QueryState {
  // Loaded data. `gs.sup` doubles as the support of each community edge.
  GraphStore& gs;
  const KeywordStore& ks;
  const AttrTruss& attr_truss;

  // Configuration.
  int32_t K = 3;             // cap on the basic method's start truss level
  int32_t D = 2;             // basic method's distance setting (bound D + 1)
  int32_t bound_size = 1000; // admission bound of the seed expansions

  // The community: hset (edge ids) is the authority; hvset its vertices;
  // h its adjacency (may keep entries of edges that left hset).
  IdSet hset, hvset, qset, stnode;
  CommunityAdjacency h;

  // Per-vertex work arrays (n+1 entries each).
  std::vector<int32_t> d, maxdist, sumdist, simu_score, tdeg, node_attr_num;
  // Vertices whose node_attr_num the last keyword count raised: zeroing
  // them zeroes the whole table, at the cost of the previous query only.
  std::vector<int32_t> node_attr_touched;
  std::vector<comp_rec> comp;
  std::vector<int32_t> S;    // queue of every search (m/2 + n entries)
  std::vector<int32_t> rm;   // removal log (m/2 + 1 entries)
  int64_t rm_m = 0, rm_point = 0;

  std::map<int32_t, int32_t> cur_kw;
  double max_score = 0;
  int32_t MAXDIST = 0;
  int32_t kmax = 0;

  // Statistics fields.
  int32_t querydist = 0, diameter = 0, loop = 0, hn = 0, hm = 0;

  // Timers, in clock() ticks.
  long start_t = 0, end_t = 0, check_end = 0;
  double total_t = 0, check_sum = 0;

  // Steiner-tree tables: dist and dcen are dim x dim, dim >= 1000, grown to
  // the query when it has more vertices.
  int32_t dim = 0;
  std::vector<double> dist;
  std::vector<int32_t> dcen;
  std::vector<weigthed_edge> qg;
  std::map<int32_t, int32_t> qclu;
  SteinerWork steiner;  // weight table and per-vertex arrays of the tree builders

  StageTimes* stage_times = nullptr;

  // Per-vertex marks of triangle searches (-1 = none).
  std::vector<int32_t> mark;

  // Scratch set reused by the distance passes.
  IdSet far;

  QueryState(GraphStore& g, const KeywordStore& k, const AttrTruss& a) : gs(g), ks(k), attr_truss(a) {}

  double& dist_at(int32_t a, int32_t b) { return dist[static_cast<size_t>(a) * dim + b]; }
  int32_t& dcen_at(int32_t a, int32_t b) { return dcen[static_cast<size_t>(a) * dim + b]; }
};

// Allocates the per-run tables from the loaded graph (all zero / empty).
void allocate_per_run(QueryState& qs);

// Grows dist and dcen so that a query of `q` vertices fits.
void ensure_pair_tables(QueryState& qs, size_t q);
// ---- query/query_state.cpp
void allocate_per_run(QueryState& qs) {
  const size_t n1 = static_cast<size_t>(qs.gs.n) + 1;
  const size_t half = static_cast<size_t>(qs.gs.edges());
  for (auto* a : {&qs.d, &qs.maxdist, &qs.sumdist, &qs.simu_score, &qs.tdeg, &qs.node_attr_num}) a->assign(n1, 0);
  qs.comp.assign(n1, comp_rec{0, 0, 0});
  qs.mark.assign(n1, -1);
  qs.S.assign(half + n1, 0);
  qs.rm.assign(half + 1, 0);
  qs.hset.resize_universe(half + 1);
  qs.hvset.resize_universe(n1);
  qs.qset.resize_universe(n1);
  qs.stnode.resize_universe(n1);
  qs.far.resize_universe(n1);
  qs.h.init(n1);
  ensure_pair_tables(qs, 1000);
}

void ensure_pair_tables(QueryState& qs, size_t q) {
  if (static_cast<size_t>(qs.dim) >= q) return;
  qs.dim = static_cast<int32_t>(q);
  qs.dist.assign(q * q, 0.0);
  qs.dcen.assign(q * q, 0);
}

// ---- query/keyword_scoring.hpp
// Keyword counts, the community's keyword score, and the losses of deleting
// a vertex.





// node_attr_num[v] = number of pairs (entry of W, occurrence of v in that
// keyword's vertex list).
void Compute_Node_Score(QueryState& qs, const std::vector<int32_t>& W);

// Recounts cur_kw over hvset and sets score = sum over W of cur_kw[w]^2 / |hvset|.
void Keyword_H(QueryState& qs, const std::vector<int32_t>& W, double& score);

// Keyword loss of v: sum over kw[v] entries k that are keys of counts of 2*counts[k]-1.
int32_t simple_score(const QueryState& qs, const std::map<int32_t, int32_t>& counts, int32_t v);

// d[v] plus d[u] of every community neighbour u with tdeg[u] == kmax - 1.
int32_t simulate_score(const QueryState& qs, int32_t v);

struct kwScore {
  int32_t vertex;
  int32_t score;
  int32_t hop;
};
// a < b: smaller score, or equal score and larger hop distance.
inline bool operator<(const kwScore& a, const kwScore& b) {
  return a.score < b.score || (a.score == b.score && a.hop > b.hop);
}

// ---- query/keyword_scoring.cpp
// Only the vertices that the previous query's keywords raised can be non-zero,
// so zeroing those (the touched list) zeroes every entry: the cost follows the
// keyword lists of the previous and the current query, not the graph size.
void Compute_Node_Score(QueryState& qs, const std::vector<int32_t>& W) {
  std::vector<int32_t>& num = qs.node_attr_num;
  for (int32_t v : qs.node_attr_touched)
    if (static_cast<size_t>(v) < num.size()) num[v] = 0;
  qs.node_attr_touched.clear();
  for (int32_t w : W)
    for (int32_t v : kwnode_of(qs.ks, w)) {
      if (v < 0 || static_cast<size_t>(v) >= num.size()) continue;
      if (num[v]++ == 0) qs.node_attr_touched.push_back(v);
    }
}

void Keyword_H(QueryState& qs, const std::vector<int32_t>& W, double& score) {
  std::map<int32_t, int32_t> counts;
  for (int32_t w : W) counts[w] = 0;
  for (int32_t v : qs.hvset.ascending())
    for (int32_t k : kw_of(qs.ks, v)) {
      auto it = counts.find(k);
      if (it != counts.end()) ++it->second;
    }
  qs.cur_kw = std::move(counts);
  score = 0;
  for (int32_t w : W) {
    const double c = qs.cur_kw[w];
    score += c * c;
  }
  // An empty community gives 0/0, which is never taken as a best score.
  score = score / static_cast<double>(qs.hvset.size());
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
  int32_t result = qs.d[v];
  for (const endpoint& x : qs.h.at(v))
    if (qs.hset.contains(x.eid) && qs.tdeg[x.u] == qs.kmax - 1) result += qs.d[x.u];
  return result;
}

// ---- upkeep/partner_edges.hpp
// Closing edges of the triangles of one community edge (a, b): for each
// neighbour x walked at a, the edge (b, x). Every community edge at b is
// listed in h[b], so the ids are marked from h[b] once per edge and each
// probe is one array read instead of a search of the whole graph's edge
// table. When h[b] is much longer than the walk, the table is searched.
// Callers still test community membership of the id returned.




class PartnerEdges {
 public:
  PartnerEdges(QueryState& qs, int32_t b, size_t probes)
      : qs_(qs), b_(b), marked_(qs.h.size_of(b) <= 4 * probes + 16) {
    if (marked_)
      for (const endpoint& t : qs.h.at(b)) qs.mark[t.u] = t.eid;
  }
  ~PartnerEdges() {
    if (marked_)
      for (const endpoint& t : qs_.h.at(b_)) qs_.mark[t.u] = -1;
  }
  PartnerEdges(const PartnerEdges&) = delete;
  PartnerEdges& operator=(const PartnerEdges&) = delete;

  // Edge id of (b, x), or -1; an id not in the community means no triangle.
  int32_t operator()(int32_t x) const { return marked_ ? qs_.mark[x] : find_edge(qs_.gs, b_, x); }

 private:
  QueryState& qs_;
  int32_t b_;
  bool marked_;
};

// ---- upkeep/query_distance.hpp
// Hop-distance searches inside the community.





// Largest hop distance inside the community between a query vertex and
// another query vertex it reaches; 0 for a one-vertex query, 1 when none
// reaches another.
int32_t Shortest_Query(QueryState& qs, const std::vector<int32_t>& Q);

// Search from u up to `bound` hops; inserts into `far` every community vertex
// farther than bound; returns 1 + the query vertices other than u reached.
int32_t D_maxBFS(QueryState& qs, int32_t u, IdSet& far, int32_t bound);

// ---- upkeep/query_distance.cpp
namespace {

bool in_graph(const QueryState& qs, int32_t v) { return v >= 0 && v < qs.gs.n; }

// Only the community's own entries are reset: a search never reaches a
// vertex outside the community, so the rest of `d` may keep anything.
void reset_distances(QueryState& qs) {
  for (int32_t v : qs.hvset.ascending()) qs.d[v] = kUnreached;
}

}  // namespace

int32_t Shortest_Query(QueryState& qs, const std::vector<int32_t>& Q) {
  if (Q.size() == 1) return 0;
  const size_t want = Q.size();
  int32_t best = 0;
  for (int32_t src : Q) {
    // An id outside the graph reaches nobody, like a vertex outside the
    // community; it only keeps the found count from reaching the query size.
    if (!in_graph(qs, src)) continue;
    reset_distances(qs);
    size_t head = 0, tail = 0;
    qs.d[src] = 0;
    qs.S[tail++] = src;
    size_t found = 1;
    bool done = found == want;
    while (!done && head < tail) {
      const int32_t v = qs.S[head++];
      for (const endpoint& x : qs.h.at(v)) {
        if (!qs.hset.contains(x.eid) || qs.d[x.u] != kUnreached) continue;
        qs.d[x.u] = qs.d[v] + 1;
        qs.S[tail++] = x.u;
        if (qs.qset.contains(x.u)) {
          ++found;
          if (qs.d[x.u] > best) best = qs.d[x.u];
          if (found == want) {
            done = true;
            break;
          }
        }
      }
    }
  }
  return best == 0 ? 1 : best;
}

int32_t D_maxBFS(QueryState& qs, int32_t u, IdSet& far, int32_t bound) {
  reset_distances(qs);
  int32_t count = 1;
  if (in_graph(qs, u)) {
    size_t head = 0, tail = 0;
    qs.d[u] = 0;
    qs.S[tail++] = u;
    while (head < tail) {
      const int32_t v = qs.S[head++];
      // Vertices at the bound are reached but not expanded.
      if (qs.d[v] == bound) break;
      for (const endpoint& x : qs.h.at(v)) {
        if (!qs.hset.contains(x.eid) || qs.d[x.u] != kUnreached) continue;
        qs.S[tail++] = x.u;
        qs.d[x.u] = qs.d[v] + 1;
        if (qs.qset.contains(x.u)) ++count;
      }
    }
  }
  for (int32_t v : qs.hvset.ascending())
    if (qs.d[v] > bound) far.insert(v);
  return count;
}

// ---- upkeep/truss_maintenance.hpp
// Keeping the community a kmax-truss while vertices are deleted.





// Deletes the listed vertices with the support cascade (kmax >= 3); the list
// grows by every vertex the cascade deletes. False when a query vertex would
// have to go.
bool Efficient_Truss_Maintain(QueryState& qs, std::vector<int32_t>& list);
// The same for kmax = 2.
bool K2_Truss_Maintain(QueryState& qs, std::vector<int32_t>& list);

// ---- upkeep/truss_maintenance.cpp
namespace {

// Logs e only when this erase took it out: the log must never hold an edge
// twice, or the restore of the best community would count it twice. The log
// has room for every edge once; the bound check keeps a misuse from writing
// past it.
void erase_and_log(QueryState& qs, int32_t e) {
  if (!qs.hset.erase(e)) return;
  if (qs.rm_m < static_cast<int64_t>(qs.rm.size())) qs.rm[qs.rm_m++] = e;
}

}  // namespace

bool Efficient_Truss_Maintain(QueryState& qs, std::vector<int32_t>& list) {
  const int32_t k = qs.kmax;
  std::vector<int32_t>& sup = qs.gs.sup;
  std::vector<int32_t>& tdeg = qs.tdeg;
  // An edge enters the queue only when its support drops below k - 2, and
  // supports only go down here, so each edge enters at most once: S (m/2 + n
  // entries) cannot overflow.
  size_t head = 0, tail = 0;
  auto leave = [&](int32_t e) {
    qs.S[tail++] = e;
    sup[e] = k - 3;
  };

  for (int32_t v : list) tdeg[v] = 0;

  // Vertex phase: the list grows while it is walked.
  for (size_t p = 0; p < list.size(); ++p) {
    const int32_t v = list[p];
    if (qs.qset.contains(v)) return false;
    for (const endpoint& x : qs.h.at(v)) {
      if (--tdeg[x.u] == 0) list.push_back(x.u);
      if (tdeg[x.u] > 0) {
        if (sup[x.eid] >= k - 2) leave(x.eid);
      } else {
        erase_and_log(qs, x.eid);
      }
    }
  }

  // Edge phase: every triangle lost with a queued edge lowers its partners once.
  std::vector<int32_t> dying;
  auto lower = [&](int32_t e1, int32_t p, int32_t q) {
    if (sup[e1] < k - 2) return;  // already left the truss, waiting in the queue
    if (sup[e1] == k - 2) {
      qs.S[tail++] = e1;
      for (int32_t y : {p, q})
        if (--tdeg[y] == 0) {
          list.push_back(y);
          dying.push_back(y);
        }
    }
    --sup[e1];
  };
  while (head < tail) {
    const int32_t e = qs.S[head++];
    const edge_pair ends = qs.gs.eg[e];
    if (tdeg[ends.first] <= 0 && tdeg[ends.second] <= 0) continue;
    int32_t a = ends.first, b = ends.second;
    if (qs.h.size_of(b) < qs.h.size_of(a)) std::swap(a, b);
    const std::vector<endpoint>& walk = qs.h.at(a);
    const PartnerEdges partner(qs, b, walk.size());
    for (const endpoint& t : walk) {
      const int32_t x = t.u, e1 = t.eid;
      if (!qs.hset.contains(e1)) continue;
      const int32_t e2 = partner(x);
      if (e2 < 0 || !qs.hset.contains(e2)) continue;
      dying.clear();
      lower(e1, a, x);
      lower(e2, b, x);
      for (int32_t y : dying)
        for (const endpoint& z : qs.h.at(y)) {
          if (tdeg[z.u] > 0) {
            if (sup[z.eid] >= k - 2) leave(z.eid);
          } else {
            erase_and_log(qs, z.eid);
          }
        }
    }
    erase_and_log(qs, e);
  }

  // Vertices after a query vertex in the list stay in hvset: the caller
  // abandons the refinement on false.
  for (int32_t v : list) {
    qs.hvset.erase(v);
    if (qs.qset.contains(v)) return false;
  }
  return true;
}

bool K2_Truss_Maintain(QueryState& qs, std::vector<int32_t>& list) {
  std::vector<int32_t>& tdeg = qs.tdeg;
  for (int32_t v : list) tdeg[v] = 0;
  for (size_t p = 0; p < list.size(); ++p) {
    const int32_t v = list[p];
    if (qs.qset.contains(v)) return false;
    for (const endpoint& x : qs.h.at(v)) {
      if (--tdeg[x.u] == 0) list.push_back(x.u);
      erase_and_log(qs, x.eid);
    }
  }
  for (int32_t v : list) {
    qs.hvset.erase(v);
    if (qs.qset.contains(v)) return false;
  }
  return true;
}

// ---- upkeep/constrained_deletion.hpp
// The one deletion step every strategy goes through.





// Deletes `list`, then the vertices beyond MAXDIST of a query vertex, until
// both constraints hold; on success scores the community into `score` and
// marks the removal log when the score is the best so far.
bool Maintain_DKtruss(QueryState& qs, const std::vector<int32_t>& Q, std::vector<int32_t> list,
                      std::vector<int32_t> W, double& score);

// ---- upkeep/constrained_deletion.cpp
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

// ---- upkeep/community_truss.hpp
// Peeling a seed community to the densest truss that still holds the query.





void Triangle_Truss(QueryState& qs, const std::vector<int32_t>& Q, int32_t& k);
bool just_BFS(QueryState& qs, const std::vector<int32_t>& Q);

// ---- upkeep/community_truss.cpp
namespace {

// Triangles of e are enumerated from the endpoint with the shorter h list
// (the smaller id on a tie), with one partner lookup per candidate. `check_e1`
// also requires the entry's own edge to be in the community; where every
// entry of h is a community edge the test is left out.
template <typename F>
void for_each_triangle(QueryState& qs, int32_t e, bool check_e1, F&& f) {
  int32_t a = qs.gs.eg[e].first, b = qs.gs.eg[e].second;
  if (qs.h.size_of(b) < qs.h.size_of(a)) std::swap(a, b);
  const std::vector<endpoint>& walk = qs.h.at(a);
  const PartnerEdges partner(qs, b, walk.size());
  for (const endpoint& t : walk) {
    if (check_e1 && !qs.hset.contains(t.eid)) continue;
    const int32_t e2 = partner(t.u);
    if (e2 >= 0 && qs.hset.contains(e2)) f(t.eid, e2);
  }
}

}  // namespace

void Triangle_Truss(QueryState& qs, const std::vector<int32_t>& Q, int32_t& k) {
  std::vector<int32_t>& sup = qs.gs.sup;
  const bool peel = k > 2;
  // Buckets are only appended to; an edge moved to a lower bucket leaves a
  // stale entry behind, skipped because the edge is gone from hset by then.
  std::vector<std::vector<int32_t>> L(peel ? static_cast<size_t>(k) + 1 : 0);
  for (int32_t v : qs.hvset.ascending()) qs.tdeg[v] = 0;

  for (int32_t e : qs.hset.ascending()) {
    sup[e] = 0;
    for_each_triangle(qs, e, false, [&](int32_t, int32_t) { ++sup[e]; });
    if (peel) L[sup[e] < k - 2 ? sup[e] : k].push_back(e);
  }

  std::vector<int32_t> level;
  for (int32_t i = 0; i < k - 2; ++i) {
    level.clear();
    for (size_t j = 0; j < L[i].size(); ++j) {
      const int32_t e = L[i][j];
      if (!qs.hset.contains(e)) continue;
      qs.hset.erase(e);
      level.push_back(e);
      sup[e] = -1;
      for_each_triangle(qs, e, true, [&](int32_t e1, int32_t e2) {
        for (int32_t f : {e1, e2})
          if (sup[f] > i && --sup[f] < k - 2) L[sup[f]].push_back(f);
      });
    }
    // One connectivity test per level: the level that cuts the query apart
    // goes back whole and fixes the truss level.
    if (!just_BFS(qs, Q)) {
      k = i + 2;
      for (int32_t e : level) qs.hset.insert(e);
      break;
    }
  }

  // Supports disturbed by a level that went back are recounted from scratch.
  for (int32_t e : qs.hset.ascending()) {
    ++qs.tdeg[qs.gs.eg[e].first];
    ++qs.tdeg[qs.gs.eg[e].second];
    sup[e] = 0;
    for_each_triangle(qs, e, true, [&](int32_t, int32_t) { ++sup[e]; });
  }

  std::vector<int32_t> bare;
  for (int32_t v : qs.hvset.ascending())
    if (qs.tdeg[v] == 0) bare.push_back(v);
  for (int32_t v : bare) qs.hvset.erase(v);
}

bool just_BFS(QueryState& qs, const std::vector<int32_t>& Q) {
  for (int32_t v : qs.hvset.ascending()) qs.d[v] = kUnreached;
  if (Q.empty() || Q[0] < 0 || Q[0] >= qs.gs.n) return false;
  const int32_t src = Q[0];
  size_t head = 0, tail = 0;
  qs.d[src] = 0;
  qs.S[tail++] = src;
  size_t found = 1;
  if (Q.size() == 1) {
    for (const endpoint& x : qs.h.at(src))
      if (qs.hset.contains(x.eid)) return true;
    return false;
  }
  while (head < tail) {
    const int32_t v = qs.S[head++];
    for (const endpoint& x : qs.h.at(v)) {
      if (!qs.hset.contains(x.eid) || qs.d[x.u] != kUnreached) continue;
      qs.d[x.u] = 0;  // a mark, not a distance
      qs.S[tail++] = x.u;
      if (qs.qset.contains(x.u) && ++found == Q.size()) return true;
    }
  }
  return false;
}

// ---- upkeep/basic_start.hpp
// The start community of the basic method: the connected truss around the
// query taken straight from the structure index.





void Get_D_KTruss(QueryState& qs, const std::vector<int32_t>& Q, std::vector<int32_t> W, double& score);
void Triangle_Counting(QueryState& qs);

// ---- upkeep/basic_start.cpp
void Get_D_KTruss(QueryState& qs, const std::vector<int32_t>& Q, std::vector<int32_t> W, double& score) {
  GraphStore& gs = qs.gs;
  qs.kmax = gs.maxtruss;
  qs.qset.clear();
  qs.hset.clear();
  qs.hvset.clear();
  qs.max_score = 0;
  if (Q.empty()) return;

  for (int32_t v : Q) {
    // g lists are sorted by non-increasing trussness: the first entry is the
    // highest level v can belong to. A vertex without edges sets no level.
    if (degree(gs, v) > 0) {
      const int32_t top = gs.truss[gs.g[gs.off[v]].eid];
      if (top < qs.kmax) qs.kmax = top;
    }
    qs.qset.insert(v);
    Init(qs.comp, v, 1);
  }
  if (qs.kmax >= qs.K) qs.kmax = qs.K;

  // Resume points (vertex, position in its g list) by the trussness of the
  // edge at which the scan stopped: lowering the level resumes each scan
  // where it stopped, so no adjacency entry is read twice.
  using resume = std::pair<int32_t, uint32_t>;
  std::vector<std::vector<resume>> bucket(static_cast<size_t>(qs.kmax < 0 ? 0 : qs.kmax) + 1);
  for (int32_t v : Q) {
    bucket[qs.kmax].push_back({v, 0});
    qs.hvset.insert(v);
    qs.h[v].clear();
  }
  const size_t want = Q.size();
  for (;;) {
    std::vector<resume>& here = bucket[qs.kmax];
    for (size_t j = 0; j < here.size(); ++j) {
      const int32_t v = here[j].first;
      const uint32_t deg = static_cast<uint32_t>(degree(gs, v));
      for (uint32_t l = here[j].second; l < deg; ++l) {
        const endpoint x = gs.g[gs.off[v] + l];
        const int32_t t = gs.truss[x.eid];
        if (t < qs.kmax) {
          bucket[t].push_back({v, l});
          break;
        }
        if (!qs.hvset.contains(x.u)) {
          here.push_back({x.u, 0});
          qs.hvset.insert(x.u);
          qs.h[x.u].clear();
          Init(qs.comp, x.u, qs.qset.contains(x.u) ? 1 : 0);
        }
        // Fetched anew: creating w's list may move the other lists.
        qs.h[v].push_back(x);
        qs.hset.insert(x.eid);
        Union(qs.comp, v, x.u);
      }
    }
    // The union-find counts tell whether the query is connected, no search needed.
    if (static_cast<size_t>(qs.comp[Find_Father(qs.comp, Q[0])].count) == want || qs.kmax <= 2) break;
    --qs.kmax;
  }
  bucket = {};
  qs.hn = static_cast<int32_t>(qs.hvset.size());
  qs.hm = static_cast<int32_t>(qs.hset.size());

  Triangle_Counting(qs);
  qs.MAXDIST = qs.D + 1;
  Maintain_DKtruss(qs, Q, {}, std::move(W), score);
}

void Triangle_Counting(QueryState& qs) {
  std::vector<int32_t>& sup = qs.gs.sup;
  for (int32_t e : qs.hset.ascending()) {
    sup[e] = 0;
    int32_t a = qs.gs.eg[e].first, b = qs.gs.eg[e].second;
    if (qs.h.size_of(b) < qs.h.size_of(a)) std::swap(a, b);
    const std::vector<endpoint>& walk = qs.h.at(a);
    const PartnerEdges partner(qs, b, walk.size());
    for (const endpoint& t : walk) {
      const int32_t e2 = partner(t.u);
      if (e2 >= 0 && qs.hset.contains(e2)) ++sup[e];
    }
  }
  for (int32_t v : qs.hvset.ascending()) qs.tdeg[v] = static_cast<int32_t>(qs.h.size_of(v));
}

// ---- seed/steiner_common.hpp
// The road shared by both seed-tree builders: clusters grown from all query
// vertices at once, the scan of the edges that join two clusters, the two
// Kruskal passes with the unfolding of the chosen pairs into graph paths, and
// the pruning of non-query leaves. The builders differ only in the value a
// vertex carries along its parent path and in how a joining edge is priced.





// Wrapping 32-bit arithmetic: path weights are plain ints, and a pathological
// input must not turn a long path into undefined behaviour.
inline int32_t add32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t sub32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t mul32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Clears the community, qset and qclu, resets the pair rows of the query and
// seeds the search with the query vertices. Returns false when there is
// nothing to search: a query vertex outside the graph (community and qset
// left empty) or a single query vertex (the community is that vertex).
bool steiner_prepare(QueryState& qs, const std::vector<int32_t>& Q);

// Breadth-first search over the whole reachable graph. `candidate(u, u_is_query, e)`
// is the value a vertex would carry when reached from u over edge e; among
// shortest-hop parents a vertex keeps the one with the larger value, the
// first one found on a tie.
template <class Candidate>
void steiner_search(QueryState& qs, Candidate candidate) {
  SteinerWork& w = qs.steiner;
  for (size_t head = 0; head < w.queue.size(); ++head) {
    const int32_t u = w.queue[head];
    w.taken[u] = 1;
    const bool u_query = qs.qset.contains(u);
    for (const endpoint& x : adj(qs.gs, u)) {
      const int32_t c = candidate(u, u_query, x.eid);
      const int32_t v = x.u;
      if (w.cluster[v] < 0) {
        w.queue.push_back(v);
        w.depth[v] = w.depth[u] + 1;
        w.cluster[v] = w.cluster[u];
        w.parent[v] = u;
        w.path[v] = c;
      } else if (!w.taken[v] && !qs.qset.contains(v) && w.depth[v] == w.depth[u] + 1 && w.path[v] < c) {
        w.parent[v] = u;
        w.cluster[v] = w.cluster[u];
        w.path[v] = c;
      }
    }
  }
}

// Offers edge e = (x, y), x in cluster a and y in cluster b, at distance d
// for the pair (a, b). Within 1e-6 of the recorded distance the joining edge
// of higher trussness replaces the recorded one, the distance unchanged.
void steiner_offer(QueryState& qs, int32_t x, int32_t y, int32_t e, double d);

// Every edge (x, y), x < y, whose endpoints the search reached, in increasing
// x and then adjacency order; `distance(x, x_is_query, y, y_is_query, e)` prices it.
template <class Distance>
void steiner_scan(QueryState& qs, Distance distance) {
  SteinerWork& w = qs.steiner;
  w.order.assign(w.queue.begin(), w.queue.end());
  std::sort(w.order.begin(), w.order.end());
  w.order.erase(std::unique(w.order.begin(), w.order.end()), w.order.end());
  for (int32_t x : w.order) {
    const bool x_query = qs.qset.contains(x);
    for (const endpoint& p : adj(qs.gs, x)) {
      const int32_t y = p.u;
      if (w.cluster[y] < 0 || !(x < y)) continue;
      const double d = distance(x, x_query, y, qs.qset.contains(y), p.eid);
      steiner_offer(qs, x, y, p.eid, d);
    }
  }
}

// Both Kruskal passes, the unfolding of the accepted pairs and the leaf
// pruning: the tree becomes the community.
void steiner_join(QueryState& qs, const std::vector<int32_t>& Q);

// Repeatedly removes community vertices of degree one that are not query
// vertices.
void steiner_prune(QueryState& qs);

// Puts every work entry the call set back to its clean value.
void steiner_release(QueryState& qs);

// ---- seed/steiner_common.cpp
namespace {

// A pair whose distance still holds this value has no joining edge in this
// query: its dcen entries are left over from an earlier one.
constexpr double kNoJoin = 2147483647.0;

// Sized once per graph; afterwards every call leaves the tables clean, so
// nothing here is swept per query.
void ensure_work(QueryState& qs) {
  SteinerWork& w = qs.steiner;
  const size_t n1 = static_cast<size_t>(qs.gs.n) + 1;
  if (w.cluster.size() == n1) return;
  w.cluster.assign(n1, -1);
  w.depth.assign(n1, kUnreached);
  w.parent.assign(n1, 0);
  w.path.assign(n1, 0);
  w.taken.assign(n1, 0);
  w.queue.clear();
}

void add_vertex(QueryState& qs, int32_t v) {
  if (qs.hvset.insert(v)) qs.h[v].clear();
}

}  // namespace

bool steiner_prepare(QueryState& qs, const std::vector<int32_t>& Q) {
  qs.qset.clear();
  qs.hset.clear();
  qs.hvset.clear();
  qs.qclu.clear();
  // Lists of vertices outside the community are never read; emptying them
  // all here keeps h's bookkeeping to what this query touches.
  qs.h.reset();
  ensure_work(qs);
  for (int32_t v : Q)
    if (v < 0 || v >= qs.gs.n) return false;
  const int32_t q = static_cast<int32_t>(Q.size());
  ensure_pair_tables(qs, Q.size());
  if (q == 1) add_vertex(qs, Q[0]);
  SteinerWork& w = qs.steiner;
  for (int32_t i = 0; i < q; ++i) {
    const int32_t v = Q[i];
    w.queue.push_back(v);
    w.cluster[v] = i;
    w.depth[v] = 0;
    w.parent[v] = v;
    qs.qclu[v] = i;
    w.path[v] = kUnreached;
    for (int32_t j = 0; j < q; ++j) qs.dist_at(i, j) = kNoJoin;
    qs.dist_at(i, i) = 0.0;
    qs.qset.insert(v);
  }
  return q != 1;
}

void steiner_offer(QueryState& qs, int32_t x, int32_t y, int32_t e, double d) {
  const SteinerWork& w = qs.steiner;
  const int32_t a = w.cluster[x], b = w.cluster[y];
  // Inside one cluster the recorded distance is 0 and d is at least 1.
  if (a == b) return;
  double& cur = qs.dist_at(a, b);
  if (d < cur) {
    cur = d;
    qs.dist_at(b, a) = d;
    qs.dcen_at(a, b) = x;
    qs.dcen_at(b, a) = y;
  } else if (std::fabs(d - cur) < 1e-6) {
    const int32_t old = find_edge(qs.gs, qs.dcen_at(a, b), qs.dcen_at(b, a));
    if (old < 0 || qs.gs.truss[old] < qs.gs.truss[e]) {
      qs.dcen_at(a, b) = x;
      qs.dcen_at(b, a) = y;
    }
  }
}

void steiner_join(QueryState& qs, const std::vector<int32_t>& Q) {
  SteinerWork& w = qs.steiner;
  std::vector<comp_rec>& comp = qs.comp;
  const int32_t q = static_cast<int32_t>(Q.size());

  // First pass: a spanning tree over the query vertices. The sort is stable
  // so that pairs of equal distance are taken in the order they were listed.
  qs.qg.clear();
  w.accepted.clear();
  for (int32_t i = 0; i < q; ++i) {
    Init(comp, Q[i], 1);
    for (int32_t j = i + 1; j < q; ++j) qs.qg.push_back(weigthed_edge{Q[i], Q[j], qs.dist_at(i, j)});
  }
  std::stable_sort(qs.qg.begin(), qs.qg.end());
  for (const weigthed_edge& r : qs.qg) {
    // Query vertices in different components: nothing to unfold, the
    // community becomes a forest.
    if (!(r.weight < kNoJoin)) continue;
    if (Find_Father(comp, r.first) != Find_Father(comp, r.second)) {
      Union(comp, r.first, r.second);
      w.accepted.push_back(r);
    }
  }

  // Unfolding: query vertex, parents, joining edge, parents, query vertex.
  // Every vertex on a path becomes a fresh singleton, even where paths meet.
  qs.qg.clear();
  for (const weigthed_edge& r : w.accepted) {
    const int32_t a = qs.qclu[r.first], b = qs.qclu[r.second];
    int32_t p = qs.dcen_at(a, b), o = qs.dcen_at(b, a);
    Init(comp, p, 1);
    Init(comp, o, 1);
    qs.qg.push_back(weigthed_edge{p, o, 1.0});
    while (p != r.first) {
      qs.qg.push_back(weigthed_edge{p, w.parent[p], 1.0});
      p = w.parent[p];
      Init(comp, p, 1);
    }
    while (o != r.second) {
      qs.qg.push_back(weigthed_edge{o, w.parent[o], 1.0});
      o = w.parent[o];
      Init(comp, o, 1);
    }
  }

  // Second pass, unit weights: overlapping paths give each edge once and
  // cycles between paths are broken, first listed first kept.
  std::stable_sort(qs.qg.begin(), qs.qg.end());
  w.accepted.clear();
  for (const weigthed_edge& r : qs.qg) {
    if (Find_Father(comp, r.first) == Find_Father(comp, r.second)) continue;
    Union(comp, r.first, r.second);
    w.accepted.push_back(r);
    add_vertex(qs, r.first);
    add_vertex(qs, r.second);
    const int32_t e = find_edge(qs.gs, r.first, r.second);
    qs.hset.insert(e);
    qs.h[r.first].push_back(endpoint{r.second, e});
    qs.h[r.second].push_back(endpoint{r.first, e});
  }
  steiner_prune(qs);
}

void steiner_prune(QueryState& qs) {
  std::vector<int32_t>& leaves = qs.steiner.prune;
  leaves.clear();
  for (int32_t x : qs.hvset.ascending())
    if (qs.h.size_of(x) == 1 && !qs.qset.contains(x)) leaves.push_back(x);
  for (size_t head = 0; head < leaves.size(); ++head) {
    const int32_t x = leaves[head];
    if (!qs.hvset.contains(x)) continue;
    std::vector<endpoint>& hx = qs.h[x];
    // Both ends of a lone non-query edge are queued; the second one has lost
    // its only entry by the time it is taken and simply leaves.
    if (hx.empty()) {
      qs.hvset.erase(x);
      continue;
    }
    const endpoint only = hx.front();
    hx.clear();
    qs.hvset.erase(x);
    qs.hset.erase(only.eid);
    std::vector<endpoint>& hy = qs.h[only.u];
    std::erase_if(hy, [x](const endpoint& p) { return p.u == x; });
    if (hy.size() == 1 && !qs.qset.contains(only.u)) leaves.push_back(only.u);
  }
}

void steiner_release(QueryState& qs) {
  SteinerWork& w = qs.steiner;
  for (int32_t v : w.queue) {
    w.cluster[v] = -1;
    w.depth[v] = kUnreached;
    w.path[v] = 0;
    w.taken[v] = 0;
  }
  w.queue.clear();
  w.order.clear();
  for (int32_t e : w.weight_touched) w.weight[e] = -1;
  w.weight_touched.clear();
}

// ---- seed/steiner_trees.hpp
// Seed trees over the query vertices: attribute-weighted (bulk) and
// truss-weighted (local).





void Steiner_Attr_Truss_Tree(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W);
void Steiner_Truss_Tree(QueryState& qs, const std::vector<int32_t>& Q);

// ---- seed/attr_steiner_tree.cpp
// Paths short in hops first; among paths of comparable length, those whose
// edges are dense both in the graph and inside the query keywords' subgraphs.
void Steiner_Attr_Truss_Tree(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W) {
  SteinerWork& w = qs.steiner;
  const GraphStore& gs = qs.gs;
  const size_t slots = static_cast<size_t>(gs.edges()) + 1;
  if (w.weight.size() != slots) {
    w.weight.assign(slots, -1);
    w.weight_touched.clear();
  }
  // Computed on first use only: the search and the scan touch a small part
  // of the graph, and each lookup walks the edge's keyword map.
  auto weight = [&](int32_t e) {
    int32_t& x = w.weight[e];
    if (x == -1) {
      int32_t sum = gs.truss[e];
      for (int32_t k : W) {
        const int32_t t = attr_truss_get(qs.attr_truss, e, k);
        if (t != -1) sum = add32(sum, t);
      }
      x = sum;
      w.weight_touched.push_back(e);
    }
    return x;
  };

  if (steiner_prepare(qs, Q)) {
    steiner_search(qs, [&](int32_t u, bool u_query, int32_t e) {
      const int32_t we = weight(e);
      return u_query ? we : add32(w.path[u], we);
    });
    // The largest possible edge weight: trussness plus one keyword trussness
    // per query keyword, none above maxtruss.
    const int32_t top = mul32(static_cast<int32_t>(W.size()) + 1, gs.maxtruss);
    steiner_scan(qs, [&](int32_t x, bool x_query, int32_t y, bool y_query, int32_t e) {
      int32_t s = weight(e);
      if (!x_query) s = add32(s, w.path[x]);
      if (!y_query) s = add32(s, w.path[y]);
      const int32_t depths = add32(w.depth[x], w.depth[y]);
      const int32_t hops = add32(depths, 1);
      const double penalty = static_cast<double>(sub32(mul32(top, hops), s)) * 0.15 / static_cast<double>(hops);
      return (static_cast<double>(depths) + penalty) + 1.0;
    });
    steiner_join(qs, Q);
  }
  steiner_release(qs);
}

// ---- seed/truss_steiner_tree.cpp
// Paths short in hops first; among comparable paths, the one whose weakest
// edge has the highest trussness: each level short of maxtruss costs 2.5 hops.
void Steiner_Truss_Tree(QueryState& qs, const std::vector<int32_t>& Q) {
  SteinerWork& w = qs.steiner;
  const GraphStore& gs = qs.gs;
  if (steiner_prepare(qs, Q)) {
    steiner_search(qs, [&](int32_t u, bool u_query, int32_t e) {
      return u_query ? gs.truss[e] : std::min(gs.truss[e], w.path[u]);
    });
    steiner_scan(qs, [&](int32_t x, bool x_query, int32_t y, bool y_query, int32_t e) {
      int32_t b = gs.truss[e];
      if (!x_query) b = std::min(b, w.path[x]);
      if (!y_query) b = std::min(b, w.path[y]);
      const double penalty = static_cast<double>(sub32(gs.maxtruss, b)) * 2.5;
      return (static_cast<double>(add32(w.depth[x], w.depth[y])) + penalty) + 1.0;
    });
    steiner_join(qs, Q);
  }
  steiner_release(qs);
}

// ---- seed/tree_expansion.hpp
// Growing a seed tree into the seed community.





// Bulk method; false when the query's single vertex has no edge.
bool Expand_Attr_Tree(QueryState& qs, const std::vector<int32_t>& Q, int32_t L);
// Local method.
void Expand_Tree(QueryState& qs, const std::vector<int32_t>& Q, int32_t L);

// ---- seed/attr_tree_expansion.cpp
namespace {

// Seed scores above any keyword count, so every seed comes out first, query
// vertices before the other tree vertices.
constexpr int32_t kSingleSeed = 2147483647;
constexpr int32_t kQuerySeed = 2147483646;
constexpr int32_t kTreeSeed = 1073741823;

// The kwScore ordering made total: among records equal in score and hop the
// smaller vertex id comes out first, so the expansion does not depend on the
// heap's internals.
struct ExpansionOrder {
  bool operator()(const kwScore& a, const kwScore& b) const {
    if (a < b) return true;
    if (b < a) return false;
    return a.vertex > b.vertex;
  }
};

}  // namespace

bool Expand_Attr_Tree(QueryState& qs, const std::vector<int32_t>& Q, int32_t L) {
  const GraphStore& gs = qs.gs;
  qs.kmax = gs.maxtruss;
  qs.stnode.clear();
  std::priority_queue<kwScore, std::vector<kwScore>, ExpansionOrder> pq;
  const bool single = Q.size() == 1;
  if (single) {
    const int32_t v = Q[0];
    // An id outside the graph has no list to read: refused like a vertex
    // without edges, with the community left as it is.
    if (v < 0 || v >= gs.n) return false;
    const auto first = adj(gs, v);
    if (qs.hvset.insert(v)) qs.h[v].clear();
    if (first.empty()) return false;
    qs.kmax = std::min(qs.kmax, gs.truss[first[0].eid]);
    pq.push(kwScore{v, kSingleSeed, 0});
    qs.stnode.insert(v);
  } else {
    for (int32_t x : qs.hvset.ascending()) {
      qs.stnode.insert(x);
      pq.push(kwScore{x, qs.qset.contains(x) ? kQuerySeed : kTreeSeed, 0});
      for (const endpoint& p : qs.h.at(x)) qs.kmax = std::min(qs.kmax, gs.truss[p.eid]);
    }
  }
  if (qs.kmax > 4)
    qs.kmax -= 2;
  else if (qs.kmax == 4)
    qs.kmax = 3;
  // The bound is the tree's own query distance, taken before anything joins.
  qs.MAXDIST = single ? 2 : Shortest_Query(qs, Q);

  int32_t count = static_cast<int32_t>(pq.size());
  std::vector<kwScore> deferred;  // beyond hop L, expanded in admission order
  size_t cursor = 0;
  const bool expand_all = qs.kmax > 2 || Q.size() < 2;
  while (!pq.empty() || cursor < deferred.size()) {
    kwScore r;
    if (!pq.empty()) {
      r = pq.top();
      pq.pop();
    } else {
      r = deferred[cursor++];
      ++count;
    }
    const int32_t u = r.vertex;
    if (!expand_all && !qs.qset.contains(u)) continue;
    // Lists run by non-increasing trussness: the first edge below the
    // threshold ends the scan.
    for (const endpoint& p : adj(gs, u)) {
      const int32_t w = p.u, e = p.eid;
      if (qs.hset.contains(e)) continue;
      if (gs.truss[e] < qs.kmax) break;
      if (!qs.hvset.contains(w)) {
        if (count >= qs.bound_size) continue;
        qs.hvset.insert(w);
        qs.h[w].clear();
        const int32_t num = qs.node_attr_num[w];
        if (num > 0) {
          const kwScore rec{w, num, r.hop + 1};
          if (r.hop < L) {
            pq.push(rec);
            ++count;
          } else {
            deferred.push_back(rec);
          }
        }
      }
      qs.hset.insert(e);
      qs.h[u].push_back(endpoint{w, e});
      qs.h[w].push_back(endpoint{u, e});
    }
  }
  return true;
}

// ---- seed/truss_tree_expansion.cpp
void Expand_Tree(QueryState& qs, const std::vector<int32_t>& Q, int32_t L) {
  const GraphStore& gs = qs.gs;
  qs.kmax = gs.maxtruss;
  std::vector<int32_t>& S = qs.S;
  size_t front = 0, back = 0;
  if (Q.size() == 1) {
    const int32_t v = Q[0];
    // An id outside the graph has no list to read: nothing is queued.
    if (v < 0 || v >= gs.n) return;
    const auto first = adj(gs, v);
    if (!first.empty()) qs.kmax = std::min(qs.kmax, gs.truss[first[0].eid]);
    S[back++] = v;
    if (qs.hvset.insert(v)) qs.h[v].clear();
  } else {
    // Query vertices first, so that they are expanded before the rest of
    // the tree.
    for (int pass = 0; pass < 2; ++pass)
      for (int32_t x : qs.hvset.ascending()) {
        if (qs.qset.contains(x) != (pass == 0)) continue;
        S[back++] = x;
        for (const endpoint& p : qs.h.at(x)) qs.kmax = std::min(qs.kmax, gs.truss[p.eid]);
      }
  }
  if (qs.kmax <= 3 && Q.size() >= 2) L = 1;
  if (L == 0) return;
  size_t marker = back;
  --L;
  const bool expand_all = qs.kmax > 2 || Q.size() < 2;
  const size_t bound = static_cast<size_t>(std::max(qs.bound_size, 0));
  while (front < back) {
    const int32_t u = S[front++];
    if (expand_all || qs.qset.contains(u)) {
      for (const endpoint& p : adj(gs, u)) {
        const int32_t w = p.u, e = p.eid;
        if (qs.hset.contains(e)) continue;
        if (gs.truss[e] < qs.kmax) break;
        if (!qs.hvset.contains(w)) {
          // The bound counts queued vertices; the last layer is admitted
          // without being queued and so does not count.
          if (back >= bound) continue;
          qs.hvset.insert(w);
          qs.h[w].clear();
          if (L != 0) S[back++] = w;
        }
        qs.hset.insert(e);
        qs.h[u].push_back(endpoint{w, e});
        qs.h[w].push_back(endpoint{u, e});
      }
    }
    if (front == marker && L != 0) {
      marker = back;
      --L;
    }
  }
}

// ---- query/refinement.hpp
// The refinement loop and the deletion steps of the three methods.





void KW_framework(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W, Method method,
                  double& score);

// One step each; true asks for another step.
bool bulk_KTC(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W, std::vector<int32_t>& list,
              double& score);
bool basic_KTC(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W,
               std::vector<int32_t>& list, double& score);
bool local_KTC(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W,
               std::vector<int32_t>& list, double& score);

// Batch size of a bulk step for a community of N vertices.
int32_t bulk_batch_size(size_t N);
// Batch size of a local step for a community of N vertices.
int32_t local_batch_size(size_t N);

// Local method: choose the farthest vertices; false when the query vertices
// do not all reach each other inside the community.
bool local_maxQ(QueryState& qs, const std::vector<int32_t>& Q, std::vector<int32_t>& list);
// Search from query vertex s folded into maxdist and sumdist; returns the
// number of query vertices reached, s included.
int32_t maxBFS(QueryState& qs, int32_t s);

// ---- query/refinement.cpp
namespace {

// Processor seconds a query may spend, seed construction included; charged
// against check_sum, which is shared by the whole run.
constexpr long kTimeBudget = 180000;

}  // namespace

int32_t bulk_batch_size(size_t N) {
  // The products are truncated as doubles: that, not an integer division,
  // is what decides the batch.
  const double x = static_cast<double>(N);
  const double b = N <= 100 ? x * 0.04 : x * 0.1;
  return b >= 499 ? 500 : static_cast<int32_t>(b) + 1;
}

void KW_framework(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W, Method method,
                  double& score) {
  qs.querydist = qs.gs.n;
  qs.rm_m = 0;
  qs.rm_point = 0;
  qs.loop = 0;
  score = 0;
  qs.max_score = 0;
  std::vector<int32_t> list;
  // The basic start community is settled by a deletion step whose verdict
  // is not kept. A query vertex without truss degree shows that its truss
  // upkeep refused half-way through a cascade, leaving edges that no later
  // deletion would take out; a step on that community could mark one that
  // is no truss as the best, so no step is run.
  const bool unsettled = method == Method::kBasic &&
                         std::any_of(Q.begin(), Q.end(), [&](int32_t q) { return qs.tdeg[q] <= 0; });
  for (;;) {
    qs.check_end = static_cast<long>(std::clock());
    const long elapsed = (qs.check_end - qs.start_t) / 1000000;
    // Once one query has spent the budget, every later timed query stops
    // before its first step and reports its community unrefined.
    if (method != Method::kLocal && static_cast<double>(elapsed) + qs.check_sum >= kTimeBudget) {
      qs.check_sum += static_cast<double>(elapsed);
      break;
    }
    if (unsettled) break;
    bool go = false;
    switch (method) {
      case Method::kBulk: go = bulk_KTC(qs, Q, W, list, score); break;
      case Method::kBasic: go = basic_KTC(qs, Q, W, list, score); break;
      case Method::kLocal: go = local_KTC(qs, Q, W, list, score); break;
    }
    if (!go) break;
  }
}

bool bulk_KTC(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W, std::vector<int32_t>& list,
              double& score) {
  bool ok = true;
  // Until a positive score is recorded, the community as it entered the
  // refinement is held to the distance bound and scored first. When that
  // fails the community may be left half-way through a truss cascade, with
  // edges that no later deletion would take out: a step on it could mark a
  // community that is no truss as the best, so the refinement ends here.
  list.clear();
  if (qs.max_score == 0 && !Maintain_DKtruss(qs, Q, {}, W, score)) return false;
  Keyword_H(qs, W, score);
  int32_t min = INT_MAX;
  const size_t N = qs.hvset.size();
  const size_t batch = static_cast<size_t>(bulk_batch_size(N));
  const std::vector<int32_t> members = qs.hvset.ascending();
  // Every loss first, so that a simulated loss only adds up its neighbours'.
  for (int32_t v : members) qs.d[v] = simple_score(qs, qs.cur_kw, v);
  const bool spare_query = N > Q.size();
  const bool spare_tree = N > qs.stnode.size();
  for (int32_t v : members) {
    if (spare_query && (qs.qset.contains(v) || (spare_tree && qs.stnode.contains(v)))) continue;
    qs.simu_score[v] = simulate_score(qs, v);
    if (qs.simu_score[v] < min) {
      min = qs.simu_score[v];
      list.clear();
    }
    if (qs.simu_score[v] == min && list.size() < batch) list.push_back(v);
  }
  if (list.empty()) ok = false;
  // Called even without a candidate: the distance bound is enforced and the
  // community scored before the loop ends.
  const bool kept = Maintain_DKtruss(qs, Q, list, W, score);
  return ok && kept;
}

// ---- query/basic_local_steps.cpp
int32_t local_batch_size(size_t N) {
  // Truncated as a double product, like the bulk batch.
  return static_cast<int32_t>(static_cast<double>(N) * 0.15) + 2;
}

bool basic_KTC(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W,
               std::vector<int32_t>& list, double& score) {
  Keyword_H(qs, W, score);
  int32_t min = INT_MAX, best = -1;
  list.clear();
  // The first vertex that carries no query keyword ends the scan, whatever
  // smaller ids cost: nothing can beat a loss of 0.
  for (int32_t v : qs.hvset.ascending()) {
    const int32_t loss = simple_score(qs, qs.cur_kw, v);
    if (loss < min) {
      min = loss;
      best = v;
    }
    if (min == 0) {
      list.push_back(best);
      break;
    }
  }
  if (list.empty()) {
    if (best < 0) return false;
    list.push_back(best);
  }
  return Maintain_DKtruss(qs, Q, list, W, score);
}

bool local_KTC(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W,
               std::vector<int32_t>& list, double& score) {
  local_maxQ(qs, Q, list);
  const bool chose = !list.empty();
  const bool kept = Maintain_DKtruss(qs, Q, list, W, score);
  // The local method runs without a time budget: a step that chose nobody
  // would repeat itself forever, so it ends the loop.
  return kept && chose;
}

bool local_maxQ(QueryState& qs, const std::vector<int32_t>& Q, std::vector<int32_t>& list) {
  list.clear();
  const std::vector<int32_t> members = qs.hvset.ascending();
  for (int32_t v : members) {
    qs.maxdist[v] = 0;
    qs.sumdist[v] = 0;
  }
  for (int32_t q : Q)
    if (static_cast<size_t>(maxBFS(qs, q)) != Q.size()) return false;
  int32_t max = 0, H = 0;
  for (int32_t v : members)
    if (qs.maxdist[v] > max) max = qs.maxdist[v];
  for (int32_t v : members)
    if (qs.maxdist[v] == max && qs.sumdist[v] > H) H = qs.sumdist[v];
  auto farthest = [&](int32_t v) { return qs.maxdist[v] == max && (max == INT_MAX || qs.sumdist[v] == H); };
  int32_t b = local_batch_size(members.size());
  for (int32_t v : members) {
    if (!farthest(v) || qs.qset.contains(v)) continue;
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
  const std::vector<int32_t>& members = qs.hvset.ascending();
  for (int32_t v : members) qs.d[v] = kUnreached;
  size_t head = 0, tail = 0;
  qs.d[s] = 0;
  qs.S[tail++] = s;
  int32_t count = 1;
  while (head < tail) {
    const int32_t u = qs.S[head++];
    for (const endpoint& x : qs.h.at(u)) {
      if (!qs.hset.contains(x.eid) || qs.d[x.u] != kUnreached) continue;
      qs.d[x.u] = qs.d[u] + 1;
      qs.S[tail++] = x.u;
      if (qs.qset.contains(x.u)) ++count;
    }
  }
  for (int32_t v : members) {
    if (qs.maxdist[v] < qs.d[v]) qs.maxdist[v] = qs.d[v];
    if (qs.d[v] == kUnreached)
      qs.sumdist[v] = kUnreached;
    else if (qs.sumdist[v] != kUnreached)
      qs.sumdist[v] += qs.d[v];
  }
  return count;
}

// ---- query/answering.hpp
// The answering loop of attr_query and its two result files.





// Method name on the command line: "bulk", "basic" or "local".
bool parse_method(const std::string& name, Method& method);

// Answers every query of Q and W (lists of one length) with the method, writing the statistics
// file and the community file (each under a temporary name until complete).
// Queries that are empty or name ids out of range are answered as failed
// seeds, with a warning on standard error.
Status Keyword_Answer(QueryState& qs, const std::vector<std::vector<int32_t>>& Q,
                      const std::vector<std::vector<int32_t>>& W, Method method, const std::string& statistics_path,
                      const std::string& community_path);

// How one query ended: answered (a statistics line and its community), or a
// failed seed (only its community block).
enum class Answer { kAnswered, kFailedSeed };

// The steps of the method for one query (number = its 1-based position, for
// warnings), on tables of allocate_per_run. On kAnswered the best community is restored into hset, hvset
// and h; on kFailedSeed hvset holds what the block lists.
Answer answer_query(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W, Method method,
                    double& score, int number);

// Puts back every edge removed after the best mark and rebuilds hvset and h
// from hset.
void ShowComunity(QueryState& qs);

// "#%d %d %d %.5lf %d \t" then " %d %d %d %d %d\n": number, querydist,
// diameter, total_t, loop, hn, hm, |hvset|, |hset|, kmax.
void Fprint_Statistics(OutFile& out, const QueryState& qs, int number);

// "#number size\n", the vertices of hvset ascending as "v ", then "\n".
void Fprint_Community(OutFile& out, const QueryState& qs, int number);

// ---- query/answering.cpp
namespace {

void warn(int number, const std::string& what) {
  std::fprintf(stderr, "warning: query %d: %s\n", number, what.c_str());
}

// Why the query cannot be answered at all, or "" when it can: the seed
// builders index per-vertex and per-keyword tables with these ids.
std::string unanswerable(const QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W) {
  if (Q.empty()) return "no query vertex";
  for (int32_t v : Q)
    if (v < 0 || v >= qs.gs.n)
      return "vertex " + std::to_string(v) + " is outside 0.." + std::to_string(qs.gs.n - 1);
  const int32_t limit = kQueryKeywordLimit;
  for (int32_t w : W)
    if (w < 0 || w > limit) return "keyword " + std::to_string(w) + " is outside 0.." + std::to_string(limit);
  return "";
}

// The query vertices with every repeat dropped, first occurrences kept in
// order: a repeated vertex would keep the distance checks from ever counting
// all query vertices. Repeated keywords are left alone (they weigh twice).
std::vector<int32_t> distinct_vertices(const std::vector<int32_t>& Q, int number) {
  std::vector<int32_t> out;
  std::set<int32_t> seen, warned;
  for (int32_t v : Q) {
    if (seen.insert(v).second) {
      out.push_back(v);
    } else if (warned.insert(v).second) {
      warn(number, "vertex " + std::to_string(v) + " is listed more than once; it counts once");
    }
  }
  return out;
}

// The warnings that explain an answer, checked by brute force: a keyword
// that no vertex's list holds; an answer that is the refinement's start
// because no step was kept, measured with map-based searches and triangles
// counted by intersecting neighbour sets.
void warn_uncarried_keywords(const QueryState& qs, const std::vector<int32_t>& W, int number) {
  std::set<int32_t> seen;
  for (int32_t w : W) {
    if (!seen.insert(w).second) continue;
    bool carried = false;
    for (int32_t v = 0; v <= qs.gs.n && !carried; ++v)
      for (int32_t k : kw_of(qs.ks, v))
        if (k == w) carried = true;
    if (!carried) warn(number, "keyword " + std::to_string(w) + " is carried by no vertex");
  }
}

std::string hops_text(int32_t hops) { return hops == 1 ? "1 hop" : std::to_string(hops) + " hops"; }

void warn_unrefined_answer(const QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W,
                           int number) {
  if (qs.max_score != 0) {
    std::vector<int32_t> missing;
    for (int32_t q : Q) {
      bool found = false;
      for (int32_t v : qs.hvset.ascending()) found = found || v == q;
      if (!found) missing.push_back(q);
    }
    if (missing.empty()) return;
    std::string text = "the community the refinement kept has no edge at query ";
    text += missing.size() == 1 ? "vertex " : "vertices ";
    for (size_t i = 0; i < missing.size(); ++i)
      text += (i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ") + std::to_string(missing[i]);
    warn(number, text + ", so the answer, made of its edges, lacks " + (missing.size() == 1 ? "it" : "them"));
    return;
  }
  std::map<int32_t, std::set<int32_t>> adj;
  std::set<std::pair<int32_t, int32_t>> edges;
  for (int32_t e : qs.hset.ascending()) {
    const edge_pair p = qs.gs.eg[e];
    adj[p.first].insert(p.second);
    adj[p.second].insert(p.first);
    edges.insert({p.first, p.second});
  }
  auto hops = [&](int32_t s) {
    std::map<int32_t, int32_t> dist{{s, 0}};
    std::deque<int32_t> queue{s};
    while (!queue.empty()) {
      const int32_t u = queue.front();
      queue.pop_front();
      for (int32_t x : adj[u])
        if (!dist.count(x)) {
          dist[x] = dist[u] + 1;
          queue.push_back(x);
        }
    }
    return dist;
  };
  std::vector<std::string> broken;
  std::vector<int32_t> missing;
  for (int32_t q : Q)
    if (!adj.count(q)) missing.push_back(q);
  if (!missing.empty()) {
    std::string text = missing.size() == 1 ? "lacks query vertex " : "lacks query vertices ";
    for (size_t i = 0; i < missing.size(); ++i)
      text += (i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ") + std::to_string(missing[i]);
    broken.push_back(text);
  }
  int64_t pair_hops = -1, far_hops = -1;
  int32_t pair_a = 0, pair_b = 0, far_q = 0, far_v = 0;
  for (size_t i = 0; i < Q.size(); ++i) {
    if (!adj.count(Q[i])) continue;
    std::map<int32_t, int32_t> dist = hops(Q[i]);
    auto at = [&](int32_t v) -> int64_t { return dist.count(v) ? dist[v] : INT_MAX; };
    for (size_t j = i + 1; j < Q.size(); ++j)
      if (adj.count(Q[j]) && at(Q[j]) > pair_hops) {
        pair_hops = at(Q[j]);
        pair_a = Q[i];
        pair_b = Q[j];
      }
    for (const auto& [v, list] : adj)
      if (at(v) > far_hops) {
        far_hops = at(v);
        far_q = Q[i];
        far_v = v;
      }
  }
  const std::string bound = "breaks the distance bound of " + hops_text(qs.MAXDIST) + " (";
  if (pair_hops > qs.MAXDIST) {
    broken.push_back(bound + "query vertices " + std::to_string(pair_a) + " and " + std::to_string(pair_b) +
                     (pair_hops == INT_MAX ? " are not connected in it)"
                                           : " are " + hops_text(static_cast<int32_t>(pair_hops)) + " apart in it)"));
  } else if (far_hops > qs.MAXDIST) {
    broken.push_back(bound + "vertex " + std::to_string(far_v) +
                     (far_hops == INT_MAX ? " is not connected to query vertex " + std::to_string(far_q) + " in it)"
                                          : " is " + hops_text(static_cast<int32_t>(far_hops)) +
                                                " from query vertex " + std::to_string(far_q) + " in it)"));
  }
  if (qs.kmax > 2 && !edges.empty()) {
    int32_t fewest = INT_MAX;
    std::pair<int32_t, int32_t> worst;
    for (const auto& [a, b] : edges) {
      int32_t t = 0;
      for (int32_t x : adj[a]) t += static_cast<int32_t>(adj[b].count(x));
      if (t < fewest) {
        fewest = t;
        worst = {a, b};
      }
    }
    if (fewest < qs.kmax - 2)
      broken.push_back("breaks its truss level " + std::to_string(qs.kmax) + " (the edge between " +
                       std::to_string(worst.first) + " and " + std::to_string(worst.second) + " lies in " +
                       std::to_string(fewest) + (fewest == 1 ? " triangle" : " triangles") +
                       " of it, fewer than k-2 = " + std::to_string(qs.kmax - 2) + ")");
  }
  std::string out = "the refinement kept no step, so the answer is the community it started from";
  if (!broken.empty()) {
    out += ", which";
    for (size_t i = 0; i < broken.size(); ++i) out += (i == 0 ? " " : " and ") + broken[i];
    warn(number, out);
    return;
  }
  if (W.empty()) {
    warn(number, out + ": the query has no keyword to score it by");
    return;
  }
  bool carried = false;
  for (const auto& [v, list] : adj)
    for (int32_t k : kw_of(qs.ks, v))
      for (int32_t w : W)
        if (k == w) carried = true;
  if (!carried) warn(number, out + ": none of its vertices carries a query keyword, so no step scored above 0");
}

Answer failed_seed(QueryState& qs, int number, const std::string& why) {
  warn(number, why + "; answered as a failed seed");
  qs.hset.clear();
  qs.hvset.clear();
  qs.qset.clear();
  return Answer::kFailedSeed;
}

}  // namespace

bool parse_method(const std::string& name, Method& method) {
  if (name == "bulk") method = Method::kBulk;
  else if (name == "basic") method = Method::kBasic;
  else if (name == "local") method = Method::kLocal;
  else return false;
  return true;
}

Answer answer_query(QueryState& qs, const std::vector<int32_t>& Q_in, const std::vector<int32_t>& W, Method method,
                    double& score, int number) {
  // The removal log only ever holds this query's removals, so it stays
  // within its size; the adjacency lists start empty.
  qs.rm_m = 0;
  qs.rm_point = 0;
  qs.h.reset();
  const std::string why = unanswerable(qs, Q_in, W);
  if (!why.empty()) return failed_seed(qs, number, why);
  const std::vector<int32_t> Q = distinct_vertices(Q_in, number);
  warn_uncarried_keywords(qs, W, number);
  ensure_pair_tables(qs, Q.size());

  // Stage boundaries, for the benchmark's breakdown only.
  std::clock_t mark = 0;
  auto stage = [&](double StageTimes::*field) {
    if (!qs.stage_times) return;
    std::clock_t now = std::clock();
    if (field) qs.stage_times->*field += static_cast<double>(now - mark) / 1000000.0;
    mark = now;
  };
  switch (method) {
    case Method::kBulk:
      qs.start_t = static_cast<long>(std::clock());
      stage(nullptr);
      Compute_Node_Score(qs, W);
      Steiner_Attr_Truss_Tree(qs, Q, W);
      stage(&StageTimes::seed_tree);
      // Only a single query vertex without edges fails here; its block
      // lists that vertex.
      if (!Expand_Attr_Tree(qs, Q, 3)) return Answer::kFailedSeed;
      stage(&StageTimes::expansion);
      Triangle_Truss(qs, Q, qs.kmax);
      stage(&StageTimes::peeling);
      KW_framework(qs, Q, W, Method::kBulk, score);
      stage(&StageTimes::refinement);
      break;
    case Method::kBasic:
      // The start community begins at the highest trussness of every query
      // vertex's edges; a vertex without edges has none.
      for (int32_t v : Q)
        if (degree(qs.gs, v) == 0) return failed_seed(qs, number, "vertex " + std::to_string(v) + " has no edge");
      qs.start_t = static_cast<long>(std::clock());
      stage(nullptr);
      Get_D_KTruss(qs, Q, W, score);
      stage(&StageTimes::expansion);
      KW_framework(qs, Q, W, Method::kBasic, score);
      stage(&StageTimes::refinement);
      break;
    case Method::kLocal:
      qs.start_t = static_cast<long>(std::clock());
      stage(nullptr);
      Steiner_Truss_Tree(qs, Q);
      stage(&StageTimes::seed_tree);
      Expand_Tree(qs, Q, 2);
      // The local seed steps set no distance bound: the query distance of
      // the expanded community is the one the refinement must keep.
      qs.MAXDIST = Q.size() == 1 ? 2 : Shortest_Query(qs, Q);
      stage(&StageTimes::expansion);
      Triangle_Truss(qs, Q, qs.kmax);
      stage(&StageTimes::peeling);
      KW_framework(qs, Q, W, Method::kLocal, score);
      stage(&StageTimes::refinement);
      break;
  }
  qs.end_t = static_cast<long>(std::clock());
  qs.total_t = static_cast<double>(qs.end_t - qs.start_t) / 1000000.0;
  ShowComunity(qs);
  warn_unrefined_answer(qs, Q, W, number);
  return Answer::kAnswered;
}

Status Keyword_Answer(QueryState& qs, const std::vector<std::vector<int32_t>>& Q,
                      const std::vector<std::vector<int32_t>>& W, Method method, const std::string& statistics_path,
                      const std::string& community_path) {
  OutFile stats, community;
  Status st = stats.open(statistics_path);
  if (!st.ok()) return st;
  st = community.open(community_path);
  if (!st.ok()) return st;
  allocate_per_run(qs);
  community.put_int(static_cast<int64_t>(Q.size()));
  community.put('\n');
  double score = 0;
  for (size_t i = 0; i < Q.size(); ++i) {
    const int number = static_cast<int>(i + 1);
    // A failed seed keeps its number: the statistics file skips it.
    if (answer_query(qs, Q[i], W[i], method, score, number) == Answer::kAnswered)
      Fprint_Statistics(stats, qs, number);
    Fprint_Community(community, qs, number);
  }
  st = stats.commit();
  if (!st.ok()) return st;
  return community.commit();
}

void ShowComunity(QueryState& qs) {
  for (int64_t j = qs.rm_point; j < qs.rm_m; ++j) qs.hset.insert(qs.rm[j]);
  // hvset and h are rebuilt from hset alone, so a vertex left without an
  // edge drops out of the answer.
  qs.h.reset();
  qs.hvset.clear();
  for (int32_t e : qs.hset.ascending()) {
    const edge_pair p = qs.gs.eg[e];
    qs.hvset.insert(p.first);
    qs.hvset.insert(p.second);
    qs.h[p.first].push_back(endpoint{p.second, e});
    qs.h[p.second].push_back(endpoint{p.first, e});
  }
}

void Fprint_Statistics(OutFile& out, const QueryState& qs, int number) {
  out.put('#');
  out.put_int(number);
  out.put(' ');
  out.put_int(qs.querydist);
  out.put(' ');
  out.put_int(qs.diameter);
  out.put(' ');
  out.put_fixed(qs.total_t, 5);
  out.put(' ');
  out.put_int(qs.loop);
  out.put(" \t ");
  out.put_int(qs.hn);
  out.put(' ');
  out.put_int(qs.hm);
  out.put(' ');
  out.put_int(static_cast<int64_t>(qs.hvset.size()));
  out.put(' ');
  out.put_int(static_cast<int64_t>(qs.hset.size()));
  out.put(' ');
  out.put_int(qs.kmax);
  out.put('\n');
}

void Fprint_Community(OutFile& out, const QueryState& qs, int number) {
  out.put('#');
  out.put_int(number);
  out.put(' ');
  out.put_int(static_cast<int64_t>(qs.hvset.size()));
  out.put('\n');
  for (int32_t v : qs.hvset.ascending()) {
    out.put_int(v);
    out.put(' ');
  }
  out.put('\n');
}

Status plain_answers(GraphStore& gs, const KeywordStore& ks, const AttrTruss& at, const QueryLists& Q,
                     const QueryLists& W, const std::string& method, const std::string& statistics_path,
                     const std::string& community_path, const Settings& settings) {
  Method m;
  if (!parse_method(method, m)) return Status::fail("unknown method " + method);
  QueryState qs(gs, ks, at);
  qs.K = settings.K;
  qs.D = settings.D;
  qs.bound_size = settings.bound_size;
  // The plain answering keeps a list of its own per query.
  std::vector<std::vector<int32_t>> q, w;
  for (size_t i = 0; i < Q.size(); ++i) {
    q.emplace_back(Q[i].begin(), Q[i].end());
    w.emplace_back(W[i].begin(), W[i].end());
  }
  return Keyword_Answer(qs, q, w, m, statistics_path, community_path);
}

SeedTree plain_seed_tree(GraphStore& gs, const KeywordStore& ks, const AttrTruss& at, const std::vector<int32_t>& Q,
                         const std::vector<int32_t>& W, bool attr) {
  QueryState qs(gs, ks, at);
  allocate_per_run(qs);
  qs.h.reset();
  ensure_pair_tables(qs, Q.size());
  if (attr)
    Steiner_Attr_Truss_Tree(qs, Q, W);
  else
    Steiner_Truss_Tree(qs, Q);
  SeedTree out;
  for (int32_t id : qs.hset.ascending()) out.edges.emplace_back(gs.eg[id].first, gs.eg[id].second);
  std::sort(out.edges.begin(), out.edges.end());
  out.vertices = qs.hvset.ascending();
  const size_t q = Q.size();
  for (size_t a = 0; a < q; ++a)
    for (size_t b = 0; b < q; ++b) {
      const double d = qs.dist[a * static_cast<size_t>(qs.dim) + b];
      out.dist.push_back(d);
      out.dcen.push_back(d < 2147483647.0 ? qs.dcen[a * static_cast<size_t>(qs.dim) + b] : -1);
    }
  return out;
}

}  // namespace tk::plain
