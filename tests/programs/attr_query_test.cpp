// struct_index, attr_index and attr_query as separate processes: result
// files line by line, console lines and exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace tk {
namespace {

// A 5-clique 0..4 and an edge 6-7; vertex 5 has no edge. Vertices 0, 1, 2
// carry keyword 5, vertex 3 keyword 6.
std::string clique_edges() {
  std::string s;
  for (int a = 0; a < 5; ++a)
    for (int b = a + 1; b < 5; ++b) s += std::to_string(a) + " " + std::to_string(b) + "\n";
  return s + "6 7\n";
}
const char* kKeywords = "4\n0 1 5\n1 1 5\n2 1 5\n3 1 6\n";

// 1: vertex 0, keyword 5. 2: vertex 5, which has no edge. 3: vertex 8, out
// of range. 4: no vertex. 5: vertex 0 twice, keyword 5 twice. 6: keyword
// out of range. 7: vertices 0 and 2.
const char* kQueries =
    "7\n1 1 0 5\n1 1 5 5\n1 1 8 5\n0 1 5\n2 2 0 0 5 5\n1 1 0 1500001\n2 1 0 2 5\n";

struct Pipeline {
  test::TempDir dir;
  std::string edges = dir.file("edges"), index = dir.file("index"), kw = dir.file("kw"), attr = dir.file("attr"),
              queries = dir.file("queries"), stats = dir.file("stats"), comm = dir.file("comm");
  explicit Pipeline(const std::string& keywords = kKeywords, const std::string& edge_list = clique_edges()) {
    test::write_text(edges, edge_list);
    test::write_text(kw, keywords);
    test::RunResult r = test::run_program("struct_index", {edges, index});
    EXPECT_EQ(r.status, 0) << r.err;
    r = test::run_program("attr_index", {index, kw, attr});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  test::RunResult query(const std::string& method, const std::string& query_text = kQueries,
                        const std::vector<std::string>& options = {}) {
    test::write_text(queries, query_text);
    std::vector<std::string> args = {index, kw, queries, stats, method, comm, attr};
    args.insert(args.end(), options.begin(), options.end());
    return test::run_program("attr_query", args);
  }
};

// "digits.digits" with exactly `decimals` digits after the point.
bool is_fixed(const std::string& s, size_t decimals) {
  const size_t dot = s.find('.');
  if (dot == std::string::npos || dot == 0 || s.size() - dot - 1 != decimals) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (i != dot && (s[i] < '0' || s[i] > '9')) return false;
  return true;
}

// The statistics file with the time field (the fourth) of every line
// replaced by "T".
std::string stats_without_times(const std::string& text) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    EXPECT_NE(end, std::string::npos) << "statistics file does not end with a line break";
    if (end == std::string::npos) break;
    std::string line = text.substr(start, end + 1 - start);
    size_t from = 0;
    for (int field = 0; field < 3 && from != std::string::npos; ++field) from = line.find(' ', from) + 1;
    const size_t to = line.find(' ', from);
    EXPECT_TRUE(to != std::string::npos && is_fixed(line.substr(from, to - from), 5)) << line;
    if (to == std::string::npos) {
      out += line;
    } else {
      out.append(line, 0, from);
      out += 'T';
      out.append(line, to, std::string::npos);
    }
    start = end + 1;
  }
  return out;
}

// The console lines of a run, the running time checked and left out.
std::string console_without_time(const std::string& out) {
  const std::string lead = "\nRunning Time=";
  const size_t at = out.rfind(lead);
  if (at == std::string::npos || out.size() < at + lead.size() + 3) return out;
  const std::string tail = out.substr(at + lead.size());
  EXPECT_EQ(tail.substr(tail.size() - 3), " s\n");
  EXPECT_TRUE(is_fixed(tail.substr(0, tail.size() - 3), 3)) << out;
  std::string kept(out, 0, at);
  kept.append(lead).append("T s\n");
  return kept;
}

const char* kConsole =
    "n=7 m=11 \nFinish: Load Index.\nMaximum Keyword ID: 1500000.\nFinish: Load Keywords.\n"
    "Finish: Load Queries.\n\nRunning Time=T s\n";

