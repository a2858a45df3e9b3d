// The working state of one run of attr_query: the loaded stores it reads
// (never writes), and in named parts everything a query changes: the
// community, the per-vertex work arrays, the removal log, the pair tables,
// the Steiner work tables, the statistics, and the distance table and
// keyword counts kept while the community shrinks. A worker that owns one
// QueryState can answer queries without touching another's.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "attributes/attr_truss.hpp"
#include "attributes/keyword_store.hpp"
#include "graph/graph_store.hpp"
#include "community/bit_rows.hpp"
#include "community/bounded_distances.hpp"
#include "community/community_adjacency.hpp"
#include "community/id_set.hpp"
#include "community/keyword_classes.hpp"
#include "community/keyword_edges.hpp"
#include "community/partner_cache.hpp"
#include "community/steiner_work.hpp"
#include "community/union_find.hpp"
#include "community/upward_lists.hpp"

namespace tk {

enum class Method { kBulk, kBasic, kLocal };

constexpr int32_t kUnreached = 2147483647;  // INT_MAX: no distance yet

// Processor seconds spent in each stage of answering, summed over queries;
// filled only when a caller asks for them (the query benchmark).
struct StageTimes {
  double seed_tree = 0, expansion = 0, peeling = 0, refinement = 0;
};

// The current community. hset (edge ids) is the authority; hvset holds its
// vertices, h its adjacency (which may keep entries of edges that left
// hset: see community_walk.hpp).
struct Community {
  IdSet hset, hvset, qset, stnode;
  CommunityAdjacency h;
  std::vector<int32_t> sup;   // per edge id: triangles inside the community
  std::vector<int32_t> tdeg;  // per vertex: community edges (truss degree)
  int32_t kmax = 0;           // the truss level the community is kept at
  int32_t MAXDIST = 0;        // hop bound from every query vertex
  // Counts of the query keywords over hvset and the keyword score, as last
  // counted by Keyword_H.
  std::map<int32_t, int32_t> cur_kw;
  double score = 0;
  // The community as Triangle_Truss took it, as rows of bits when it was
  // dense enough (empty otherwise), kept until the answer is written. The
  // community only shrinks meanwhile, so every edge of it is found there,
  // and an edge is present in the rows exactly while it is in hset: every
  // erase from hset while rows are kept drops it from the rows too.
  BitRows rows;
  // The supports as the rows place them, read and written by the truss
  // upkeep instead of sup while row_sup_kept (the rows are kept and every
  // entry of h is an edge of them): by pair of members (x * n + z, both
  // cells of a pair alike) when the rows read positions from a square of
  // members, by edge position otherwise. A triangle of the rows then finds
  // its edges' supports beside the rows of the edge walked, with no turn
  // through the edge ids. Cells of pairs without an edge hold anything.
  std::vector<int32_t> row_sup;
  bool row_sup_kept = false;
  // Beside row_sup, rows of bits like the rows' own: the edges whose
  // support is exactly row_tight_k - 2, the ones a lost triangle takes out
  // of a row_tight_k-truss. A walk whose triangles have none of them only
  // lowers supports, in whatever order.
  std::vector<uint64_t> row_tight;
  int32_t row_tight_k = 0;
  // Likewise the edges below row_tight_k - 2, which wait in the upkeep's
  // queue and lose no more triangles.
  std::vector<uint64_t> row_low;
  // Whether the upkeep over the rows may show a refusal from the rows
  // instead of running the cascade up to the query vertex that goes; off,
  // every cascade runs to its verdict (the tests' reference).
  bool prove_refusals = true;
  // Walks of the cascade between two such showings (0: by the community's
  // size).
  size_t refusal_every = 0;
  // With row_sup by pair of members: the place of member z in the list of
  // member x in h (x * n + z), the order the triangle walks follow.
  std::vector<int32_t> row_rank;
  // The peeling's room, kept from one community to the next so that no
  // community pays for fresh pages: the supports as first counted, the
  // edges left and waiting, and the edges taken out with their levels.
  std::vector<int32_t> peel_sup;
  std::vector<uint32_t> peel_left, peel_todo;
  std::vector<std::pair<int32_t, int32_t>> peel_gone;
  // The edges by their lower end, laid with the supports of a community
  // that then only shrinks (see UpwardLists).
  UpwardLists up;
};

// Per-vertex work arrays (n+1 entries each) and the scratch of the searches.
struct VertexWork {
  std::vector<int32_t> d, maxdist, sumdist, simu_score, node_attr_num;
  // Vertices whose node_attr_num the last keyword count raised: zeroing
  // them zeroes the whole table, at the cost of the previous query only.
  std::vector<int32_t> node_attr_touched;
  std::vector<comp_rec> comp;  // union-find records
  std::vector<int32_t> S;      // queue of every search (m/2 + n entries)
  std::vector<int32_t> mark;   // marks of the triangle walks (-1 = none)
  PartnerCache partner;        // marks of the truss upkeep's triangle walks
  std::vector<endpoint> found;  // entries one marked walk gathered
  std::vector<uint64_t> near;  // a bit per vertex: the neighbours of one deleted vertex
  std::vector<DeletedTriangle> met;  // the triangles of one deleted vertex
  size_t met_limit = 0;              // the most held at once (0: by the community's size)
  IdSet far;                   // vertices beyond the distance bound
  std::vector<uint64_t> row_seen;  // a bit per member of the rows: reached by a search over them
  std::vector<int32_t> ends;   // per vertex: a count, then an offset, of one pass over edge ends
  std::vector<int32_t> near_count;  // per vertex: the common neighbourhood of a refusal test (0 between tests)
};

// Edges in the order the deletions removed them. Putting back everything
// after rm_point restores the best community, the one scored max_score.
struct RemovalLog {
  std::vector<int32_t> rm;  // m/2 + 1 entries
  int64_t rm_m = 0, rm_point = 0;
  double max_score = 0;
};

// Tables over pairs of query vertices of the Steiner-tree builders: dist
// and dcen are dim x dim, dim >= 1000, grown to the query when it has more
// vertices.
struct PairTables {
  int32_t dim = 0;
  std::vector<double> dist;
  std::vector<int32_t> dcen;
  std::vector<weigthed_edge> qg;
  std::map<int32_t, int32_t> qclu;

