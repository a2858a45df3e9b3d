// Helpers shared by the test programs: temporary folders, running the
// programs, small graphs.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "graph/graph_store.hpp"

namespace tk::test {

// Every member of the store, as bytes: equal strings, equal stores.
std::string store_bytes(const GraphStore& gs);

// Text edits for tables of damaged or re-laid-out files: the lines of a
// text (each with its line break), lines joined back, and `from` replaced by
// `to` (the first time, or everywhere).
std::vector<std::string> lines_of(const std::string& text);
std::string joined(const std::vector<std::string>& lines);
std::string replaced(std::string s, const std::string& from, const std::string& to, bool all);

// A fresh folder under the build tree, removed with everything in it.
struct TempDir {
  std::string path;
  TempDir();
  ~TempDir();
  std::string file(const std::string& name) const { return path + "/" + name; }
};

void write_text(const std::string& path, const std::string& text);
std::string read_text(const std::string& path);

struct RunResult {
  int status = -1;
  std::string out, err;
};
// Runs one of the built programs (struct_index, attr_index, attr_query, or a
// tool) with the arguments, capturing standard output and error.
RunResult run_program(const std::string& program, const std::vector<std::string>& args);

// attr_query's warnings ("warning: query N: what" lines of standard error)
// per query, entry N-1 for query N: each query's sentences joined by "; ",
// as the JSON of an answer carries them ("" for a query without any).
std::vector<std::string> warnings_by_query(const std::string& err, size_t queries);

// `text` compressed as one gzip member (zlib's default level).
std::string gzip_bytes(const std::string& text);

// Folder of the shared real data sets, or "" when it is absent.
std::string shared_data_dir();

// Random graphs G(n, p) for oracle checks, in random order and orientation,
// drawn from the generators' own stream so that a seed gives the same graph
// with every compiler and standard library.
std::vector<std::pair<int, int>> random_graph(int n, double p, unsigned seed);
std::string edge_text(const std::vector<std::pair<int, int>>& edges);

#ifdef TK_HAVE_IGRAPH
// igraph's trussness of every edge of the simple graph given by `edges`
// (distinct pairs, no loops), in the order of `edges`.
std::vector<int> igraph_truss(int n, const std::vector<std::pair<int, int>>& edges);
#endif

}  // namespace tk::test