TEST(AttrQueryProgram, EachMethodEndToEnd) {
  struct Case {
    const char* method;
    const char* stats;
    const char* community;
    std::vector<int> warned;  // queries named on standard error
  } cases[] = {
      // Bulk: the seed is the clique without edge 3-4 (neither end carries
      // keyword 5); dropping 3, then 4 raises the score; the triangle stays.
      {"bulk",
       "#1 8 0 T 0 \t 0 0 3 3 3\n"
       "#5 8 0 T 0 \t 0 0 3 3 3\n"
       "#7 8 0 T 0 \t 0 0 3 3 3\n",
       "7\n#1 3\n0 1 2 \n#2 1\n5 \n#3 0\n\n#4 0\n\n#5 3\n0 1 2 \n#6 0\n\n#7 3\n0 1 2 \n",
       {3, 4, 5, 6}},
      // Basic: the whole clique at level 3 (hn 5, hm 10), refined the same way.
      {"basic",
       "#1 8 0 T 0 \t 5 10 3 3 3\n"
       "#5 8 0 T 0 \t 5 10 3 3 3\n"
       "#7 8 0 T 0 \t 5 10 3 3 3\n",
       "7\n#1 3\n0 1 2 \n#2 0\n\n#3 0\n\n#4 0\n\n#5 3\n0 1 2 \n#6 0\n\n#7 3\n0 1 2 \n",
       {2, 3, 4, 5, 6}},
      // Local: the clique is a 5-truss; its first batch breaks it, so it is
      // reported whole. Vertex 5 alone peels to nothing at level 2, an
      // answer without its query vertex, which is warned of.
      {"local",
       "#1 8 0 T 0 \t 0 0 5 10 5\n"
       "#2 8 0 T 0 \t 0 0 0 0 2\n"
       "#5 8 0 T 0 \t 0 0 5 10 5\n"
       "#7 8 0 T 0 \t 0 0 5 10 5\n",
       "7\n#1 5\n0 1 2 3 4 \n#2 0\n\n#3 0\n\n#4 0\n\n#5 5\n0 1 2 3 4 \n#6 0\n\n#7 5\n0 1 2 3 4 \n",
       {2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    Pipeline p;
    test::RunResult r = p.query(c.method);
    ASSERT_EQ(r.status, 0) << c.method << ": " << r.err;
    EXPECT_EQ(console_without_time(r.out), kConsole) << c.method;
    EXPECT_EQ(stats_without_times(test::read_text(p.stats)), c.stats) << c.method;
    EXPECT_EQ(test::read_text(p.comm), c.community) << c.method;
    for (int q = 1; q <= 7; ++q) {
      const bool named = r.err.find("query " + std::to_string(q) + ":") != std::string::npos;
      const bool want = std::find(c.warned.begin(), c.warned.end(), q) != c.warned.end();
      EXPECT_EQ(named, want) << c.method << " query " << q << ": " << r.err;
    }
  }
}

TEST(AttrQueryProgram, NoQueries) {
  Pipeline p;
  test::RunResult r = p.query("bulk", "0\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::read_text(p.comm), "0\n");
  EXPECT_TRUE(std::filesystem::exists(p.stats));
  EXPECT_EQ(test::read_text(p.stats), "");
}

TEST(AttrQueryProgram, AttributeIndexOfAnotherGraphIsAWarning) {
  Pipeline p;
  test::RunResult r = p.query("bulk");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("structure index"), std::string::npos) << r.err;
  // (0, 5) and (3, 7) are not edges: skipped, counted on standard error only.
  struct Case {
    const char* attr;
    const char* warning;
  } cases[] = {
      {"6\n5 2\n0\t5 3\t1 4\t-1\n3\t7 2\t-1\n", "2 items name vertex pairs that are not edges"},
      {"6\n5 1\n0\t5 3\t1 4\t-1\n", "1 item names a vertex pair that is not an edge"},
  };
  for (const Case& c : cases) {
    test::write_text(p.attr, c.attr);
    r = p.query("bulk");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(console_without_time(r.out), kConsole);
    EXPECT_NE(r.err.find("attr_query: warning: " + p.attr + ": " + c.warning), std::string::npos) << r.err;
  }
}

// The method settings: given at their defaults, every output is as without
// them; away from them, the answers of the methods they concern change on the
// example and those of the others stay.
TEST(AttrQueryProgram, MethodSettings) {
  const std::string example = std::string(TK_SOURCE_DIR) + "/examples/";
  Pipeline p(test::read_text(example + "keywords.txt"), test::read_text(example + "edges.txt"));
  const std::string queries = test::read_text(example + "queries.txt");
  const std::vector<std::string> defaults = {"--basic-k", "3", "--basic-distance=2", "--max-seed-size", "1000"};
  struct Case {
    const char* method;
    std::vector<std::string> options;
    bool changes;
  } cases[] = {
      {"basic", {"--basic-k", "4"}, true},         {"basic", {"--basic-distance", "1"}, true},
      {"bulk", {"--max-seed-size", "20"}, true},   {"local", {"--max-seed-size", "20"}, true},
      {"basic", {"--max-seed-size", "20"}, false}, {"bulk", {"--basic-k", "4", "--basic-distance", "1"}, false},
  };
  for (const char* method : {"bulk", "basic", "local"}) {
    SCOPED_TRACE(method);
    const test::RunResult plain = p.query(method, queries);
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::string comm = test::read_text(p.comm), stats = stats_without_times(test::read_text(p.stats));
    const test::RunResult given = p.query(method, queries, defaults);
    ASSERT_EQ(given.status, 0) << given.err;
    EXPECT_EQ(test::read_text(p.comm), comm);
    EXPECT_EQ(stats_without_times(test::read_text(p.stats)), stats);
    EXPECT_EQ(console_without_time(given.out), console_without_time(plain.out));
    EXPECT_EQ(given.err, plain.err);
    for (const Case& c : cases) {
      if (c.method != std::string(method)) continue;
      SCOPED_TRACE(c.options[0] + " " + c.options[1]);
      const test::RunResult r = p.query(method, queries, c.options);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(test::read_text(p.comm) != comm, c.changes);
    }
  }
}

TEST(AttrQueryProgram, CommandLine) {
  Pipeline p;
  test::write_text(p.queries, kQueries);
  // An unknown method is refused before anything is loaded: even missing
  // files give the usage error.
  for (const char* method : {"fast", "", "Bulk"}) {
    test::RunResult r = test::run_program("attr_query", {"nothing", "nothing", "nothing", p.stats, method, p.comm, "x"});
    EXPECT_EQ(r.status, 2) << method;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("usage: attr_query STRUCT_INDEX KEYWORDS QUERIES STATS METHOD COMMUNITY ATTR_INDEX"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("bulk, basic or local"), std::string::npos) << r.err;
  }
  test::RunResult r = test::run_program("attr_query", {p.index, p.kw, p.queries, p.stats, "bulk", p.comm});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("usage:"), std::string::npos);
  r = test::run_program("attr_query", {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("bulk, basic or local"), std::string::npos);
  r = test::run_program("attr_query", {"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("attr_query ", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(p.stats));
  EXPECT_FALSE(std::filesystem::exists(p.comm));
}

TEST(AttrQueryProgram, BadInputEndsWithStatusOneAndNoResult) {
  struct Case {
    const char* queries;
    const char* keywords;
    const char* err;  // part of standard error
    const char* out;  // part of standard output
  } cases[] = {
      {"2\n1 1 0 5\n1 1 x 5\n", kKeywords, "queries:3: query 2: vertex id 1 of 1 expected, found 'x'", ""},
      {"2\n1 1 0 5\n2 1 0\n", kKeywords, "query 2: file ends where vertex id 2 of 2 was expected", ""},
      {"1\n-1 1 5\n", kKeywords, "query 1: number of query vertices -1 is negative", ""},
      // Counts that disagree with the content; records on whole lines.
      {"3\n1 1 0 5\n1 1 2 5\n", kKeywords, "queries:4: query 3: file ends", ""},
      {"1\n1 1 0 5\n1 1 2 5\n", kKeywords, "queries:3: more queries than N = 1", ""},
      {"1\n1 1 0 5\n", "2\n0 1 5\n1 1 5\n2 1 5\n", "kw:4: more records than R = 2", ""},
      {"1\n1 1 0 5\n", "0 1 5\n1 1 5\n", "kw:1: 3 fields: the first line holds the record count R alone", ""},
      {"1\n1 1 0 5\n", "2\n0 1 5 6\n1 1 5\n", "kw:2: 2 keyword ids on the line, but its count c is 1", ""},
      {"1\n1 1 0 5\n", "1\n0 1 1500001\n", "1500001", "Maximum Keyword ID: 1500000.\n"},
  };
  for (const Case& c : cases) {
    Pipeline p;
    test::write_text(p.kw, c.keywords);
    test::RunResult r = p.query("bulk", c.queries);
    EXPECT_EQ(r.status, 1) << c.queries;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Finish: Load Queries."), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(p.stats));
    EXPECT_FALSE(std::filesystem::exists(p.comm));
  }
  Pipeline p;
  test::write_text(p.queries, kQueries);
  test::RunResult r =
      test::run_program("attr_query", {p.index, p.kw, p.dir.file("missing"), p.stats, "local", p.comm, p.attr});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("missing"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tk
