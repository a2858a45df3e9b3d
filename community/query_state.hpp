// The working state of attr_query: the loaded stores it reads, the current
// community, the work arrays, the removal log and the best mark, and the
// statistics of the current query. One instance per run.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "attributes/attr_truss.hpp"
#include "attributes/keyword_store.hpp"
#include "graph/graph_store.hpp"
#include "community/bounded_distances.hpp"
#include "community/community_adjacency.hpp"
#include "community/keyword_classes.hpp"
#include "community/id_set.hpp"
#include "community/steiner_work.hpp"
#include "community/union_find.hpp"

namespace tk {

enum class Method { kBulk, kBasic, kLocal };

constexpr int32_t kUnreached = 2147483647;  // INT_MAX: no distance yet

// Processor seconds spent in each stage of answering, summed over queries;
// filled only when a caller asks for them (the query benchmark).
struct StageTimes {
  double seed_tree = 0, expansion = 0, peeling = 0, refinement = 0;
};

struct QueryState {
  // Loaded data, read only by the answering: states answering at once share it.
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

  // Support of each community edge (m/2 entries), kept per state so that
  // states answering at once never write to the shared graph.
  std::vector<int32_t> sup;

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

  // Timers, in query_clock() ticks (microseconds).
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

  // Raised by whoever waits for the answer when it no longer wants it: the
  // refinement stops before its next step. Null: never.
  const std::atomic<bool>* cancel = nullptr;

  // When set, the answering's warnings about the current query are kept
  // here, one sentence each, instead of printed on standard error.
  std::vector<std::string>* warnings = nullptr;

  // Per-vertex marks of triangle searches (-1 = none).
  std::vector<int32_t> mark;

  // Scratch set reused by the distance passes.
  IdSet far;
  // The distance pass's table, kept while a query's community shrinks.
  BoundedDistances distances;
  // The keyword counts and classes, kept while a query's community shrinks.
  KeywordCounts keyword_counts;

  QueryState(GraphStore& g, const KeywordStore& k, const AttrTruss& a) : gs(g), ks(k), attr_truss(a) {}

  double& dist_at(int32_t a, int32_t b) { return dist[static_cast<size_t>(a) * dim + b]; }
  int32_t& dcen_at(int32_t a, int32_t b) { return dcen[static_cast<size_t>(a) * dim + b]; }
};

// Allocates the per-run tables from the loaded graph (all zero / empty).
void allocate_per_run(QueryState& qs);

// Grows dist and dcen so that a query of `q` vertices fits.
void ensure_pair_tables(QueryState& qs, size_t q);

}  // namespace tk
