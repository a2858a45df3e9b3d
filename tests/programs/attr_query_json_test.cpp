// attr_query --json: one line of JSON per query beside the two result files,
// agreeing with them, and leaving them byte for byte as without it.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "query/query_file.hpp"
#include "test_support.hpp"

namespace tk {
namespace {

using json = nlohmann::json;

// A closing line break adds no empty last element, so the size is the number of lines whether or
// not the text ends with one.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Splits at any run of blanks or tabs, so the " \t " inside a statistics line separates two fields
// and is not one itself.
std::vector<std::string> fields_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string f; in >> f;) out.push_back(f);
  return out;
}

// The community file's blocks, by query.
std::vector<std::vector<int32_t>> blocks_of(const std::string& text) {
  // The file holds the number of queries, then for each a "#i size" head and its vertices. Reading
  // with >> skips line breaks, so the blank line of an empty answer needs no special case: "2\n#1
  // 3\n0 1 2 \n#2 0\n\n" gives {0, 1, 2} and {}.
  std::istringstream in(text);
  size_t count = 0;
  in >> count;
  std::vector<std::vector<int32_t>> out(count);
  for (auto& block : out) {
    std::string head;
    size_t size = 0;
    in >> head >> size;
    block.resize(size);
    for (auto& v : block) in >> v;
  }
  return out;
}

// The example data with both indexes built once, for several query runs. Members are initialised
// in the order they are declared, so dir and source must come before the paths made from them.
struct Example {
  test::TempDir dir;
  std::string source = std::string(TK_SOURCE_DIR) + "/examples/";
  std::string index = dir.file("index"), keywords = source + "keywords.txt", attr = dir.file("attr"),
              queries = source + "queries.txt";
  // EXPECT rather than ASSERT, because a fatal assertion returns from its function and cannot be
  // used in a constructor.
  Example() {
    EXPECT_EQ(test::run_program("struct_index", {source + "edges.txt", index}).status, 0);
    EXPECT_EQ(test::run_program("attr_index", {index, keywords, attr}).status, 0);
  }
  // The tag names the statistics and community files, so runs with different tags leave their
  // results side by side for comparison.
  test::RunResult query(const std::string& method, const std::string& tag, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {index, keywords, queries, dir.file(tag + ".stats"), method, dir.file(tag + ".comm"),
                                     attr};
    // Options go after the seven positional arguments.
    args.insert(args.end(), extra.begin(), extra.end());
    return test::run_program("attr_query", args);
  }
};

