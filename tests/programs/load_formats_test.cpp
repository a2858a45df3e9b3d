// Every program gives the same bytes whether its inputs are plain text or
// gzip-compressed, and refuses a damaged compressed input naming the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.hpp"

namespace tk::test {
namespace {

const std::string kExamples = std::string(TK_SOURCE_DIR) + "/examples/";

// Console and statistics text with every seconds figure replaced by "T":
// the only bytes that may differ between two runs.
std::string without_times(std::string s) {
  for (const std::string lead : {"Running Time=", " 0 "}) {
    size_t at = 0;
    while ((at = s.find(lead, at)) != std::string::npos) {
      size_t b = at + lead.size(), e = b;
      while (e < s.size() && (std::isdigit(static_cast<unsigned char>(s[e])) || s[e] == '.')) ++e;
      if (e > b && s.find('.', b) < e) s.replace(b, e - b, "T");
      at = b;
    }
  }
  return s;
}

struct Outputs {
  std::vector<std::string> console;  // of each run
  std::string index, attr, stats, comm;
};

// The whole pipeline with `edges`, `keywords` and `queries` as given; the
// later programs read index and attribute index through `as_input`.
Outputs pipeline(const TempDir& dir, const std::string& tag, const std::string& edges, const std::string& keywords,
                 const std::string& queries, std::string (*as_input)(const TempDir&, const std::string&)) {
  Outputs o;
  const std::string index = dir.file(tag + "index"), attr = dir.file(tag + "attr");
  RunResult r = run_program("struct_index", {edges, index});
  EXPECT_EQ(r.status, 0) << r.err;
  o.console.push_back(r.out);
  r = run_program("attr_index", {as_input(dir, index), keywords, attr});
  EXPECT_EQ(r.status, 0) << r.err;
  o.console.push_back(r.out);
  for (const char* method : {"bulk", "basic", "local"}) {
    r = run_program("attr_query", {as_input(dir, index), keywords, queries, dir.file(tag + "stats"), method,
                                   dir.file(tag + "comm"), as_input(dir, attr)});
    EXPECT_EQ(r.status, 0) << r.err;
    o.console.push_back(r.out);
    o.stats += read_text(dir.file(tag + "stats"));
    o.comm += read_text(dir.file(tag + "comm"));
  }
  for (std::string& c : o.console) c = without_times(c);
  o.stats = without_times(o.stats);
  o.index = read_text(index);
  o.attr = read_text(attr);
  return o;
}

std::string as_is(const TempDir&, const std::string& path) { return path; }
std::string gzipped(const TempDir&, const std::string& path) {
  write_text(path + ".gz", gzip_bytes(read_text(path)));
  return path + ".gz";
}

TEST(LoadFormats, CompressedInputsGiveTheSameOutputs) {
  TempDir dir;
  Outputs plain = pipeline(dir, "p-", kExamples + "edges.txt", kExamples + "keywords.txt", kExamples + "queries.txt",
                           as_is);
  // Compressed under names that do not say so: the magic bytes decide.
  write_text(dir.file("edges"), gzip_bytes(read_text(kExamples + "edges.txt")));
  write_text(dir.file("keywords"), gzip_bytes(read_text(kExamples + "keywords.txt")));
  write_text(dir.file("queries"), gzip_bytes(read_text(kExamples + "queries.txt")));
  Outputs packed = pipeline(dir, "z-", dir.file("edges"), dir.file("keywords"), dir.file("queries"), gzipped);
  EXPECT_EQ(plain.console, packed.console);
  EXPECT_TRUE(plain.index == packed.index);
  EXPECT_TRUE(plain.attr == packed.attr);
  EXPECT_TRUE(plain.stats == packed.stats);
  EXPECT_TRUE(plain.comm == packed.comm);
  EXPECT_NE(plain.comm.find("#1 "), std::string::npos);
}

TEST(LoadFormats, DamagedCompressedInputsAreRefused) {
  TempDir dir;
  const std::string index = dir.file("index"), attr = dir.file("attr");
  ASSERT_EQ(run_program("struct_index", {kExamples + "edges.txt", index}).status, 0);
  ASSERT_EQ(run_program("attr_index", {index, kExamples + "keywords.txt", attr}).status, 0);
  const std::string gz = gzip_bytes(read_text(kExamples + "keywords.txt"));
  write_text(dir.file("cut.gz"), gz.substr(0, gz.size() / 2));
  std::string flipped = gz;
  flipped[gz.size() / 3] ^= 0x10;
  write_text(dir.file("flipped.gz"), flipped);
  const std::string q = kExamples + "queries.txt", kw = kExamples + "keywords.txt";
  for (const std::string& bad : std::vector<std::string>{dir.file("cut.gz"), dir.file("flipped.gz")}) {
    const std::vector<std::vector<std::string>> runs = {
        {"struct_index", bad, dir.file("out")},
        {"attr_index", bad, kw, dir.file("out")},
        {"attr_index", index, bad, dir.file("out")},
        {"attr_query", bad, kw, q, dir.file("s"), "bulk", dir.file("c"), attr},
        {"attr_query", index, bad, q, dir.file("s"), "bulk", dir.file("c"), attr},
        {"attr_query", index, kw, bad, dir.file("s"), "bulk", dir.file("c"), attr},
        {"attr_query", index, kw, q, dir.file("s"), "bulk", dir.file("c"), bad},
    };
    for (const auto& run : runs) {
      RunResult r = run_program(run[0], {run.begin() + 1, run.end()});
      EXPECT_EQ(r.status, 1) << run[0] << " " << bad;
      EXPECT_NE(r.err.find(bad + ": compressed data is"), std::string::npos) << r.err;
    }
  }
}

}  // namespace
}  // namespace tk::test
