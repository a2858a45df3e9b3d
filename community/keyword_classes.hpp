// The query keywords' counts over the community, kept while it shrinks, and
// the vertices grouped by the query keywords they carry. A vertex's loss
// (what deleting it costs the keyword score) depends only on its group, so
// the cheapest vertex is the smallest member of the cheapest group: a step
// looks at the groups, at most 2^|W| of them, instead of every vertex.
#pragma once

#include <cstdint>
#include <vector>

namespace tk {

struct KeywordClass {
  std::vector<int32_t> mult;     // per distinct query keyword, how often a member carries it
  std::vector<int32_t> members;  // ascending; those before `next` have left
  size_t next = 0;
};

struct KeywordCounts {
  // The counts describe the community only while `valid`, for these query
  // keywords, with `size` vertices and the removal log at `logged`.
  bool valid = false;
  std::vector<int32_t> W;
  size_t size = 0;
  int64_t logged = 0;

  std::vector<int32_t> keys;   // the distinct query keywords, ascending
  std::vector<int64_t> count;  // per key, its occurrences over the community
  std::vector<KeywordClass> classes;
  std::vector<int32_t> class_of;  // per vertex (n+1): its class, -1 when not counted
  std::vector<int32_t> counted;   // the vertices counted, to clear class_of
};

}  // namespace tk
