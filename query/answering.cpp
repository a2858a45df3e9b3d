#include "query/answering.hpp"

#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>

#include "attributes/keyword_store.hpp"
#include "graph/clock.hpp"
#include "community/keyword_counts.hpp"
#include "community/query_clock.hpp"
#include "community/keyword_scoring.hpp"
#include "query/answer_warnings.hpp"
#include "query/refinement.hpp"
#include "seed/steiner_trees.hpp"
#include "seed/tree_expansion.hpp"
#include "upkeep/basic_start.hpp"
#include "upkeep/community_truss.hpp"
#include "upkeep/distance_upkeep.hpp"
#include "upkeep/query_distance.hpp"

namespace tk {

namespace {

void warn(const QueryState& qs, int number, const std::string& what) {
  if (qs.warnings) qs.warnings->push_back(what);
  else std::fprintf(stderr, "warning: query %d: %s\n", number, what.c_str());
}

// Why the query cannot be answered at all, or "" when it can: the seed
// builders index per-vertex and per-keyword tables with these ids.
std::string unanswerable(const QueryState& qs, std::span<const int32_t> Q, std::span<const int32_t> W) {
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
std::vector<int32_t> distinct_vertices(const QueryState& qs, std::span<const int32_t> Q, int number) {
  std::vector<int32_t> out;
  std::set<int32_t> seen, warned;
  for (int32_t v : Q) {
    if (seen.insert(v).second) {
      out.push_back(v);
    } else if (warned.insert(v).second) {
      warn(qs, number, "vertex " + std::to_string(v) + " is listed more than once; it counts once");
    }
  }
  return out;
}

Answer failed_seed(QueryState& qs, int number, const std::string& why) {
  Community& com = qs.community;
  warn(qs, number, why + "; answered as a failed seed");
  com.hset.clear();
  com.hvset.clear();
  com.qset.clear();
  return Answer::kFailedSeed;
}

}  // namespace

Status guard_query_tables(const std::string& path, const QueryLists& Q, MemoryLimit limit) {
  for (size_t i = 0; i < Q.size(); ++i) {
    std::vector<int32_t> ids(Q[i].begin(), Q[i].end());
    std::sort(ids.begin(), ids.end());
    const size_t distinct = static_cast<size_t>(std::unique(ids.begin(), ids.end()) - ids.begin());
    if (Status st = guard_pair_tables(path, i + 1, distinct, limit); !st.ok()) return st;
  }
  return {};
}

bool parse_method(const std::string& name, Method& method) {
  if (name == "bulk") method = Method::kBulk;
  else if (name == "basic") method = Method::kBasic;
  else if (name == "local") method = Method::kLocal;
  else return false;
  return true;
}

Answer answer_query(QueryState& qs, std::span<const int32_t> Q_in, std::span<const int32_t> W_in, Method method,
                    int number) {
  Community& com = qs.community;
  // The removal log only ever holds this query's removals, so it stays
  // within its size; the adjacency lists start empty.
  qs.removal.rm_m = 0;
  qs.removal.rm_point = 0;
  com.h.reset();
  com.rows.clear();
  com.row_sup_kept = false;
  com.up.forget();
  forget_distances(qs);
  forget_keywords(qs);
  const std::string why = unanswerable(qs, Q_in, W_in);
  if (!why.empty()) return failed_seed(qs, number, why);
  const std::vector<int32_t> Q = distinct_vertices(qs, Q_in, number);
  // The steps take the keywords as a list of the query's own.
  const std::vector<int32_t> W(W_in.begin(), W_in.end());
  for (const std::string& w : uncarried_keywords(qs.ks, W)) warn(qs, number, w);
  ensure_pair_tables(qs, Q.size());

  // Stage boundaries, for the benchmark's breakdown only.
  long mark = 0;
  auto stage = [&](double StageTimes::*field) {
    if (!qs.stage_times) return;
    const long now = query_clock();
    if (field) qs.stage_times->*field += clock_seconds(mark, now);
    mark = now;
  };
  switch (method) {
    case Method::kBulk:
      qs.stats.start_t = query_clock();
      stage(nullptr);
      Compute_Node_Score(qs, W);
      Steiner_Attr_Truss_Tree(qs, Q, W);
      stage(&StageTimes::seed_tree);
      // Only a single query vertex without edges fails here; its block
      // lists that vertex.
      if (!Expand_Attr_Tree(qs, Q, 3)) return Answer::kFailedSeed;
      stage(&StageTimes::expansion);
      Triangle_Truss(qs, Q, com.kmax);
      stage(&StageTimes::peeling);
      KW_framework(qs, Q, W, Method::kBulk);
      stage(&StageTimes::refinement);
      break;
    case Method::kBasic:
      // The start community begins at the highest trussness of every query
      // vertex's edges; a vertex without edges has none.
      for (int32_t v : Q)
        if (degree(qs.gs, v) == 0) return failed_seed(qs, number, "vertex " + std::to_string(v) + " has no edge");
      qs.stats.start_t = query_clock();
      stage(nullptr);
      Get_D_KTruss(qs, Q, W);
      stage(&StageTimes::expansion);
      KW_framework(qs, Q, W, Method::kBasic);
      stage(&StageTimes::refinement);
      break;
    case Method::kLocal:
      qs.stats.start_t = query_clock();
      stage(nullptr);
      Steiner_Truss_Tree(qs, Q);
      stage(&StageTimes::seed_tree);
      Expand_Tree(qs, Q, 2);
      // The local seed steps set no distance bound: the query distance of
      // the expanded community is the one the refinement must keep.
      com.MAXDIST = Q.size() == 1 ? 2 : Shortest_Query(qs, Q);
      stage(&StageTimes::expansion);
      Triangle_Truss(qs, Q, com.kmax);
      stage(&StageTimes::peeling);
      KW_framework(qs, Q, W, Method::kLocal);
      stage(&StageTimes::refinement);
      break;
  }
  qs.stats.total_t = clock_seconds(qs.stats.start_t, query_clock());
  ShowComunity(qs);
  if (const std::string why = unrefined_answer(qs, Q, W); !why.empty()) warn(qs, number, why);
  return Answer::kAnswered;
}

Status Keyword_Answer(QueryState& qs, const QueryLists& Q, const QueryLists& W, Method method,
                      const std::string& statistics_path, const std::string& community_path) {
  OutFile stats, community;
  Status st = stats.open(statistics_path);
  if (!st.ok()) return st;
  st = community.open(community_path);
  if (!st.ok()) return st;
  return Keyword_Answer(qs, Q, W, method, stats, community);
}

namespace {

// One query's share of the outputs, made by the thread that answered it.
struct QueryOutput {
  TextBuffer stats, community, beside;
  std::vector<std::string> warnings;
};

void answer_into(QueryState& qs, std::span<const int32_t> Q, std::span<const int32_t> W, Method method, int number,
                 const AnswerObserver& observe, QueryOutput& out) {
  // The warnings are kept for the observer, then printed with the query's
  // lines.
  qs.warnings = &out.warnings;
  const Answer how = answer_query(qs, Q, W, method, number);
  qs.warnings = nullptr;
  // A failed seed keeps its number: the statistics file skips it.
  if (how == Answer::kAnswered) Fprint_Statistics(out.stats, qs, number);
  Fprint_Community(out.community, qs, number);
  if (observe) observe(qs, AnsweredQuery{number, Q, W, how, out.warnings, out.beside});
}

void write_out(QueryOutput& out, int number, OutFile& stats, OutFile& community, OutFile* beside) {
  for (const std::string& w : out.warnings) std::fprintf(stderr, "warning: query %d: %s\n", number, w.c_str());
  stats.put(out.stats.text);
  community.put(out.community.text);
  if (beside) beside->put(out.beside.text);
  out = QueryOutput{};
}

// Every worker answers on a state of its own; a query's outputs wait until
// those of every query before it are written. Queries are handed out one at
// a time in order, so a long one holds up no other worker.
void answer_in_parallel(QueryState& qs, const QueryLists& Q, const QueryLists& W, Method method, OutFile& stats,
                        OutFile& community, const AnswerObserver& observe, OutFile* beside, int workers) {
  std::vector<std::unique_ptr<QueryState>> own;
  std::vector<QueryState*> states{&qs};
  std::vector<StageTimes> stage_times(static_cast<size_t>(workers));
  // The bulk method's keyword table is read only: one for all workers.
  if (method == Method::kBulk) ensure_keyword_edges(qs);
  for (int t = 1; t < workers; ++t) {
    own.push_back(std::make_unique<QueryState>(qs.gs, qs.ks, qs.attr_truss));
    QueryState& s = *own.back();
    s.K = qs.K;
    s.D = qs.D;
    s.bound_size = qs.bound_size;
    s.cancel = qs.cancel;
    s.keyword_edges = qs.keyword_edges;
    states.push_back(&s);
  }
  StageTimes* const sum = qs.stage_times;
  if (sum)
    for (int t = 0; t < workers; ++t) states[t]->stage_times = &stage_times[t];

  const int64_t n = static_cast<int64_t>(Q.size());
  std::vector<QueryOutput> outputs(Q.size());
  std::vector<uint8_t> ready(Q.size(), 0);
  std::mutex mu;
  int64_t next = 0;  // the first query not yet written
#pragma omp parallel num_threads(workers)
  {
    QueryState& s = *states[omp_get_thread_num()];
    allocate_per_run(s);
#pragma omp for schedule(dynamic, 1)
    for (int64_t i = 0; i < n; ++i) {
      const int number = static_cast<int>(i + 1);
      s.check_sum = 0;  // the budget is per query
      answer_into(s, Q[i], W[i], method, number, observe, outputs[i]);
      std::lock_guard<std::mutex> lock(mu);
      ready[i] = 1;
      for (; next < n && ready[next]; ++next) write_out(outputs[next], static_cast<int>(next + 1), stats, community, beside);
    }
  }
  if (sum) {
    qs.stage_times = sum;
    for (const StageTimes& t : stage_times) {
      sum->seed_tree += t.seed_tree;
      sum->expansion += t.expansion;
      sum->peeling += t.peeling;
      sum->refinement += t.refinement;
    }
  }
}

}  // namespace

Status Keyword_Answer(QueryState& qs, const QueryLists& Q, const QueryLists& W, Method method, OutFile& stats,
                      OutFile& community, const AnswerObserver& observe, OutFile* beside, int threads) {
  community.put_int(static_cast<int64_t>(Q.size()));
  community.put('\n');
  const int workers = static_cast<int>(std::min<size_t>(static_cast<size_t>(std::max(threads, 1)), Q.size()));
  if (workers > 1) {
    answer_in_parallel(qs, Q, W, method, stats, community, observe, beside, workers);
  } else {
    // One state over the whole run, the time budget with it (none for a
    // run without queries, which would only clear it).
    if (!Q.empty()) allocate_per_run(qs);
    QueryOutput out;
    for (size_t i = 0; i < Q.size(); ++i) {
      const int number = static_cast<int>(i + 1);
      answer_into(qs, Q[i], W[i], method, number, observe, out);
      write_out(out, number, stats, community, beside);
    }
  }
  // The files are complete before any replaces an older one, so a failure
  // on one leaves the old ones as they were.
  if (beside) return commit_together({&stats, &community, beside});
  return commit_together({&stats, &community});
}

void ShowComunity(QueryState& qs) {
  Community& com = qs.community;
  com.rows.clear();
  com.row_sup_kept = false;
  forget_distances(qs);
  forget_keywords(qs);
  for (int64_t j = qs.removal.rm_point; j < qs.removal.rm_m; ++j) com.hset.insert(qs.removal.rm[j]);
  // hvset and h are rebuilt from hset alone, so a vertex left without an
  // edge drops out of the answer.
  com.h.reset();
  com.hvset.clear();
  const std::vector<int32_t>& ids = com.hset.ascending();
  // The lists are laid out in a buffer of their own by a count of each
  // vertex's edges, then copied whole: a list is written where its last
  // entry went, not looked up afresh for every edge.
  std::vector<int32_t>& at = qs.work.ends;
  for (int32_t e : ids) {
    const edge_pair p = qs.gs.eg[e];
    if (com.hvset.insert(p.first)) at[p.first] = 0;
    if (com.hvset.insert(p.second)) at[p.second] = 0;
    ++at[p.first];
    ++at[p.second];
  }
  const std::vector<int32_t>& members = com.hvset.ascending();
  int32_t total = 0;
  for (int32_t v : members) {
    const int32_t c = at[v];
    at[v] = total;
    total += c;
  }
  std::vector<endpoint>& laid = qs.work.found;
  laid.resize(static_cast<size_t>(total));
  for (int32_t e : ids) {
    const edge_pair p = qs.gs.eg[e];
    laid[static_cast<size_t>(at[p.first]++)] = endpoint{p.second, e};
    laid[static_cast<size_t>(at[p.second]++)] = endpoint{p.first, e};
  }
  int32_t from = 0;
  for (int32_t v : members) {
    com.h[v].assign(laid.begin() + from, laid.begin() + at[v]);
    from = at[v];
  }
}

namespace {

// The lines of a query in either kind of output.
template <class Out>
void statistics_line(Out& out, const QueryState& qs, int number) {
  const Community& com = qs.community;
  out.put('#');
  out.put_int(number);
  out.put(' ');
  out.put_int(qs.stats.querydist);
  out.put(' ');
  out.put_int(qs.stats.diameter);
  out.put(' ');
  out.put_fixed(qs.stats.total_t, 5);
  out.put(' ');
  out.put_int(qs.stats.loop);
  out.put(" \t ");
  out.put_int(qs.stats.hn);
  out.put(' ');
  out.put_int(qs.stats.hm);
  out.put(' ');
  out.put_int(static_cast<int64_t>(com.hvset.size()));
  out.put(' ');
  out.put_int(static_cast<int64_t>(com.hset.size()));
  out.put(' ');
  out.put_int(com.kmax);
  out.put('\n');
}

template <class Out>
void community_block(Out& out, const QueryState& qs, int number) {
  out.put('#');
  out.put_int(number);
  out.put(' ');
  out.put_int(static_cast<int64_t>(qs.community.hvset.size()));
  out.put('\n');
  for (int32_t v : qs.community.hvset.ascending()) {
    out.put_int(v);
    out.put(' ');
  }
  out.put('\n');
}

}  // namespace

void Fprint_Statistics(OutFile& out, const QueryState& qs, int number) { statistics_line(out, qs, number); }
void Fprint_Statistics(TextBuffer& out, const QueryState& qs, int number) { statistics_line(out, qs, number); }
void Fprint_Community(OutFile& out, const QueryState& qs, int number) { community_block(out, qs, number); }
void Fprint_Community(TextBuffer& out, const QueryState& qs, int number) { community_block(out, qs, number); }

}  // namespace tk
