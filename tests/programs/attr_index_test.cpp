// struct_index then attr_index as separate processes: exit statuses, console
// lines and files.
#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.hpp"

namespace tk {
namespace {

// A four-clique on 0..3 and a triangle 0, 1, 4.
const char* kCliqueAndTriangle = "0 1\n0 2\n0 3\n1 2\n1 3\n2 3\n0 4\n1 4\n";

// "Finish: Attribute-Index-Construction.\nRunning Time=<seconds, 3 decimals> s\n"
bool finish_lines(const std::string& s) {
  // The checks run from the outside in: first the fixed text around the number, then the number
  // itself.
  const std::string head = "Finish: Attribute-Index-Construction.\nRunning Time=", tail = " s\n";
  // The 5 is the shortest time text, "0.000". This length test also keeps the subtraction in the
  // substr below from wrapping round on a short string.
  if (s.size() < head.size() + tail.size() + 5 || s.compare(0, head.size(), head) != 0 ||
      s.compare(s.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  const std::string t = s.substr(head.size(), s.size() - head.size() - tail.size());
  const size_t dot = t.find('.');
  // For "12.345" the dot is at 2 and the size is 6, so exactly three decimals follow. The digit
  // test lets dots through, so the last search is what refuses "1..23".
  return dot != std::string::npos && dot > 0 && t.size() == dot + 4 &&
         t.find_first_not_of("0123456789.") == std::string::npos && t.find('.', dot + 1) == std::string::npos;
}

// A temporary directory with a structure index already built in it. The paths are initialised from
// dir, so dir has to stay the first member.
struct Pipeline {
  test::TempDir dir;
  std::string edges = dir.file("edges"), index = dir.file("index"), kw = dir.file("kw"), attr = dir.file("attr");
  Pipeline() {
    test::write_text(edges, kCliqueAndTriangle);
    test::RunResult r = test::run_program("struct_index", {edges, index});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  // Reuses the index from the constructor and overwrites the keyword and attribute paths, so a
  // second run on the same object replaces the first result.
  test::RunResult run(const std::string& keywords) {
    test::write_text(kw, keywords);
    return test::run_program("attr_index", {index, kw, attr});
  }
  bool written() const { return std::filesystem::exists(attr); }
};

TEST(AttrIndexProgram, WorkedExampleEndToEnd) {
  Pipeline p;
  // After the record count, each line holds a vertex, its number of keywords and their ids: "1 2 2
  // 1" gives vertex 1 the keywords 2 and 1.
  test::RunResult r = p.run("5\n0 1 1\n1 2 2 1\n2 1 1\n3 1 2\n4 1 1\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(r.out.rfind("Completed Index.\n", 0), 0u) << r.out;
  // 17 is the length of "Completed Index.\n", which the assertion above has just found at the
  // start.
  EXPECT_TRUE(finish_lines(r.out.substr(17))) << r.out;
  // Each edge stands once, under its smaller end. Vertices 0, 1, 2 and 4 carry keyword 1, and the
  // edges among them form two triangles on edge 0-1, hence level 3. Keyword 2 leaves just edge
  // 1-3, in no triangle, hence level 2.
  EXPECT_EQ(test::read_text(p.attr),
            "2\n1 4\n0\t1 3\t4 3\t2 3\t-1\n1\t4 3\t2 3\t-1\n2\t-1\n4\t-1\n2 2\n1\t3 2\t-1\n3\t-1\n");

  // The largest accepted keyword id.
  r = p.run("1\n3 1 1000000\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // A lone carrier has no neighbour to list, so its line goes straight to the closing -1.
  EXPECT_EQ(test::read_text(p.attr), "1000000\n1000000 1\n3\t-1\n");
}

TEST(AttrIndexProgram, RefusedRunsWriteNothing) {
  struct Case {
    const char* keywords;
    const char* out;  // standard output
    const char* err;  // part of standard error
  } cases[] = {
      {"1\n3 1 1000001\n", "Completed Index.\nY out of bound.\n", "kw:2: keyword id 1000001"},
      {"2\n3 1 4\n0 1 -1\n", "Completed Index.\nY out of bound.\n", "kw:3: keyword id -1"},
      {"1\n5 1 1\n", "Completed Index.\n", "kw:2: vertex id 5"},
      {"2\n0 1 1\n", "Completed Index.\n", "kw:3: file ends"},
      {"1\n0 1 one\n", "Completed Index.\n", "kw:2: keyword id expected, found 'one'"},
  };
  for (const Case& c : cases) {
    // A fresh directory for each case, so that written() can only see a file from this run.
    Pipeline p;
    test::RunResult r = p.run(c.keywords);
    EXPECT_EQ(r.status, 1) << c.keywords;
    EXPECT_EQ(r.out, c.out) << c.keywords;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    // This holds even where an earlier record was valid, as in the case with -1 in its second
    // record.
    EXPECT_FALSE(p.written()) << c.keywords;
  }

  Pipeline p;
  test::RunResult r = test::run_program("attr_index", {p.index, p.kw});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("usage: attr_index INDEX KEYWORDS ATTRINDEX"), std::string::npos) << r.err;
  // run() was not called on this Pipeline, so the keyword file is absent too. The empty output
  // below shows that the run ends before "Completed Index." is printed.
  r = test::run_program("attr_index", {p.dir.file("missing"), p.kw, p.attr});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(p.written());

  r = test::run_program("attr_index", {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("usage: attr_index INDEX KEYWORDS ATTRINDEX\n", 0), 0u) << r.out;
  r = test::run_program("attr_index", {"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("attr_index ", 0), 0u) << r.out;
}

}  // namespace
}  // namespace tk