  double& dist_at(int32_t a, int32_t b) { return dist[static_cast<size_t>(a) * dim + b]; }
  int32_t& dcen_at(int32_t a, int32_t b) { return dcen[static_cast<size_t>(a) * dim + b]; }
};

// The supports of the last start community the basic method counted, so
// that a later query starting from the very same community (the same level
// and the same edges) takes them instead of counting its triangles again.
// Each edge once, from its lower end, the members ascending and their lists
// in order: the gap from the edge id before (ids mostly ascend that way)
// and the support, each as variable-length bytes, a few bytes an edge.
struct KeptSupports {
  int32_t kmax = -1;  // -1: nothing kept
  size_t edges = 0;
  std::vector<uint8_t> bytes;
};

// Room for the checks of an answer (see answer_warnings.hpp), kept from
// query to query so that no answer pays for fresh pages: the answer's
// vertices and edges, its rows or lists, a search's distances and queue,
// the triangle counts.
struct AnswerRoom {
  std::vector<int32_t> place;  // per vertex id: its place in the answer, -1 outside (between checks too)
  std::vector<int32_t> vertices, off, next, dist, queue, sup, up_off, mark;
  std::vector<std::pair<int32_t, int32_t>> nbr, edges, up;
  std::vector<uint64_t> grid, seen;
};

// The statistics line of the current query.
struct QueryStats {
  int32_t querydist = 0, diameter = 0, loop = 0, hn = 0, hm = 0;
  long start_t = 0;  // query_clock() at the query's start: total_t and the time budget count from it
  double total_t = 0;
};

struct QueryState {
  // Loaded data.
  const GraphStore& gs;
  const KeywordStore& ks;
  const AttrTruss& attr_truss;

  // Configuration.
  int32_t K = 3;             // cap on the basic method's start truss level
  int32_t D = 2;             // basic method's distance setting (bound D + 1)
  int32_t bound_size = 1000; // admission bound of the seed expansions

  Community community;
  VertexWork work;
  RemovalLog removal;
  PairTables pairs;
  SteinerWork steiner;  // weight table and per-vertex arrays of the tree builders
  // The attribute index by keyword, made from attr_truss when the first
  // query needs it; read only, so states answering over the same stores
  // may share one.
  std::shared_ptr<const KeywordEdges> keyword_edges;
  QueryStats stats;
  // The distance pass's table, kept while a query's community shrinks.
  BoundedDistances distances;
  // The keyword counts and classes, kept while a query's community shrinks.
  KeywordCounts keyword_counts;
  // The basic method's last start community's supports, kept from query to
  // query.
  KeptSupports kept_supports;
  AnswerRoom answer_room;

  // Seconds charged to the time budget, over the whole run (answering on
  // several threads, over one query).
  double check_sum = 0;

  StageTimes* stage_times = nullptr;

  // Raised by whoever waits for the answer when it no longer wants it: the
  // refinement stops before its next step. Null: never.
  const std::atomic<bool>* cancel = nullptr;

  // When set, the answering's warnings about the current query are kept
  // here, one sentence each, instead of printed on standard error.
  std::vector<std::string>* warnings = nullptr;

  QueryState(const GraphStore& g, const KeywordStore& k, const AttrTruss& a) : gs(g), ks(k), attr_truss(a) {}
};

// Allocates the per-run tables from the loaded graph (all zero / empty).
void allocate_per_run(QueryState& qs);

// Makes keyword_edges from attr_truss unless the state has them already.
void ensure_keyword_edges(QueryState& qs);

// Grows dist and dcen so that a query of `q` vertices fits.
void ensure_pair_tables(QueryState& qs, size_t q);

}  // namespace tk
