// A command line whose output is one of its inputs, or whose two outputs
// are one file, is a usage error before anything is read or written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace tk::test {
namespace {

// The setup runs the real programs to get an index and an attribute index, gives some inputs
// second names, and saves the text of all five. Each refused run must exit with 2, print its usage
// and the clash on standard error, and leave the inputs as saved.
TEST(SameFile, OutputsThatAreInputsOrEachOtherAreUsageErrors) {
  TempDir dir;
  const std::string ex = std::string(TK_SOURCE_DIR) + "/examples/";
  // The rows name these files as outputs, so the test works on copies: a run that did write would
  // spoil the temporary directory and not the source tree.
  for (const char* f : {"edges.txt", "keywords.txt", "queries.txt"})
    std::filesystem::copy_file(ex + f, dir.file(f));
  const std::string e = dir.file("edges.txt"), kw = dir.file("keywords.txt"), q = dir.file("queries.txt");
  const std::string idx = dir.file("idx"), attr = dir.file("attr");
  // Order matters: attr_index reads the idx made here, and the rows below need both files as
  // inputs. ASSERT stops the test if either run fails.
  ASSERT_EQ(run_program("struct_index", {e, idx}).status, 0);
  ASSERT_EQ(run_program("attr_index", {idx, kw, attr}).status, 0);
  std::filesystem::create_symlink("edges.txt", dir.file("edges-link"));
  // A hard link is a path of its own with no link to follow, so comparing resolved paths would
  // miss it; the identity of the file has to be compared.
  std::filesystem::create_hard_link(kw, dir.file("keywords-hard"));
  ::mkdir(dir.file("sub").c_str(), 0755);
  // sub/up leads back to dir, which makes sub/up/edges.txt another name for edges.txt.
  std::filesystem::create_directory_symlink(dir.path, dir.file("sub/up"));
  std::vector<std::string> inputs = {e, kw, q, idx, attr};
  std::vector<std::string> before;
  // Read after the setup runs, so a later difference can only come from a row of the table.
  for (const auto& f : inputs) before.push_back(read_text(f));

  struct Case {
    std::vector<std::string> args;
    std::string message;  // "" for a command line that is fine
  } cases[] = {
      {{"struct_index", e, e}, "output INDEX '" + e + "' is the same file as input EDGELIST '" + e + "'"},
      {{"struct_index", e, dir.file("edges-link")}, "output INDEX '" + dir.file("edges-link") + "' is the same file as input EDGELIST"},
      {{"struct_index", dir.file("edges-link"), dir.file("sub/up/edges.txt")}, "is the same file as input EDGELIST"},
      {{"attr_index", idx, kw, kw}, "output ATTRINDEX '" + kw + "' is the same file as input KEYWORDS '" + kw + "'"},
      {{"attr_index", idx, kw, dir.file("keywords-hard")}, "is the same file as input KEYWORDS"},
      {{"attr_index", idx, kw, idx}, "output ATTRINDEX '" + idx + "' is the same file as input INDEX"},
      {{"attr_index", "-", "-", dir.file("new")}, "KEYWORDS '-' and INDEX '-' both read standard input"},
      {{"attr_query", idx, kw, q, dir.file("st"), "bulk", dir.file("st"), attr},
       "outputs STATS '" + dir.file("st") + "' and COMMUNITY '" + dir.file("st") + "' are the same file"},
      {{"attr_query", idx, kw, q, dir.file("st"), "bulk", dir.file("./sub/../st"), attr}, "are the same file"},
      {{"attr_query", idx, kw, q, q, "bulk", dir.file("com"), attr}, "output STATS '" + q + "' is the same file as input QUERIES"},
      {{"attr_query", idx, kw, q, dir.file("st"), "basic", attr, attr}, "output COMMUNITY '" + attr + "' is the same file as input ATTR_INDEX"},
      // The tools that read what the programs read.
      {{"index_image", idx, idx}, "output IMAGE '" + idx + "' is the same file as input INDEX_OR_ATTR_INDEX"},
      {{"gen_keywords", "--graph", e, "--out", e}, "output --out '" + e + "' is the same file as input --graph"},
      {{"gen_queries", "--graph", e, "--keywords", kw, "--out", kw}, "output --out '" + kw + "' is the same file as input --keywords"},
      {{"gen_queries", "--index", idx, "--keywords", kw, "--out", idx}, "is the same file as input --index"},
      {{"community_dot", "--no-render", idx, kw, q, attr, "1", q}, "output OUT.dot '" + q + "' is the same file as input QUERIES"},
      // Devices are written in place and destroy nothing, so two outputs may
      // both go to /dev/null.
      {{"attr_query", idx, kw, q, "/dev/null", "bulk", "/dev/null", attr}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + " ... " + c.args.back());
    RunResult r = run_program(c.args[0], std::vector<std::string>(c.args.begin() + 1, c.args.end()));
    // The checks below all expect a refusal, so a permitted command line is judged by its exit
    // status alone.
    if (c.message.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      continue;
    }
    EXPECT_EQ(r.status, 2);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(r.err.rfind("usage: " + c.args[0], 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");  // refused before any input was read
    for (size_t i = 0; i < inputs.size(); ++i) EXPECT_EQ(read_text(inputs[i]), before[i]) << inputs[i];
  }
  // Nothing was written besides what the setup made.
  EXPECT_FALSE(std::filesystem::exists(dir.file("st")));
  // com appears only in the row whose STATS is the query file: a clash on one output must not
  // leave the other one created.
  EXPECT_FALSE(std::filesystem::exists(dir.file("com")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("new")));
}

}  // namespace
}  // namespace tk::test
