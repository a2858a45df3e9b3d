// Inputs whose tables would not fit are refused before they are allocated,
// naming what is too large, the estimate and the way out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "graph/memory_guard.hpp"
#include "test_support.hpp"

extern char** environ;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TK_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TK_TEST_SANITIZED 1
#endif
#endif

namespace tk::test {
namespace {

// The peak resident memory of one run of a program, in KiB (its output
// dropped), and its exit status.
long peak_kib(const std::string& program, const std::vector<std::string>& args, int& status) {
  std::vector<std::string> words = {std::string(TK_BIN_DIR) + "/" + program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (spawned != 0) return -1;
  int ws = 0;
  struct rusage ru{};
  if (::wait4(pid, &ws, 0, &ru) != pid) return -1;
  status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
  return ru.ru_maxrss;
}

TEST(MemoryGuard, HugeIdsAndQueriesAreRefusedBeforeTheirTables) {
  TempDir dir;
  // Four lines, one huge id: tables sized by the largest id would take tens
  // of gigabytes.
  write_text(dir.file("huge-id"), "0 1\n1 2\n2 0\n0 2000000000\n");
  write_text(dir.file("huge-header"), "2147483646 2 1 0 2\n0\t1 2\t-1\n1\t0 2\t-1\n");
  write_text(dir.file("edges"), "0 1\n1 2\n2 0\n");
  ASSERT_EQ(run_program("struct_index", {dir.file("edges"), dir.file("idx")}).status, 0);
  write_text(dir.file("kw"), "1\n0 1 5\n");
  ASSERT_EQ(run_program("attr_index", {dir.file("idx"), dir.file("kw"), dir.file("attr")}).status, 0);
  std::string big_query = "1\n3000 1\n";
  for (int v = 0; v < 3000; ++v) big_query += std::to_string(v) + " ";
  write_text(dir.file("queries"), big_query + "\n5\n");

  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::vector<std::string> message;
  } cases[] = {
      {"struct_index",
       {"--max-memory", "1G", dir.file("huge-id"), dir.file("out")},
       {dir.file("huge-id") + ":4: the largest vertex id is 2000000000", "about 29.8 GiB",
        "more than the 1.0 GiB allowed by --max-memory", "number the vertices densely first (the renumber tool"}},
      {"attr_index",
       {dir.file("huge-header"), dir.file("kw"), dir.file("out"), "--max-memory=1G"},
       {dir.file("huge-header") + ":1: the largest vertex id is 2147483646", "GiB", "renumber"}},
      {"attr_query",
       {"--max-memory", "64M", dir.file("idx"), dir.file("kw"), dir.file("queries"), dir.file("st"), "bulk",
        dir.file("com"), dir.file("attr")},
       {dir.file("queries") + ": query 1 has 3000 query vertices: its tables of vertex pairs need about 103.0 MiB",
        "more than the 64.0 MiB allowed by --max-memory"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    RunResult r = run_program(c.program, c.args);
    EXPECT_EQ(r.status, 1) << r.err;
    for (const std::string& m : c.message) EXPECT_NE(r.err.find(m), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("bad_alloc"), std::string::npos);
  }
  // The machine's own memory is the default limit: 2147483646 ids at the
  // structure index's bytes per vertex are far beyond any machine here.
  RunResult r = run_program("attr_index", {dir.file("huge-header"), dir.file("kw"), dir.file("out")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("of memory of this machine"), std::string::npos) << r.err;

  // Refused before anything is sized by the id: the run stays small.
  int status = -1;
  const long kib = peak_kib("struct_index", {"--max-memory", "1G", dir.file("huge-id"), dir.file("out")}, status);
  EXPECT_EQ(status, 1);
  EXPECT_GT(kib, 0);
  EXPECT_LT(kib, 100 * 1024);
}

// What the guard lets through fits its estimate at any thread count: the
// tables sized by the largest id are not one per thread.
TEST(MemoryGuard, AcceptedIdsTakeNoMoreThanTheEstimateOnAnyThreadCount) {
  TempDir dir;
  const int64_t maxid = 20000000;
  write_text(dir.file("small"), "0 1\n1 2\n2 0\n");
  write_text(dir.file("huge-id"), "0 1\n1 2\n2 0\n0 3\n3 4\n4 0\n0 " + std::to_string(maxid) + "\n");
  const double estimate = static_cast<double>(maxid + 2) * kEdgeListBytesPerVertex;
  double one_thread = 0;
  for (const char* threads : {"1", "8"}) {
    SCOPED_TRACE(threads);
    int status = -1;
    const long base = peak_kib("struct_index", {"--threads", threads, dir.file("small"), dir.file("out")}, status);
    ASSERT_EQ(status, 0);
    const long kib = peak_kib("struct_index", {"--threads", threads, dir.file("huge-id"), dir.file("out")}, status);
    ASSERT_EQ(status, 0);
    const double bytes = static_cast<double>(kib - base) * 1024;
    if (one_thread == 0) one_thread = bytes;
    EXPECT_LT(bytes, one_thread + estimate / 8) << kib << " KiB against " << base << " KiB";
#if !defined(TK_TEST_SANITIZED)  // a sanitizer's shadow and quarantine are memory of its own
    EXPECT_LT(bytes, estimate) << kib << " KiB against " << base << " KiB";
#endif
  }
}

TEST(MemoryGuard, MaxMemoryTakesASize) {
  TempDir dir;
  write_text(dir.file("edges"), "0 1\n");
  for (const char* bad : {"10x", "0", "1.5G", "G", "-1", "99999999999T"}) {
    RunResult r = run_program("struct_index", {"--max-memory", bad, dir.file("edges"), dir.file("idx")});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find(std::string("--max-memory: a size such as 512M or 8G expected, found '") + bad + "'"),
              std::string::npos)
        << r.err;
  }
  for (const char* good : {"100000", "64K", "512M", "8G", "1T"})
    EXPECT_EQ(run_program("struct_index", {"--max-memory", good, dir.file("edges"), dir.file("idx")}).status, 0) << good;
}

}  // namespace
}  // namespace tk::test