TEST(AttrQueryJson, EveryExampleAnswerAgreesWithTheResultFiles) {
  Example ex;
  QueryLists Q, W;
  // The queries are read with the library's own reader, to compare what the JSON repeats of each
  // query with its source.
  ASSERT_TRUE(Readin_query(ex.queries, Q, W).ok());
  for (const char* method : {"bulk", "basic", "local"}) {
    SCOPED_TRACE(method);
    const test::RunResult plain = ex.query(method, "plain");
    const test::RunResult with = ex.query(method, "json", {"--json", ex.dir.file("answers.jsonl")});
    ASSERT_EQ(with.status, 0) << with.err;
    // The specified outputs are as without --json (the seconds aside).
    EXPECT_EQ(test::read_text(ex.dir.file("json.comm")), test::read_text(ex.dir.file("plain.comm")));
    // Asking for JSON must not add, drop or reword a warning on standard error.
    EXPECT_EQ(with.err, plain.err);
    const std::vector<std::string> stats = lines_of(test::read_text(ex.dir.file("json.stats")));
    const std::vector<std::string> plain_stats = lines_of(test::read_text(ex.dir.file("plain.stats")));
    // Fatal, because the loop below indexes both lists with the same i.
    ASSERT_EQ(stats.size(), plain_stats.size());
    for (size_t i = 0; i < stats.size(); ++i) {
      std::vector<std::string> a = fields_of(stats[i]), b = fields_of(plain_stats[i]);
      ASSERT_EQ(a.size(), 10u);
      ASSERT_EQ(b.size(), 10u);
      // Field 3 is the running time, which differs from run to run; it is blanked on both sides
      // before the comparison.
      a[3] = b[3] = "";
      EXPECT_EQ(a, b);
    }

    const std::vector<std::string> warnings = test::warnings_by_query(with.err, Q.size());
    const std::vector<std::vector<int32_t>> blocks = blocks_of(test::read_text(ex.dir.file("json.comm")));
    const std::vector<std::string> lines = lines_of(test::read_text(ex.dir.file("answers.jsonl")));
    // Every query gets a JSON line, so line i belongs to query i.
    ASSERT_EQ(lines.size(), Q.size());
    // The statistics file has lines only for queries that reach the refinement. Equal sizes are
    // what allow stats[i] to be read as query i below; an example query that stopped earlier would
    // shift the lines after it.
    ASSERT_EQ(stats.size(), Q.size()) << "every example query reaches the refinement";
    for (size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE("query " + std::to_string(i + 1));
      const json a = json::parse(lines[i]);
      const std::vector<std::string> s = fields_of(stats[i]);
      // Confirms the pairing by the printed number, which counts from 1, before any field of the
      // line is used.
      ASSERT_EQ(s[0], "#" + std::to_string(i + 1));
      EXPECT_EQ(a["query"]["vertices"].get<std::vector<int32_t>>(), std::vector<int32_t>(Q[i].begin(), Q[i].end()));
      EXPECT_EQ(a["query"]["keywords"].get<std::vector<int32_t>>(), std::vector<int32_t>(W[i].begin(), W[i].end()));
      EXPECT_EQ(a["query"]["method"], method);
      // The order of the vertices must agree too, not just the set, so a reader can match the two
      // outputs position by position.
      EXPECT_EQ(a["vertices"].get<std::vector<int32_t>>(), blocks[i]);
      // Fields 7, 8 and 9 are the answer's vertex count, edge count and level. In "#1 8 0 T 0 \t 0
      // 0 3 3 3" they are the last three: a triangle at level 3.
      EXPECT_EQ(a["vertices"].size(), std::stoul(s[7]));
      EXPECT_EQ(a["edges"].size(), std::stoul(s[8]));
      EXPECT_EQ(a["k"], std::stoi(s[9]));
      // The JSON number is printed with five decimals before comparing, since the statistics file
      // holds the time only as such text.
      EXPECT_EQ(format_fixed(a["seconds"].get<double>(), 5), s[3]);
      // One entry for each answer vertex, in a list parallel to "vertices".
      EXPECT_EQ(a["keywords_carried"].size(), blocks[i].size());
      EXPECT_GE(a["score"].get<double>(), 0);
      EXPECT_GE(a["querydist"].get<int>(), 0);
      // The warnings printed about this query, and no other.
      if (warnings[i].empty()) EXPECT_FALSE(a.contains("warning"));
      else EXPECT_EQ(a.value("warning", ""), warnings[i]);
      // Built from the community file rather than the JSON, so the edges are checked against the
      // other output.
      const std::set<int32_t> members(blocks[i].begin(), blocks[i].end());
      std::set<std::pair<int32_t, int32_t>> seen;
      for (const json& e : a["edges"]) {
        // An edge is a triple: its two ends, then its level.
        const int32_t u = e[0], v = e[1], t = e[2];
        // The smaller end comes first, so an edge has one spelling and the insert below catches a
        // repeat. Without this order 1-2 and 2-1 would pass as two edges.
        EXPECT_LT(u, v);
        EXPECT_TRUE(members.count(u) && members.count(v)) << u << "-" << v;
        EXPECT_TRUE(seen.insert({u, v}).second);
        // An edge may lie at a higher level than the answer as a whole, but not at a lower one.
        EXPECT_GE(t, a["k"].get<int>());
      }
    }
  }
}

// The README's case: on cora, basic query vertices 0 and 2707 meet only in
// their whole component at level 2, 7 hops apart, past the bound of 3.
TEST(AttrQueryJson, QueryVerticesFartherApartThanTheBoundOnCora) {
  // The data set is not part of the test's own files, so the test skips itself where the directory
  // is not found.
  const std::string data = test::shared_data_dir();
  if (data.empty()) GTEST_SKIP() << "the shared data sets are absent";
  test::TempDir dir;
  const std::string cora = data + "/cora/", index = dir.file("index"), attr = dir.file("attr");
  ASSERT_EQ(test::run_program("struct_index", {cora + "edges.txt", index}).status, 0);
  ASSERT_EQ(test::run_program("attr_index", {index, cora + "keywords.txt", attr}).status, 0);
  // 1: far apart; 2: vertex 0 alone, with a keyword it carries.
  test::write_text(dir.file("queries"), "2\n2 1\n0 2707\n5\n1 1\n0\n540\n");
  const test::RunResult r =
      test::run_program("attr_query", {index, cora + "keywords.txt", dir.file("queries"), dir.file("stats"), "basic",
                                       dir.file("comm"), attr, "--json", dir.file("j")});
  ASSERT_EQ(r.status, 0) << r.err;
  // The same sentence is expected in both places: behind "warning: query 1: " on standard error,
  // and bare in the JSON, where the line already tells the query.
  const std::string warning =
      "the refinement kept no step, so the answer is the community it started from, which breaks the distance bound "
      "of 3 hops (query vertices 0 and 2707 are 7 hops apart in it)";
  // Comparing the whole of standard error also shows that query 2 drew no warning.
  EXPECT_EQ(r.err, "warning: query 1: " + warning + "\n");
  const std::vector<std::string> lines = lines_of(test::read_text(dir.file("j")));
  ASSERT_EQ(lines.size(), 2u);
  const json far = json::parse(lines[0]), near = json::parse(lines[1]);
  EXPECT_EQ(far["warning"], warning);
  EXPECT_EQ(far["vertices"].size(), 2485u);
  EXPECT_EQ(far["k"], 2);
  // querydist is not the 7 hops named in the warning; the two figures should not be expected to
  // agree.
  EXPECT_EQ(far["querydist"], 14);
  EXPECT_FALSE(near.contains("warning"));
}

