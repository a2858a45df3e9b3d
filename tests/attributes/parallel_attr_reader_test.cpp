// The attribute index reader on several threads: the writer's layout is read
// in pieces cut at line breaks, whose lines must add up to the blocks'
// counts wherever the cuts fall. Against the plain reader, on a written file
// large enough to be cut and on edits that break its blocks in the middle or
// at the end: the same table, the same findings and the same message.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "attributes/attr_index.hpp"
#include "fixtures.hpp"

namespace tk {
namespace {

// Takes the arrays as they lie in memory, so the run offsets are compared along with the items.
// The factors 4 and 8 are the element sizes and must follow any change of those types.
std::string table_bytes(const AttrTruss& at) {
  return std::string(reinterpret_cast<const char*>(at.off.data()), at.off.size() * 4) + "|" +
         std::string(reinterpret_cast<const char*>(at.items.data()), at.items.size() * 8);
}

std::string text_of(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) {
    s += l;
    s += '\n';
  }
  return s;
}

TEST(ParallelAttrReader, AsThePlainReaderWhereverThePiecesAreCut) {
  const GraphStore gs = test::indexed_graph(test::edge_text(test::random_graph(800, 0.12, 7)));
  std::mt19937 r(7);
  std::string kw = "800\n";
  for (int v = 0; v < 800; ++v) {
    const int c = 1 + static_cast<int>(r() % 3);
    kw += std::to_string(v);
    kw += ' ';
    kw += std::to_string(c);
    for (int j = 0; j < c; ++j) {
      kw += ' ';
      // The smaller of two draws from 0..7 favours low ids, 0 with chance 15/64 and 7 with 1/64,
      // which makes blocks of very unequal length. Whichever draw is evaluated first, the minimum
      // is the same.
      kw += std::to_string(std::min(r() % 8, r() % 8));
    }
    kw += '\n';
  }
  const KeywordStore ks = test::keywords(kw, gs);
  test::TempDir dir;
  ASSERT_TRUE(Construct_index(gs, ks, dir.file("attr")).ok());
  const std::string text = test::read_text(dir.file("attr"));
  // Guards the premise of the test: a text of 131072 bytes or less might not be cut into pieces.
  ASSERT_GT(text.size(), size_t{1} << 17);
  const std::vector<std::string> lines = test::lines_of(text);
  // Block lines (no tab) past the header, and the vertex lines.
  std::vector<size_t> blocks, vertex_lines;
  // Starts past the header, which has no tab either and would pass for a block line.
  for (size_t i = 1; i < lines.size(); ++i)
    (lines[i].find('\t') == std::string::npos ? blocks : vertex_lines).push_back(i);
  // With five or more blocks the middle one is neither the first nor the last.
  ASSERT_GT(blocks.size(), 4u);
  const size_t mid_block = blocks[blocks.size() / 2], last_block = blocks.back();
  const size_t mid_line = vertex_lines[vertex_lines.size() / 2];
  // Changes only the number after the first space, so a block line "3 120" with d = 1 becomes "3
  // 121" while the lines below it stay as they are. It fits block lines only.
  auto count_plus = [&](size_t at, int d) {
    std::vector<std::string> l = lines;
    const size_t sp = l[at].find(' ');
    l[at] = l[at].substr(0, sp + 1) + std::to_string(std::stoi(l[at].substr(sp + 1)) + d);
    return text_of(l);
  };
  auto without = [&](size_t at) {
    std::vector<std::string> l = lines;
    l.erase(l.begin() + static_cast<ptrdiff_t>(at));
    return text_of(l);
  };
  auto twice = [&](size_t at) {
    std::vector<std::string> l = lines;
    // The inserted value is an element of the same vector, which the standard library's insert
    // allows.
    l.insert(l.begin() + static_cast<ptrdiff_t>(at), l[at]);
    return text_of(l);
  };
  auto replaced = [&](size_t at, const std::string& by) {
    std::vector<std::string> l = lines;
    l[at] = by;
    return text_of(l);
  };
  const std::string first_vertex = lines[vertex_lines.front()];
  // The id of a real vertex, paired with itself in a case below: in range, but never an edge, so
  // the item is to be skipped and not refused.
  const std::string u = first_vertex.substr(0, first_vertex.find('\t'));
  struct Case {
    std::string what, text;
  } cases[] = {
      {"as written", text},
      {"a block counting one line more", count_plus(mid_block, 1)},
      {"a block counting one line fewer", count_plus(mid_block, -1)},
      {"the last block counting one line more", count_plus(last_block, 1)},
      {"a block line gone", without(mid_block)},
      {"a vertex line gone", without(mid_line)},
      {"a vertex line twice", twice(mid_line)},
      {"an item to a pair that is no edge", replaced(mid_line, u + "\t" + u + " 3\t-1")},
      {"a bad byte late in the file", replaced(vertex_lines.back(), lines[vertex_lines.back()] + "x")},
      {"a block line where a vertex line goes", replaced(mid_line, "3 1")},
      {"a vertex line where a block line goes", replaced(mid_block, lines[mid_line])},
      {"the text cut inside a line", text.substr(0, text.size() - 3)},
      {"the header alone", lines[0] + "\n"},
  };
  for (const Case& c : cases) {
    AttrTruss plain;
    AttrIndexFound plain_found;
    // The plain reader's outcome is the yardstick, whether it accepts the text or not, so the
    // cases need no expected messages of their own.
    const Status want = Read_AttrIndex_text_plain(c.text, "attr", gs, plain, plain_found);
    for (int threads : {1, 2, 7}) {
      AttrTruss at;
      AttrIndexFound found;
      const Status st = Read_AttrIndex_text(c.text, "attr", gs, at, found, threads);
      EXPECT_EQ(st.error, want.error) << c.what << " " << threads;
      // The findings are compared for refused texts too, so a failing read must have counted as
      // far as the plain one did.
      EXPECT_EQ(found.largest_keyword, plain_found.largest_keyword) << c.what << " " << threads;
      EXPECT_EQ(found.skipped, plain_found.skipped) << c.what << " " << threads;
      // Tables are compared only when both readers accept the text; what a refused read leaves in
      // the table is not checked here.
      if (st.ok() && want.ok()) {
        // Comparing inside EXPECT_TRUE keeps a failure from printing both tables as raw bytes.
        EXPECT_TRUE(table_bytes(at) == table_bytes(plain)) << c.what << " " << threads;
      }
    }
  }
}

}  // namespace
}  // namespace tk
