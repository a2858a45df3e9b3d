/*
 * Feeds small keyword texts to the reader against graphs that have only a vertex count, and checks
 * the lists, flags and messages that come out. Accepted texts are looked at from both sides,
 * keywords by vertex and vertices by keyword, since a record must land in both. Refused texts are
 * judged by a fragment of the message, which carries the name given to the reader and the line
 * where reading stopped.
 */
#include <gtest/gtest.h>

#include "attributes/keyword_store.hpp"
#include "fixtures.hpp"

namespace tk {
namespace {

// Only n is set and no edges are built, so this graph serves the range check on vertex ids but
// nothing that walks neighbours.
GraphStore vertices(int32_t n) {
  GraphStore gs;
  gs.n = n;
  return gs;
}

TEST(ReadinKeyword, RecordsMergeSortAndKeepRepeats) {
  GraphStore gs = vertices(10);
  // Vertex 4 in two records; keyword 7 twice for vertex 2; keyword 1 named
  // for 8 before 3.
  KeywordStore ks = test::keywords("5\n4 2 9 3\n2 3 7 1 7\n8 1 1\n3 1 1\n4 1 5\n", gs);
  EXPECT_EQ(test::as_vector(kw_of(ks, 4)), (std::vector<int>{3, 5, 9}));
  EXPECT_EQ(test::as_vector(kw_of(ks, 2)), (std::vector<int>{1, 7, 7}));
  // The repeat survives in the inverse list too: a vertex naming a keyword twice is listed twice
  // under it.
  EXPECT_EQ(test::as_vector(kwnode_of(ks, 7)), (std::vector<int>{2, 2}));
  // Vertices stand in the order of their records, not by id, while a vertex's own keywords are
  // sorted.
  EXPECT_EQ(test::as_vector(kwnode_of(ks, 1)), (std::vector<int>{2, 8, 3}));
  EXPECT_EQ(test::as_vector(kwnode_of(ks, 9)), (std::vector<int>{4}));
  EXPECT_TRUE(kw_of(ks, 0).empty());
  EXPECT_TRUE(kw_of(ks, 10).empty());  // kw has n + 1 lists
  // kwn is the largest id in use, not a count: five distinct keywords occur here, yet it is 9.
  EXPECT_EQ(ks.kwn, 9);

  // Comment lines, blank lines, CRLF line ends, a last line without its break.
  for (const char* text : {"# vertex keywords\n2\n% first\n4 2 9 3\n\n  # second\n4 1 5\n# end\n",
                           "2\r\n4 2 9 3\r\n4 1 5\r\n", "2\n4 2\t9 3  \n4 1 5"}) {
    KeywordStore c = test::keywords(text, gs);
    EXPECT_EQ(test::as_vector(kw_of(c, 4)), (std::vector<int>{3, 5, 9})) << text;
  }

  // With no records kw holds no lists at all, not n + 1 empty ones, and asking for keyword 0 must
  // still give an empty list.
  KeywordStore none = test::keywords("0\n", gs);
  EXPECT_EQ(none.kwn, 0);
  EXPECT_TRUE(none.kw.empty());
  EXPECT_TRUE(kwnode_of(none, 0).empty());
}

TEST(ReadinKeyword, KeywordIdLimitsOfBothPrograms) {
  GraphStore gs = vertices(3);
  struct Case {
    int32_t limit;
    const char* text;
    bool accepted;
  } cases[] = {
      {kIndexKeywordLimit, "1\n0 1 1000000\n", true},
      {kIndexKeywordLimit, "1\n0 1 1000001\n", false},
      {kIndexKeywordLimit, "1\n0 2 5 -1\n", false},
      {kQueryKeywordLimit, "1\n0 1 1500000\n", true},
      {kQueryKeywordLimit, "1\n1 2 4 1500001\n", false},
      {kQueryKeywordLimit, "1\n0 1 -2\n", false},
  };
  for (const Case& c : cases) {
    KeywordStore ks;
    KeywordsFound found;
    Status st = Readin_keyword_text(c.text, "kw", gs, c.limit, ks, found);
    EXPECT_EQ(st.ok(), c.accepted) << c.text << st.error;
    EXPECT_TRUE(found.read);
    // The flag marks a keyword id outside 0..limit, so negative ids set it as well as those one
    // past the limit.
    EXPECT_EQ(found.out_of_bound, !c.accepted) << c.text;
    if (c.accepted) {
      // Each accepted text names the limit itself, which shows that the bound is inclusive.
      EXPECT_EQ(ks.kwn, c.limit);
      EXPECT_EQ(test::as_vector(kwnode_of(ks, ks.kwn)), (std::vector<int>{0}));
    } else {
      EXPECT_NE(st.error.find("kw:2: keyword id"), std::string::npos) << st.error;
    }
  }
}

TEST(ReadinKeyword, MalformedFilesNameTheLine) {
  // Valid ids are 0..4, so the 5 in the first case is the lowest one out of range.
  GraphStore gs = vertices(5);
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"2\n0 1 3\n5 1 3\n", "kw:3: vertex id 5 is out of range"},
      {"1\n-1 1 3\n", "kw:2: vertex id -1"},
      {"1\n0 -2 3\n", "kw:2: keyword count -2"},
      {"-1\n", "kw:1: record count -1"},
      {"3\n0 1 3\n1 1 2\n", "kw:4: file ends where vertex id"},
      {"1\n0 3 1 2\n", "kw:3: file ends where keyword id"},
      {"1\n0\n", "kw:3: file ends where keyword count"},
      {"1\n0 2 1 x\n", "kw:2: keyword id expected, found 'x'"},
      {"", "kw:1: file ends where record count"},
      {"1\n0 1 2.5\n", "kw:2: keyword id expected"},
      // Whole lines: R alone, a record on one line with as many ids as its count.
      {"1 2\n0 1 3\n", "kw:1: 2 fields: the first line holds the record count R alone"},
      {"0 1 3\n1 1 2\n", "kw:1: 3 fields: the first line holds the record count R alone"},  // R missing
      {"1\n0 2 1\n3\n", "kw:2: line ends where keyword id 2 of 2 was expected: a record \"v c k1 .. kc\" is one line"},
      {"1\n0 1 3 4\n", "kw:2: 2 keyword ids on the line, but its count c is 1"},
      {"1\n0 2 1 3 # tail\n", "kw:2: 4 keyword ids on the line, but its count c is 2"},
      // Exactly R records.
      {"1\n0 1 3\n1 1 2\n", "kw:3: more records than R = 1"},
      {"1\n0 1 3\n\n# more below\n1\n", "kw:5: more records than R = 1"},
      {"2\n0 1 3\n", "kw:3: file ends where vertex id was expected, after 1 of R = 2 records"},
      {"3\n0 1 3\n# only a comment\n", "kw:4: file ends where vertex id was expected, after 1 of R = 3 records"},
  };
  for (const Case& c : cases) {
    KeywordStore ks;
    KeywordsFound found;
    Status st = Readin_keyword_text(c.text, "kw", gs, kIndexKeywordLimit, ks, found);
    ASSERT_FALSE(st.ok()) << c.text;
    // A bad vertex id must not raise the flag: it speaks of keyword ids alone.
    EXPECT_FALSE(found.out_of_bound) << c.text;
    EXPECT_NE(st.error.find(c.message), std::string::npos) << c.text << " -> " << st.error;
  }
}

}  // namespace
}  // namespace tk
