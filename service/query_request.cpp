/*
 * Turns the text of a request into vertex ids, keyword ids and a method, or into a message naming
 * the first thing found wrong. The text is parsed, its field names are checked, and ids_field then
 * resolves each list against its name table and range. Errors travel back as a failed Status; req
 * is untouched until the field names have passed and may be partly filled after a later failure.
 */
#include "service/query_request.hpp"

#include <charconv>

#include <nlohmann/json.hpp>

#include "query/answering.hpp"

namespace tk {

namespace {

using json = nlohmann::json;

// The library reports where JSON breaks only through its exception, so it is
// caught here, at the one place text from outside meets it.
bool parse_json(const std::string& text, json& out, std::string& error) {
  try {
    out = json::parse(text);
    return true;
  } catch (const json::parse_error& e) {
    // what() starts with the library's own tag, "[json.exception.parse_error.101] ".
    error = e.what();
    if (const size_t tag = error.find("] "); tag != std::string::npos) error.erase(0, tag + 2);
    return false;
  }
}

// Appends to `out` in request order and keeps duplicates. `limit` is the largest id allowed, not a
// count: a graph of 5 vertices passes 4.
Status ids_field(const json& body, const char* field, const char* what, int64_t limit, const NameTable* names,
                 std::vector<int32_t>& out) {
  auto it = body.find(field);
  if (it == body.end()) return Status::fail(std::string("missing field \"") + field + "\"");
  if (!it->is_array()) return Status::fail(std::string("\"") + field + "\" must be a list of ids or names");
  if (it->empty()) return Status::fail(std::string("\"") + field + "\" is empty");
  for (size_t i = 0; i < it->size(); ++i) {
    const json& x = (*it)[i];
    const std::string at = std::string(field) + "[" + std::to_string(i) + "]";
    int64_t id = -1;
    if (x.is_number_integer()) {
      id = x.get<int64_t>();
    } else if (x.is_string()) {
      const std::string s = x.get<std::string>();
      int32_t named = -1;
      // Names win over digits: "12" means the vertex named 12 if the table has one, and id 12
      // otherwise. Without a table every string is tried as digits.
      const NameLookup found = names ? find_name(*names, s, named) : NameLookup::kUnknown;
      if (found == NameLookup::kAmbiguous)
        return Status::fail(at + ": the " + what + " name '" + s + "' belongs to more than one id");
      if (found == NameLookup::kFound) {
        id = named;
      } else {
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), id);
        // from_chars stops at the first character it can't use, so "12a" parses as 12 with p short
        // of the end; the last test refuses it.
        if (s.empty() || ec != std::errc() || p != s.data() + s.size())
          return Status::fail(at + ": unknown " + what + " name '" + s + "'");
      }
    } else {
      return Status::fail(at + " must be a " + what + " id (a number) or a name (a string)");
    }
    // Checked in 64 bits before the cast below narrows the id. A JSON number beyond int64_t, such
    // as 18446744073709551615, has become negative by here and is refused too.
    if (id < 0 || id > limit)
      return Status::fail(at + ": " + what + " id " + std::to_string(id) + " is outside 0.." + std::to_string(limit));
    out.push_back(static_cast<int32_t>(id));
  }
  return {};
}

}  // namespace

Status parse_query_request(const std::string& text, const ServeData& data, QueryRequest& req) {
  json body;
  std::string error;
  if (!parse_json(text, body, error)) return Status::fail("malformed JSON: " + error);
  if (!body.is_object()) return Status::fail("the request must be a JSON object");
  // Refusing unknown fields keeps a misspelt "method" from being answered quietly with the default
  // one.
  for (auto it = body.begin(); it != body.end(); ++it)
    if (it.key() != "vertices" && it.key() != "keywords" && it.key() != "method")
      return Status::fail("unknown field \"" + it.key() + "\" (vertices, keywords, method)");
  // Clears what an earlier use left, as ids_field only appends, and sets the method that stands
  // when the field is absent.
  req = QueryRequest{};
  Status st = ids_field(body, "vertices", "vertex", data.gs.n - 1,
                        data.has_vertex_names ? &data.vertex_names : nullptr, req.Q);
  if (!st.ok()) return st;
  // Counts entries as listed, so a vertex named twice counts twice.
  if (req.Q.size() > kMaxQueryVertices)
    return Status::fail("at most " + std::to_string(kMaxQueryVertices) + " query vertices");
  st = ids_field(body, "keywords", "keyword", kQueryKeywordLimit,
                 data.has_keyword_names ? &data.keyword_names : nullptr, req.W);
  if (!st.ok()) return st;
  if (auto it = body.find("method"); it != body.end()) {
    if (!it->is_string()) return Status::fail("\"method\" must be a string (bulk, basic or local)");
    const std::string name = it->get<std::string>();
    if (!parse_method(name, req.method)) return Status::fail("unknown method '" + name + "' (bulk, basic or local)");
  }
  return {};
}

}  // namespace tk
