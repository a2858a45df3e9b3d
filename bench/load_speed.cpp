// load_speed EDGELIST INDEX KEYWORDS ATTR_INDEX QUERIES: the speed of each
// reader. Loads every file as the programs do, on one thread, the fastest of
// five runs each, and prints key=value lines: the file's size, the seconds
// and the megabytes (10^6 bytes) per second of each load. INDEX and
// ATTR_INDEX may be images; a size is that of the file as given (compressed,
// when it is).
//
// Each run is a child process, forked from a parent that holds what the
// programs hold before that load (the structure index, for the keywords and
// the attribute index), so that it starts from the memory a program starts
// from: in one process a later run would be handed the pages the run before
// freed, already mapped, which no program gets; and the memory the parent
// freed is handed back before a child starts, so that a child's allocations
// take fresh pages rather than copies of the parent's. The clock stops when
// the reader returns; freeing what it built is no part of the load.
#include <sys/stat.h>
#include <sys/wait.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "attributes/attr_index.hpp"
#include "attributes/keyword_store.hpp"
#include "graph/cli.hpp"
#include "graph/edge_list.hpp"
#include "graph/structure_index.hpp"
#include "query/query_file.hpp"

static const tk::ProgramInfo kInfo{"load_speed", "EDGELIST INDEX KEYWORDS ATTR_INDEX QUERIES",
                                   "Times each reader on its file.\n", 5};

// The table Readin_query fills, whichever it is: this file is built against
// older readers too, for the baseline's figures.
template <class F>
struct TableOf;
template <class T>
struct TableOf<tk::Status (*)(const std::string&, T&, T&)> {
  using type = T;
};
using QueryTable = TableOf<decltype(&tk::Readin_query)>::type;

// `f` loads into something it keeps and returns the status and the seconds
// the load took.
using Load = std::function<tk::Status(double&)>;

// One run of `f` in a child: the seconds it took, or a message on failure.
static double run_once(const Load& f) {
  int fd[2];
  if (::pipe(fd) != 0) tk::check(kInfo, tk::Status::fail("load_speed: no pipe"));
  const pid_t pid = ::fork();
  if (pid < 0) tk::check(kInfo, tk::Status::fail("load_speed: no fork"));
  if (pid == 0) {
    ::close(fd[0]);
    double s = 0;
    const tk::Status st = f(s);
    if (!st.ok()) {
      std::fprintf(stderr, "%s\n", st.error.c_str());
      s = -1;
    }
    const ssize_t w = ::write(fd[1], &s, sizeof s);
    ::_exit(w == static_cast<ssize_t>(sizeof s) && s >= 0 ? 0 : 1);  // nothing freed
  }
  ::close(fd[1]);
  double s = -1;
  const ssize_t r = ::read(fd[0], &s, sizeof s);
  ::close(fd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (r != static_cast<ssize_t>(sizeof s) || s < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    tk::check(kInfo, tk::Status::fail("load_speed: a load failed"));
  return s;
}

static void timed(const char* name, const std::string& path, const Load& f) {
  double best = 1e30;
  for (int run = 0; run < 5; ++run) best = std::min(best, run_once(f));
  struct stat sb{};
  const double bytes = ::stat(path.c_str(), &sb) == 0 ? static_cast<double>(sb.st_size) : 0;
  std::printf("%s_bytes=%.0f\n%s_s=%.4f\n%s_mb_s=%.1f\n", name, bytes, name, best, name, bytes / best / 1e6);
  std::fflush(stdout);
}

// Times `load` (one call of a reader) and keeps `kept` alive past the clock.
template <class T, class F>
static tk::Status clocked(double& s, T& kept, F load) {
  const auto w0 = std::chrono::steady_clock::now();
  tk::Status st = load(kept);
  s = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
  return st;
}

int main(int argc, char** argv) {
  auto args = tk::parse_command_line(kInfo, argc, argv);
  timed("edge_list", args[0], [&](double& s) {
    tk::GraphStore edges;
    return clocked(s, edges, [&](tk::GraphStore& g) { return tk::Readin_Graph(args[0], g); });
  });
  timed("index", args[1], [&](double& s) {
    tk::GraphStore g;
    return clocked(s, g, [&](tk::GraphStore& g) { return tk::Readin_index(args[1], g); });
  });
  tk::GraphStore gs;
  tk::check(kInfo, tk::Readin_index(args[1], gs));
#ifdef __GLIBC__
  malloc_trim(0);
#endif
  timed("keywords", args[2], [&](double& s) {
    tk::KeywordStore ks;
    return clocked(s, ks, [&](tk::KeywordStore& k) { return tk::Readin_keyword(args[2], gs, tk::kQueryKeywordLimit, k); });
  });
  timed("attr_index", args[3], [&](double& s) {
    tk::AttrTruss at;
    return clocked(s, at, [&](tk::AttrTruss& a) { return tk::Read_AttrIndex(args[3], gs, a); });
  });
  timed("queries", args[4], [&](double& s) {
    struct Lists {
      QueryTable Q, W;
    } q;
    return clocked(s, q, [&](Lists& l) { return tk::Readin_query(args[4], l.Q, l.W); });
  });
  return 0;
}
