// The JSON form of one answer, shared by every program that shows answers
// as JSON, so that they all speak one format:
//   {"query":{"vertices":[..],"keywords":[..],"method":".."},
//    "vertices":[..], "keywords_carried":[..], "edges":[[u,v,trussness],..],
//    "k":.., "score":.., "querydist":.., "seconds":.., "warning":".."}
// "vertex_names" / "keyword_names" arrays stand beside the id arrays (of the
// query and of the answer) when name tables are given; an id the table does
// not name gets null. "warning" is present only when there is one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "graph/textio.hpp"
#include "names/name_table.hpp"
#include "query/answering.hpp"
#include "query/community_answer.hpp"

namespace tk {

struct AnswerNames {
  const NameTable* vertices = nullptr;
  const NameTable* keywords = nullptr;
};

const char* method_name(Method method);

nlohmann::ordered_json answer_json(const CommunityAnswer& a, const std::vector<int32_t>& Q,
                                   const std::vector<int32_t>& W, Method method, const AnswerNames& names);

// The text of a JSON value on one line. Names come as they are in the name
// files, which need not be valid UTF-8: such bytes are replaced rather than
// failing the output.
std::string json_text(const nlohmann::ordered_json& j);

// An observer of the answering loop that writes each answer as one line of
// JSON (JSON Lines), warnings included, into the output beside the two files.
AnswerObserver json_lines(Method method, const AnswerNames& names);

}  // namespace tk