TEST(AttrQueryJson, WarningsAndNamesBesideIds) {
  // A 4-clique 0..3, vertex 4 without edge, an edge 5-6.
  test::TempDir dir;
  // Edge 5-6 raises the largest vertex id to 6. That puts vertex 4 within the id range although no
  // line mentions it.
  test::write_text(dir.file("edges"), "0 1\n0 2\n0 3\n1 2\n1 3\n2 3\n5 6\n");
  test::write_text(dir.file("kw"), "4\n0 1 5\n1 1 5\n2 1 5\n3 1 6\n");
  // 1: vertex 0, keyword 5. 2: vertex 4, which has no edge. 3: vertex 0 twice.
  test::write_text(dir.file("queries"), "3\n1 1 0 5\n1 1 4 5\n2 1 0 0 5\n");
  // Vertices 4, 5 and 6 get no name on purpose; the answer for vertex 4 relies on it.
  test::write_text(dir.file("vnames"), "# id\tname\n0\tAda\n1\tBob\n2\tCy\n3\tDee\n");
  test::write_text(dir.file("knames"), "5\tgraphs\n6\ttrees\n");
  ASSERT_EQ(test::run_program("struct_index", {dir.file("edges"), dir.file("index")}).status, 0);
  ASSERT_EQ(test::run_program("attr_index", {dir.file("index"), dir.file("kw"), dir.file("attr")}).status, 0);
  const std::vector<std::string> files = {dir.file("index"), dir.file("kw"), dir.file("queries"), dir.file("stats"),
                                          "bulk", dir.file("comm"), dir.file("attr")};
  // The later run with the extra options overwrites these result files, so only the console output
  // and standard error of this one are compared.
  const test::RunResult plain = test::run_program("attr_query", files);
  std::vector<std::string> args = files;
  args.insert(args.end(), {"--json", dir.file("j"), "--vertex-names", dir.file("vnames"), "--keyword-names",
                           dir.file("knames")});
  const test::RunResult r = test::run_program("attr_query", args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, plain.err);
  // The console lines too, but for the running time.
  EXPECT_EQ(r.out.substr(0, r.out.rfind('=')), plain.out.substr(0, plain.out.rfind('=')));
  const std::vector<std::string> lines = lines_of(test::read_text(dir.file("j")));
  ASSERT_EQ(lines.size(), 3u);
  const json first = json::parse(lines[0]), lone = json::parse(lines[1]), twice = json::parse(lines[2]);
  EXPECT_EQ(first["query"]["vertex_names"], json::array({"Ada"}));
  EXPECT_EQ(first["query"]["keyword_names"], json::array({"graphs"}));
  // Vertex 3 carries keyword 6 and not 5, so it is left out of the clique's answer and the
  // triangle remains.
  EXPECT_EQ(first["vertices"], json::array({0, 1, 2}));
  EXPECT_EQ(first["vertex_names"], json::array({"Ada", "Bob", "Cy"}));
  EXPECT_FALSE(first.contains("warning"));
  // With the bulk method a query vertex without edges is answered by itself, with an empty edge
  // list and a warning, instead of by an empty answer.
  EXPECT_EQ(lone["vertices"], json::array({4}));
  // A vertex without a name yields null, not a shorter list, so names and ids keep the same
  // positions.
  EXPECT_EQ(lone["vertex_names"], json::array({nullptr}));
  EXPECT_EQ(lone["edges"], json::array());
  EXPECT_EQ(lone["warning"], "vertex 4 has no edge; answered as a failed seed");
  EXPECT_EQ(twice["warning"], "vertex 0 is listed more than once; it counts once");
  // Standard error numbers queries from 1, so the third JSON line is "query 3" here.
  EXPECT_NE(r.err.find("warning: query 3: vertex 0 is listed more than once; it counts once\n"), std::string::npos);

  // The options are added to the working argument list above, so each failure comes from them
  // alone.
  struct Case {
    std::vector<std::string> extra;
    int status;
    std::string err;
  };
  // Name options without --json are a usage error, status 2. A names file that cannot be read as
  // one is an input error, status 1: the first line of the keyword file is "4", with no tab.
  // Sending the JSON to the queries file is refused with status 2, as it would overwrite an input.
  const std::vector<Case> cases = {
      {{"--vertex-names", dir.file("vnames")}, 2, "--vertex-names and --keyword-names name the ids of the --json output"},
      {{"--json", dir.file("j"), "--vertex-names", dir.file("kw")}, 1, dir.file("kw") + ":1: expected \"id<TAB>name\""},
      {{"--json", dir.file("queries")}, 2, "--json"},
  };
  for (const Case& c : cases) {
    // Starts again from the plain arguments, so that the options of one case do not pile up on the
    // next.
    args = files;
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const test::RunResult bad = test::run_program("attr_query", args);
    EXPECT_EQ(bad.status, c.status) << bad.err;
    EXPECT_NE(bad.err.find(c.err), std::string::npos) << bad.err;
  }
  // The queries file still has its text after the run that named it as the JSON output.
  EXPECT_EQ(test::read_text(dir.file("queries")), "3\n1 1 0 5\n1 1 4 5\n2 1 0 0 5\n");
}

}  // namespace
}  // namespace tk
