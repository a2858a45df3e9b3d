// The answering loop of attr_query and its two result files.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "graph/memory_guard.hpp"
#include "graph/textio.hpp"
#include "community/query_state.hpp"
#include "query/query_lists.hpp"

namespace tk {

// Method name on the command line: "bulk", "basic" or "local".
bool parse_method(const std::string& name, Method& method);

// Answers every query of Q and W (lists of one length) with the method, writing the statistics
// file and the community file (each under a temporary name until complete).
// Queries that are empty or name ids out of range are answered as failed
// seeds, with a warning on standard error.
Status Keyword_Answer(QueryState& qs, const QueryLists& Q, const QueryLists& W, Method method,
                      const std::string& statistics_path, const std::string& community_path);
// How one query ended: answered (a statistics line and its community), or a
// failed seed (only its community block).
enum class Answer { kAnswered, kFailedSeed };

// What an output beside the two files sees of each query, right after it
// was answered: the state holds its answer (as answer_query leaves it) and
// `warnings` what is printed about it. What the observer puts in `beside`
// is written to the output beside the two files, in query order.
struct AnsweredQuery {
  int number;
  std::span<const int32_t> Q;
  std::span<const int32_t> W;
  Answer how;
  const std::vector<std::string>& warnings;
  TextBuffer& beside;
};
// Called on the thread that answered the query, beside the others answering
// theirs: it reads the state and writes `beside`, and anything else it
// touches must be safe from several threads at once.
using AnswerObserver = std::function<void(const QueryState&, const AnsweredQuery&)>;

// The same into outputs opened before the work; the two (and `beside`, the
// output of the observer) are committed together, so a failed run leaves
// older files as they were.
//
// With `threads` above 1 the queries are answered in parallel, each worker
// on its own state (qs is the first; the others take its settings), and
// every line, block and warning is written in query order: the outputs are
// those of one thread but for the seconds, which are each query's own
// processor time. The time budget, over the whole run on one thread, is then
// counted per query.
Status Keyword_Answer(QueryState& qs, const QueryLists& Q, const QueryLists& W, Method method, OutFile& stats,
                      OutFile& community,
                      const AnswerObserver& observe = {}, OutFile* beside = nullptr, int threads = 1);

// Fails, naming the query file and the query, when the tables of vertex
// pairs of a query (its distinct vertices squared) would not fit in `limit`.
Status guard_query_tables(const std::string& path, const QueryLists& Q, MemoryLimit limit);

// The steps of the method for one query (number = its 1-based position, for
// warnings), on tables of allocate_per_run. On kAnswered the best community is restored into hset, hvset
// and h; on kFailedSeed hvset holds what the block lists.
Answer answer_query(QueryState& qs, std::span<const int32_t> Q, std::span<const int32_t> W, Method method,
                    int number);
// The same on lists of the caller's own, written out in place, say.
inline Answer answer_query(QueryState& qs, const std::vector<int32_t>& Q, const std::vector<int32_t>& W, Method method,
                           int number) {
  return answer_query(qs, std::span<const int32_t>(Q), std::span<const int32_t>(W), method, number);
}

// Puts back every edge removed after the best mark and rebuilds hvset and h
// from hset.
void ShowComunity(QueryState& qs);

// "#%d %d %d %.5lf %d \t" then " %d %d %d %d %d\n": number, querydist,
// diameter, total_t, loop, hn, hm, |hvset|, |hset|, kmax.
void Fprint_Statistics(OutFile& out, const QueryState& qs, int number);
void Fprint_Statistics(TextBuffer& out, const QueryState& qs, int number);

// "#number size\n", the vertices of hvset ascending as "v ", then "\n".
void Fprint_Community(OutFile& out, const QueryState& qs, int number);
void Fprint_Community(TextBuffer& out, const QueryState& qs, int number);

}  // namespace tk
