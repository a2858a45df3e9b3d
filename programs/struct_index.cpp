// struct_index EDGELIST INDEX: trussness of every edge, written as the
// structure index.
#include <cstdio>
#include <ctime>

#include "graph/cli.hpp"
#include "graph/memory_guard.hpp"
#include "graph/edge_list.hpp"
#include "graph/index_image.hpp"
#include "graph/same_file.hpp"
#include "graph/structure_index.hpp"
#include "graph/truss_decomposition.hpp"

// Turns an edge list into a structure index, with a binary image beside it on request. A single
// graph store carries the work: reading fills it, the decomposition works on it in place, and the
// two writers read the result. The outputs are opened first and committed last, after everything
// has been written to them.
static const tk::Option kOptions[] = {
    tk::kMaxMemoryOption,
    tk::kQuietOption,
    tk::kThreadsOption,
    {.kind = tk::Option::kText,
     .name = "image",
     .value = "IMAGE",
     .help = "also write the binary image of INDEX at IMAGE, which every reader of\n"
             "INDEX accepts in its place and loads without parsing"},
};

static const tk::ProgramInfo kInfo{
    "struct_index", "EDGELIST INDEX",
    "Computes the trussness of every edge of an undirected graph and writes the structure index.\n"
    "\n"
    "  EDGELIST  one pair of vertex ids (non-negative integers) per line, nothing else on it;\n"
    "            self-loops and repeated pairs are dropped; lines starting with # or % are comments\n"
    "  INDEX     output: header \"maxid m dmax maxsup maxtruss\", then per vertex with edges\n"
    "            \"v<TAB>u t<TAB>u t<TAB>...-1\" (neighbour, trussness), trussness non-increasing\n"
    "\n"
    "The reading, the support counting, the filing of the edges and the peeling run on\n"
    "--threads threads (1: the plain sequential run); the peeling keeps the one order, and the\n"
    "index is the same at any count.\n"
    "Prints the processor time of decomposition and writing (of every thread). Exit status 0\n"
    "on success, 1 on unreadable or malformed input, 2 on a wrong command line.\n",
    2,
    kOptions};

// The image holds the store as a reader of the text index builds it.
static tk::Status write_image(const tk::GraphStore& gs, tk::OutFile& out) {
  // The given store is left unchanged; a second one is filled from it and written, so both are
  // held in memory during this step.
  tk::GraphStore loaded;
  tk::IndexFound found;
  tk::index_as_loaded(gs, loaded, found);
  return tk::Write_index_image(loaded, found, out);
}

// The outputs, opened before the work so that an unwritable one fails first.
static void open_outputs(const tk::Args& args, tk::OutFile& index, tk::OutFile& image) {
  // The image path takes part in the comparison only when it was given. Both outputs go into one
  // call so that they are compared with each other as well as with the edge list.
  if (args.given("image"))
    tk::refuse_same_files(kInfo, {{"EDGELIST", args[0]}}, {{"INDEX", args[1]}, {"IMAGE", args.text("image")}});
  else
    tk::refuse_same_files(kInfo, {{"EDGELIST", args[0]}}, {{"INDEX", args[1]}});
  tk::check(kInfo, index.open(args[1]));
  if (args.given("image")) tk::check(kInfo, image.open(args.text("image")));
}

int main(int argc, char** argv) {
  auto args = tk::parse_command_line(kInfo, argc, argv);
  const tk::MemoryLimit limit = tk::memory_limit(kInfo, args);
  tk::OutFile index, image;
  open_outputs(args, index, image);
  tk::GraphStore gs;
  tk::step(args, "reading the edge list", [&] { return tk::Readin_Graph(args[0], gs, limit, tk::thread_count(args)); });
  // The clock starts after the edge list is read, so the printed time covers the decomposition,
  // the writing of the index and any image, and the commit.
  std::clock_t t0 = std::clock();
  // tk::step expects a status from its work, and the decomposition supplies none here, so a
  // default one is returned to report success.
  tk::step(args, "truss decomposition", [&] {
    tk::truss_decompostion(gs, tk::thread_count(args));
    return tk::Status{};
  });
  tk::step(args, "writing the structure index", [&] { return tk::Index_Output(gs, index); });
  if (args.given("image")) tk::step(args, "writing the image", [&] { return write_image(gs, image); });
  // Committing waits until both files are written. With an image the two are committed in one
  // call, so that a new index is not deliberately paired with an old image.
  tk::check(kInfo, args.given("image") ? tk::commit_together({&index, &image}) : index.commit());
  std::printf("Finish: Structure-Index-Construction.\nRunning Time=%s s\n", tk::seconds_text(tk::seconds_since(t0)).c_str());
  return 0;
}
