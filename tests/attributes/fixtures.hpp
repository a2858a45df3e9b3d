// Small graphs and keyword stores for the attribute tests, built through the
// same files the programs pass to each other.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "attributes/keyword_store.hpp"
#include "indexed_graph.hpp"

namespace tk::test {

inline KeywordStore keywords(const std::string& text, const GraphStore& gs, int32_t limit = kIndexKeywordLimit) {
  KeywordStore ks;
  Status st = Readin_keyword_text(text, "kw", gs, limit, ks);
  EXPECT_TRUE(st.ok()) << st.error;
  return ks;
}

inline std::vector<int> as_vector(std::span<const int32_t> s) { return std::vector<int>(s.begin(), s.end()); }

// The edges of the worked example: a four-clique on 0..3 and a triangle 0, 1, 4.
inline const char* kCliqueAndTriangle = "0 1\n0 2\n0 3\n1 2\n1 3\n2 3\n0 4\n1 4\n";

}  // namespace tk::test
