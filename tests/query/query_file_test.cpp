/*
 * Checks the reader of query files: a count N, then for each query its number of vertices, its
 * number of keywords, the vertex ids and the keyword ids. Tables of texts go through
 * Readin_query_text and are compared with expected lists or exact messages, one test goes through
 * a real file, and a last one compares that reader with Readin_query_text_plain on generated and
 * damaged texts. Helpers convert between QueryLists and nested vectors, so that expectations can
 * be written as literals and printed on failure.
 */
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "query/query_file.hpp"
#include "test_support.hpp"

namespace tk {
namespace {

using Lists = std::vector<std::vector<int32_t>>;

// Builds a QueryLists with one list per inner vector, in order; empty inner vectors still count as
// lists.
QueryLists flat(const Lists& lists) {
  QueryLists t;
  for (const std::vector<int32_t>& l : lists) t.push_back(l);
  return t;
}

// The inverse of flat. It sees only ids that belong to some list, so ids left in `items` beyond
// the last list would not show here.
Lists nested(const QueryLists& t) {
  Lists lists;
  for (size_t i = 0; i < t.size(); ++i) lists.emplace_back(t[i].begin(), t[i].end());
  return lists;
}

struct Read {
  Status st;
  Lists Q, W;
};

// Starts from empty lists, so Q and W hold just what this text gave. The status is returned
// unchecked; callers look at it before the lists.
Read read(const std::string& text) {
  QueryLists Q, W;
  Read r;
  r.st = Readin_query_text(text, "queries", Q, W);
  r.Q = nested(Q);
  r.W = nested(W);
  return r;
}

TEST(ReadinQuery, AcceptedFiles) {
  struct Case {
    const char* text;
    Lists Q, W;
  } cases[] = {
      {"0\n", {}, {}},
      {"-3\n", {}, {}},
      {"2\n1 1 5 7\n2 0 1 2\n", {{5}, {1, 2}}, {{7}, {}}},
      {"2\n1 1 5 7\n2 0 1 2\n  \n\n", {{5}, {1, 2}}, {{7}, {}}},
      // Comment lines anywhere, CRLF line ends.
      {"# two queries\n2\n% the first\n1 1 5 7\n  # the second\n2 0 1 2\n# end", {{5}, {1, 2}}, {{7}, {}}},
      {"2\r\n1 1 5 7\r\n2 0 1 2\r\n", {{5}, {1, 2}}, {{7}, {}}},
      // Layout carries no meaning; repeats stay.
      {"2 1 2 3 9 9 2 1 4 5 6", {{3}, {4, 5}}, {{9, 9}, {6}}},
      {"2\n1\n2\n3\n9\n9\n\t2 1\n4 5\n6\n", {{3}, {4, 5}}, {{9, 9}, {6}}},
      {"1\n3 0 4 4 1\n", {{4, 4, 1}}, {{}}},
      {"1\n0 2 8 9\n", {{}}, {{8, 9}}},
      // Ids beyond 32 bits saturate, staying out of every id range.
      {"1\n2 1 99999999999 -99999999999 5\n", {{INT32_MAX, INT32_MIN}}, {{5}}},
  };
  // ASSERT stops at the first refused text, since comparing its lists would add only noise.
  for (const Case& c : cases) {
    Read r = read(c.text);
    ASSERT_TRUE(r.st.ok()) << c.text << ": " << r.st.error;
    EXPECT_EQ(r.Q, c.Q) << c.text;
    EXPECT_EQ(r.W, c.W) << c.text;
  }
}

TEST(ReadinQuery, RefusedFilesNameTheQueryAndLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "queries:1: file ends where the number of queries was expected"},
      {"two\n", "queries:1: number of queries expected, found 'two'"},
      {"2\n1 1 5 7\n1 1\n5 x\n", "queries:4: query 2: keyword id 1 of 1 expected, found 'x'"},
      {"1\n1 1 5 7.5\n", "queries:2: query 1: keyword id 1 of 1 expected, found '7.5'"},
      {"1\n1 a\n", "queries:2: query 1: number of query keywords expected, found 'a'"},
      {"2\n1 1 5 7\n2 1\n3\n", "queries:5: query 2: file ends where vertex id 2 of 2 was expected"},
      {"2\n1 1 5 7\n2 1 3 4", "queries:3: query 2: file ends where keyword id 1 of 1 was expected"},
      {"1\n2", "queries:2: query 1: file ends where number of query keywords was expected"},
      {"1\n-1 0\n", "queries:2: query 1: number of query vertices -1 is negative"},
      {"3\n1 1 5 7\n\n1 -2\n", "queries:4: query 2: number of query keywords -2 is negative"},
      // Exactly N queries.
      {"3\n1 1 5 7\n2 0 1 2\n",
       "queries:4: query 3: file ends where number of query vertices was expected, after 2 of N = 3 queries"},
      {"3\n1 1 5 7\n   \n# no more\n",
       "queries:5: query 2: file ends where number of query vertices was expected, after 1 of N = 3 queries"},
      {"1\n1 1 5 7\n1 1 x\n", "queries:3: more queries than N = 1"},
      {"1\n1 1 5 7 # seven\n", "queries:2: more queries than N = 1"},
      {"-3\n1 1 5 7\n", "queries:2: more queries than N = -3"},
      {"0\n\n0 0\n", "queries:3: more queries than N = 0"},
  };
  for (const Case& c : cases) {
    // Both lists start with one entry, so the checks below notice a reader that clears them as
    // well as one that leaves part of a query behind.
    QueryLists Q = flat({{42}}), W = flat({{43}});
    Status st = Readin_query_text(c.text, "queries", Q, W);
    EXPECT_EQ(st.error, c.message) << c.text;
    // Nothing is kept from a refused file.
    EXPECT_EQ(nested(Q), (Lists{{42}}));
    EXPECT_EQ(nested(W), (Lists{{43}}));
    // Looks at the id store itself, where a stray id outside every list would escape nested.
    EXPECT_EQ(Q.items.size(), 1u);
  }
}

