// Every program gives the same bytes whether its inputs are plain text,
// gzip-compressed, or (the two indexes) binary images, and refuses a damaged
// compressed input or image naming the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image_damage.hpp"
#include "test_support.hpp"

namespace tk::test {
namespace {

// Runs the built programs end to end in a temporary folder and checks what they write. One helper
// chains struct_index, attr_index and three attr_query runs, and a function pointer passed to it
// decides in which form the two index files reach the later programs. The first two tests compare
// such a chain on plain text with one on gzip data or images, after masking the run times. The
// other two put one damaged or misplaced file among good ones and expect exit status 1 and a
// message that names it.
const std::string kExamples = std::string(TK_SOURCE_DIR) + "/examples/";

// Console and statistics text with every seconds figure replaced by "T":
// the only bytes that may differ between two runs.
std::string without_times(std::string s) {
  // A figure counts as seconds only right after one of these leads and only with a decimal point:
  // " 0 1.25" becomes " 0 T", while " 0 12" stays and is still compared.
  for (const std::string lead : {"Running Time=", " 0 "}) {
    size_t at = 0;
    while ((at = s.find(lead, at)) != std::string::npos) {
      size_t b = at + lead.size(), e = b;
      while (e < s.size() && (std::isdigit(static_cast<unsigned char>(s[e])) || s[e] == '.')) ++e;
      // When no point follows, find gives npos, the largest size_t, so the comparison with e fails
      // and whole numbers are kept.
      if (e > b && s.find('.', b) < e) s.replace(b, e - b, "T");
      // The search resumes just behind the lead, which is past the old match, so the loop ends
      // even where nothing was replaced.
      at = b;
    }
  }
  return s;
}

// Console holds five entries in run order: struct_index, attr_index, then attr_query with bulk,
// basic and local. The texts in stats and comm are the three attr_query outputs joined in that
// same order.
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
  // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and so cannot
  // stand in a function that returns Outputs.
  EXPECT_EQ(r.status, 0) << r.err;
  o.console.push_back(r.out);
  // The conversion needs the finished index on disk, so as_input is called only after struct_index
  // has ended.
  r = run_program("attr_index", {as_input(dir, index), keywords, attr});
  EXPECT_EQ(r.status, 0) << r.err;
  o.console.push_back(r.out);
  // The three methods write to the same two file names, so each result has to be read back before
  // the next run replaces it.
  for (const char* method : {"bulk", "basic", "local"}) {
    r = run_program("attr_query", {as_input(dir, index), keywords, queries, dir.file(tag + "stats"), method,
                                   dir.file(tag + "comm"), as_input(dir, attr)});
    EXPECT_EQ(r.status, 0) << r.err;
    o.console.push_back(r.out);
    o.stats += read_text(dir.file(tag + "stats"));
    o.comm += read_text(dir.file(tag + "comm"));
  }
  // Only console and statistics text carry times. The index, attribute index and community texts
  // are compared exactly as written.
  for (std::string& c : o.console) c = without_times(c);
  o.stats = without_times(o.stats);
  // Read from the path the program wrote, not from the converted copy, so a compressed or imaged
  // run still yields plain text to compare.
  o.index = read_text(index);
  o.attr = read_text(attr);
  return o;
}

std::string as_is(const TempDir&, const std::string& path) { return path; }
// Writes the compressed copy beside the original, which stays in place for pipeline to read at its
// end.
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
  // The different tag keeps this run's files apart from those of the first run in the same folder.
  Outputs packed = pipeline(dir, "z-", dir.file("edges"), dir.file("keywords"), dir.file("queries"), gzipped);
  EXPECT_EQ(plain.console, packed.console);
  // Comparing inside EXPECT_TRUE keeps a failure from printing two whole files, as EXPECT_EQ
  // would.
  EXPECT_TRUE(plain.index == packed.index);
  EXPECT_TRUE(plain.attr == packed.attr);
  EXPECT_TRUE(plain.stats == packed.stats);
  EXPECT_TRUE(plain.comm == packed.comm);
  // Two empty results would also be equal, so this makes sure that the queries found something.
  EXPECT_NE(plain.comm.find("#1 "), std::string::npos);
}

// Converts a finished text index with index_image. The image stays beside the text as path.img,
// where the image test later compares it with the one a program writes itself.
std::string imaged(const TempDir&, const std::string& path) {
  RunResult r = run_program("index_image", {path, path + ".img"});
  EXPECT_EQ(r.status, 0) << r.err;
  return path + ".img";
}

