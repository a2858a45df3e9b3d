// Benchmark companion: igraph's trussness of an edge list, for comparison
// with struct_index on the same file. Not part of the toolkit.
//
//   igraph_truss EDGELIST [HISTOGRAM]
//
// Reads the pairs with igraph's own edge-list reader, drops self-loops and
// repeats (igraph_trussness wants a simple graph; the pipeline drops them
// too), and times the igraph_trussness call alone. Prints key=value lines;
// HISTOGRAM, when given, receives "trussness count" lines.
#include <igraph.h>

#include <chrono>
#include <cstdio>
#include <map>

static double since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: igraph_truss EDGELIST [HISTOGRAM]\n");
    return 2;
  }
  auto t0 = std::chrono::steady_clock::now();
  FILE* f = std::fopen(argv[1], "r");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  igraph_t g;
  if (igraph_read_graph_edgelist(&g, f, 0, IGRAPH_UNDIRECTED) != IGRAPH_SUCCESS) return 1;
  std::fclose(f);
  const double read_s = since(t0);

  auto t1 = std::chrono::steady_clock::now();
  igraph_bool_t simple = false;
  igraph_is_simple(&g, &simple);
  if (!simple) igraph_simplify(&g, true, true, nullptr);
  const double simplify_s = since(t1);

  igraph_vector_int_t tr;
  igraph_vector_int_init(&tr, 0);
  auto t2 = std::chrono::steady_clock::now();
  if (igraph_trussness(&g, &tr) != IGRAPH_SUCCESS) return 1;
  const double truss_s = since(t2);

  std::map<long, long> hist;
  const long m = static_cast<long>(igraph_vector_int_size(&tr));
  long maxt = 0;
  for (long i = 0; i < m; ++i) {
    const long t = static_cast<long>(VECTOR(tr)[i]);
    ++hist[t];
    if (t > maxt) maxt = t;
  }
  if (argc > 2) {
    FILE* h = std::fopen(argv[2], "w");
    if (!h) {
      std::perror(argv[2]);
      return 1;
    }
    for (auto [t, c] : hist) std::fprintf(h, "%ld %ld\n", t, c);
    std::fclose(h);
  }
  std::printf("vertices=%ld\nedges=%ld\nmax_truss=%ld\nread_s=%.4f\nsimplify_s=%.4f\ntruss_s=%.4f\ntotal_s=%.4f\n",
              static_cast<long>(igraph_vcount(&g)), m, maxt, read_s, simplify_s, truss_s, since(t0));
  igraph_vector_int_destroy(&tr);
  igraph_destroy(&g);
  return 0;
}