TEST(ReadinQuery, ReadsFilesAndAppends) {
  test::TempDir dir;
  test::write_text(dir.file("q"), "1\n2 1 0 3 7\n");
  QueryLists Q = flat({{9}}), W = flat({{8}});
  Status st = Readin_query(dir.file("q"), Q, W);
  ASSERT_TRUE(st.ok()) << st.error;
  EXPECT_EQ(nested(Q), (Lists{{9}, {0, 3}}));
  EXPECT_EQ(nested(W), (Lists{{8}, {7}}));

  // The message must contain the path, so that a user can tell which file failed to open.
  st = Readin_query(dir.file("missing"), Q, W);
  EXPECT_NE(st.error.find(dir.file("missing")), std::string::npos) << st.error;
}

// The fast way, taken for the generator's own layout, against the plain
// reader it falls back to: on files in that layout and on a table of edits
// to them, the same queries or the same message, appended alike.
TEST(ReadinQuery, FastWayMatchesThePlainReader) {
  // A fixed seed makes the same texts on each run, so a failure can be reproduced.
  std::mt19937 r(11);
  std::vector<std::string> texts = {"0\n", "1\n0 0\n\n\n", "2\n1 1\n5\n7\n2 0\n1 2\n\n", "1\n1 1\n5\n7"};
  for (int file = 0; file < 20; ++file) {
    const int n = static_cast<int>(r() % 6);
    std::string text = std::to_string(n) + "\n";
    for (int i = 0; i < n; ++i) {
      const int qn = static_cast<int>(r() % 4), kwn = static_cast<int>(r() % 3);
      text += std::to_string(qn) + " " + std::to_string(kwn) + "\n";
      // Vertex ids first, then keyword ids, each group on its own line. A count of 0 still writes
      // its newline, so "2 0" is followed by a line of two ids and a blank one.
      for (int c : {qn, kwn}) {
        for (int j = 0; j < c; ++j) {
          if (j) text += ' ';
          text += std::to_string(r() % 1000000);
        }
        text += "\n";
      }
    }
    texts.push_back(text);
    // One edit each: a byte changed, dropped or doubled, or the text cut.
    const char bytes[] = {' ', '\n', '\t', '-', '#', '0', '9', 'x', '\r'};
    // Twelve edits run through the four kinds three times each, at random places.
    for (int edit = 0; edit < 12; ++edit) {
      std::string t = text;
      // Even the shortest text, "0\n", has two bytes, so the modulus is never 0. A cut at 0 gives
      // the empty text, which both readers must refuse alike.
      const size_t at = r() % t.size();
      switch (edit % 4) {
        case 0: t[at] = bytes[r() % sizeof bytes]; break;
        case 1: t.erase(at, 1); break;
        case 2: t.insert(at, 1, t[at]); break;
        default: t.resize(at); break;
      }
      texts.push_back(t);
    }
  }
  for (const std::string& text : texts) {
    // Both readers get equal, non-empty starting lists, so a difference in how they append or roll
    // back shows up too.
    QueryLists fq = flat({{42}}), fw = flat({{43}}), pq = fq, pw = fw;
    const Status fast = Readin_query_text(text, "queries", fq, fw);
    const Status plain = Readin_query_text_plain(text, "queries", pq, pw);
    // For accepted texts both errors should be equal as well, so one comparison covers acceptance,
    // refusal and wording.
    EXPECT_EQ(fast.error, plain.error) << text;
    EXPECT_EQ(nested(fq), nested(pq)) << text;
    EXPECT_EQ(nested(fw), nested(pw)) << text;
    // A refused file leaves no ids behind the lists either.
    EXPECT_TRUE(fq == pq && fw == pw) << text;
  }
}

}  // namespace
}  // namespace tk