TEST(LoadFormats, ImagesGiveTheSameOutputs) {
  TempDir dir;
  const std::string edges = kExamples + "edges.txt", kw = kExamples + "keywords.txt", q = kExamples + "queries.txt";
  Outputs plain = pipeline(dir, "p-", edges, kw, q, as_is);
  Outputs image = pipeline(dir, "i-", edges, kw, q, imaged);
  EXPECT_EQ(plain.console, image.console);
  EXPECT_TRUE(plain.index == image.index);
  EXPECT_TRUE(plain.attr == image.attr);
  EXPECT_TRUE(plain.stats == image.stats);
  EXPECT_TRUE(plain.comm == image.comm);
  // The programs write the same images as the converter, and the same text
  // as without --image.
  RunResult r = run_program("struct_index", {"--image", dir.file("si.img"), edges, dir.file("si")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(read_text(dir.file("si")) == plain.index);
  // The file i-index.img was left in this folder by imaged during the second pipeline.
  EXPECT_TRUE(read_text(dir.file("si.img")) == read_text(dir.file("i-index.img")));
  // Here --image follows the file names, while the struct_index run above has it first, so both
  // positions are covered.
  r = run_program("attr_index", {dir.file("si.img"), kw, dir.file("ai"), "--image", dir.file("ai.img")});
  ASSERT_EQ(r.status, 0) << r.err;
  // Entry 1 is the attr_index run of the plain pipeline. Its times were masked there, so they are
  // masked here too.
  EXPECT_EQ(without_times(r.out), plain.console[1]);
  EXPECT_TRUE(read_text(dir.file("ai")) == plain.attr);
  EXPECT_TRUE(read_text(dir.file("ai.img")) == read_text(dir.file("i-attr.img")));
  // An option without its value, or an image over an input or the index, is
  // a wrong command line.
  EXPECT_EQ(run_program("struct_index", {edges, dir.file("x"), "--image"}).status, 2);
  // Status 2 marks a wrong command line, as against 1 for an input that is refused.
  EXPECT_EQ(run_program("struct_index", {edges, dir.file("si"), "--image", dir.file("si")}).status, 2);
  EXPECT_EQ(run_program("attr_index", {dir.file("si"), kw, dir.file("ai"), "--image", kw}).status, 2);
  // The refused command named this file as both index and image, so it must still hold the earlier
  // text.
  EXPECT_TRUE(read_text(dir.file("si")) == plain.index);
}

TEST(LoadFormats, DamagedOrMisplacedImagesAreRefused) {
  TempDir dir;
  const std::string index = dir.file("index"), attr = dir.file("attr");
  const std::string kw = kExamples + "keywords.txt", q = kExamples + "queries.txt";
  ASSERT_EQ(run_program("struct_index", {"--image", index + ".img", kExamples + "edges.txt", index}).status, 0);
  ASSERT_EQ(run_program("attr_index", {index, kw, attr, "--image", attr + ".img"}).status, 0);
  const std::string good = read_text(index + ".img");
  const std::vector<DamagedImage> damaged = damaged_images(good, 1);
  // The first, last and middle entries are taken, for example index 4 of 9. The list must not be
  // empty, since front and back need an element.
  for (const DamagedImage& d : {damaged.front(), damaged.back(), damaged[damaged.size() / 2]}) {
    const std::string bad = dir.file(d.name);
    write_text(bad, d.bytes);
    for (const std::string program : {"attr_index", "attr_query"}) {
      // All other arguments are good files, so the damaged structure index is the only possible
      // reason for a refusal.
      RunResult r = program == "attr_index"
                        ? run_program(program, {bad, kw, dir.file("out")})
                        : run_program(program, {bad, kw, q, dir.file("s"), "bulk", dir.file("c"), attr + ".img"});
      EXPECT_EQ(r.status, 1) << program << " " << d.name;
      EXPECT_NE(r.err.find(bad + ": structure index image: "), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(d.message), std::string::npos) << r.err;
    }
  }
  // An image where another file belongs is named for what it is.
  struct Case {
    // The first word is the program and the rest are its arguments. The loop below splits them.
    std::vector<std::string> args;
    // Only a part of the expected error text, looked up with find, so a message may be cut short
    // here.
    std::string message;
  } cases[] = {
      {{"struct_index", index + ".img", dir.file("out")}, index + ".img: a structure index image, not an edge list"},
      {{"attr_index", attr + ".img", kw, dir.file("out")}, attr + ".img: an attribute index image, not a structure"},
      {{"attr_index", index, index + ".img", dir.file("out")}, index + ".img: a structure index image, not a keyword"},
      {{"attr_query", index, kw, attr + ".img", dir.file("s"), "bulk", dir.file("c"), attr},
       attr + ".img: an attribute index image, not a query file"},
      {{"attr_query", index, kw, q, dir.file("s"), "bulk", dir.file("c"), index + ".img"},
       index + ".img: a structure index image, not an attribute index"},
      {{"index_image", index + ".img", dir.file("out")}, index + ".img: already an image"},
      {{"index_image", kExamples + "edges.txt", dir.file("out")}, "edges.txt:1: neither a structure index"},
  };
  for (const Case& c : cases) {
    RunResult r = run_program(c.args[0], {c.args.begin() + 1, c.args.end()});
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST(LoadFormats, DamagedCompressedInputsAreRefused) {
  TempDir dir;
  const std::string index = dir.file("index"), attr = dir.file("attr");
  // Both indexes are built from good inputs first, so that in each run below the damaged file is
  // the only fault.
  ASSERT_EQ(run_program("struct_index", {kExamples + "edges.txt", index}).status, 0);
  ASSERT_EQ(run_program("attr_index", {index, kExamples + "keywords.txt", attr}).status, 0);
  const std::string gz = gzip_bytes(read_text(kExamples + "keywords.txt"));
  // Half of the stream is missing, so decompression runs out of input before the end.
  write_text(dir.file("cut.gz"), gz.substr(0, gz.size() / 2));
  std::string flipped = gz;
  // Flips a single bit a third of the way in, leaving the length and the magic bytes at the start
  // as they were.
  flipped[gz.size() / 3] ^= 0x10;
  write_text(dir.file("flipped.gz"), flipped);
  const std::string q = kExamples + "queries.txt", kw = kExamples + "keywords.txt";
  for (const std::string& bad : std::vector<std::string>{dir.file("cut.gz"), dir.file("flipped.gz")}) {
    // The damaged file takes each input place in turn: one for struct_index, two for attr_index
    // and four for attr_query, seven runs per file. It holds keywords whatever the place, yet the
    // message must speak of the compression and not of a wrong format.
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
