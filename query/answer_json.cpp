/*
 * Turns an answer into a line of JSON. For each answered query the observer collects the community
 * from the query state, adds the warnings, builds the JSON object and puts its text and a newline
 * into the output. The objects keep insertion order, so the order of the assignments is the order
 * of the keys in the output.
 */
#include "query/answer_json.hpp"

namespace tk {

namespace {

using json = nlohmann::ordered_json;

// Gives one entry per id, in the same order, so that names and ids can be matched by position. An
// empty name becomes null: ids 4 and 9 with only 4 named "hub" give ["hub", null].
json names_of(const NameTable& table, const std::vector<int32_t>& ids) {
  json out = json::array();
  for (int32_t v : ids) {
    const std::string& s = name_of(table, v);
    out.push_back(s.empty() ? json(nullptr) : json(s));
  }
  return out;
}

}  // namespace

const char* method_name(Method method) {
  switch (method) {
    case Method::kBulk: return "bulk";
    case Method::kBasic: return "basic";
    case Method::kLocal: return "local";
  }
  return "";
}

json answer_json(const CommunityAnswer& a, const std::vector<int32_t>& Q, const std::vector<int32_t>& W,
                 Method method, const AnswerNames& names) {
  json query = json::object();
  query["vertices"] = Q;
  if (names.vertices) query["vertex_names"] = names_of(*names.vertices, Q);
  query["keywords"] = W;
  if (names.keywords) query["keyword_names"] = names_of(*names.keywords, W);
  query["method"] = method_name(method);

  json out = json::object();
  out["query"] = std::move(query);
  out["vertices"] = a.vertices;
  if (names.vertices) out["vertex_names"] = names_of(*names.vertices, a.vertices);
  out["keywords_carried"] = a.carried;
  json edges = json::array();
  for (const CommunityEdge& e : a.edges) edges.push_back(json::array({e.u, e.v, e.truss}));
  out["edges"] = std::move(edges);
  out["k"] = a.k;
  out["score"] = a.score;
  out["querydist"] = a.querydist;
  out["seconds"] = a.seconds;
  if (!a.warnings.empty()) {
    std::string w;
    // The separator is left out while the text is still empty, so warnings "a" and "b" become "a;
    // b".
    for (const std::string& s : a.warnings) w += (w.empty() ? "" : "; ") + s;
    out["warning"] = w;
  }
  return out;
}

// An indent of -1 keeps the text on one line, which JSON Lines needs, and the false leaves
// non-ASCII characters unescaped.
std::string json_text(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

AnswerObserver json_lines(Method method, const AnswerNames& names) {
  return [method, names](const QueryState& qs, const AnsweredQuery& q) {
    const std::vector<int32_t> Q(q.Q.begin(), q.Q.end()), W(q.W.begin(), q.W.end());
    CommunityAnswer a = collect_answer(qs, Q, W, q.how == Answer::kAnswered);
    // This assignment replaces the whole list, so it has to come before explain_failed_seed, which
    // is handed the answer to work on.
    a.warnings = q.warnings;
    explain_failed_seed(qs, Q, a);
    q.beside.put(json_text(answer_json(a, Q, W, method, names)));
    q.beside.put('\n');
  };
}

}  // namespace tk
