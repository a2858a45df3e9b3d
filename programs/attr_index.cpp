// attr_index INDEX KEYWORDS ATTRINDEX: the trussness of every edge inside
// each keyword's subgraph, written as the attribute index and read back.
#include <cstdio>
#include <ctime>
#include <thread>

#include "attributes/attr_image.hpp"
#include "attributes/attr_index.hpp"
#include "graph/cli.hpp"
#include "graph/image_file.hpp"
#include "graph/memory_guard.hpp"
#include "graph/same_file.hpp"
#include "graph/structure_index.hpp"

static const tk::Option kOptions[] = {
    tk::kMaxMemoryOption,
    tk::kQuietOption,
    tk::kThreadsOption,
    {.kind = tk::Option::kText,
     .name = "image",
     .value = "IMAGE",
     .help = "also write the binary image of ATTRINDEX at IMAGE, which every reader of\n"
             "ATTRINDEX accepts in its place and loads without parsing"},
};

static const tk::ProgramInfo kInfo{
    "attr_index", "INDEX KEYWORDS ATTRINDEX",
    "Computes, for every keyword, the trussness of each edge whose two endpoints both carry the\n"
    "keyword, and writes the attribute index.\n"
    "\n"
    "  INDEX      structure index written by struct_index\n"
    "  KEYWORDS   R, then R records \"v c k1 .. kc\", one per line: vertex v (0..maxid) carries\n"
    "             keywords k1..kc (0..1000000); a vertex may have several records\n"
    "  ATTRINDEX  output: header \"largest keyword id\", then per keyword x in use a line \"x c\"\n"
    "             and one line per vertex v of x (c lines, keyword-file order):\n"
    "             \"v<TAB>w t<TAB>...-1\" for each edge to a larger w in x's subgraph, with its\n"
    "             trussness t there, trussness non-increasing\n"
    "\n"
    "Keywords are decomposed side by side on --threads threads (1: the plain sequential run);\n"
    "the index is the same at any count.\n"
    "Prints the processor time of construction and reading back (of every thread). Exit status\n"
    "0 on success, 1 on unreadable or malformed input (\"Y out of bound.\" for a keyword id\n"
    "out of range), 2 on a wrong command line.\n",
    3,
    kOptions};

static constexpr int32_t kKeywordLimit = tk::kIndexKeywordLimit;

// The largest vertex id named by the header line of a text index, -1 for
// an image, standard input or a header that does not start so.
static int64_t header_maxid(const std::string& path) {
  if (path == "-") return -1;
  tk::InputFile in;
  tk::ImageKind kind;
  std::string_view head;
  if (!tk::open_input(path, in, kind).ok() || kind != tk::ImageKind::kNone || !in.peek(32, head).ok()) return -1;
  tk::IntReader rd(head, path);
  int64_t v = -1;
  return rd.next(v) == tk::IntReader::kInt && v >= 0 && v < INT32_MAX ? v : -1;
}

// The loaders print nothing; the program's console lines are printed here
// from what they found, in the order of the loads. The keyword file needs
// only the number of vertices, which a text index names on its first line:
// with threads to spare it is read beside the index, and again after it in
// the rare case that the index holds another number than its first line
// promised. A guard on that number comes first, so that nothing is sized by
// it before the index's own guard would refuse it.
static void load_inputs(const tk::Args& args, tk::GraphStore& gs, tk::KeywordStore& ks, tk::MemoryLimit limit) {
  const int64_t maxid = tk::thread_count(args) > 1 ? header_maxid(args[0]) : -1;
  tk::GraphStore sized;  // the vertex count alone, as the keyword reader reads it
  sized.n = static_cast<int32_t>(maxid + 1);
  tk::KeywordsFound kw_found;
  tk::Status kw_st;
  std::thread keywords;
  const bool ahead = maxid >= 0 && tk::guard_vertex_tables(args[0], maxid, tk::kIndexBytesPerVertex, limit).ok();
  if (ahead)
    keywords = std::thread([&] { kw_st = tk::Readin_keyword(args[1], sized, kKeywordLimit, ks, kw_found); });
  tk::IndexFound found;
  tk::Status st = tk::attempt(args, "loading the structure index",
                              [&] { return tk::Readin_index(args[0], gs, found, limit, tk::thread_count(args)); });
  if (ahead) keywords.join();
  tk::check(kInfo, st);
  std::puts(found.complete() ? "Completed Index." : "****Index_ERROR.****");
  if (!ahead || gs.n != sized.n) {
    ks = tk::KeywordStore{};
    kw_st = tk::attempt(args, "loading the keywords",
                        [&] { return tk::Readin_keyword(args[1], gs, kKeywordLimit, ks, kw_found); });
  }
  if (kw_found.out_of_bound) std::puts("Y out of bound.");
  tk::check(kInfo, kw_st);
}

// With an image to write, the table is kept from the construction for it.
static void construct(const tk::Args& args, const tk::GraphStore& gs, const tk::KeywordStore& ks, tk::OutFile& out, tk::OutFile* image) {
  if (!image) {
    tk::step(args, "keyword truss decomposition", [&] { return tk::Construct_index(gs, ks, out, tk::thread_count(args)); });
    return;
  }
  tk::AttrTruss at;
  tk::step(args, "keyword truss decomposition", [&] { return tk::Construct_index(gs, ks, out, at, tk::thread_count(args)); });
  tk::step(args, "writing the image", [&] { return tk::Write_attr_image(gs, at, ks.kwn, *image); });
}

// Commits the outputs and reads the index just written back, as the query
// program will. The bytes are read from the temporary, opened before the
// commit renames it, while the commit syncs them: the sync is the disk's
// work, the reading the processors'. The commit's outcome comes first, as
// when one follows the other.
static void commit_and_read_back(const tk::Args& args, tk::OutFile& attr_index, tk::OutFile* image,
                                 const tk::GraphStore& gs) {
  auto commit = [&] { return image ? tk::commit_together({&attr_index, image}) : attr_index.commit(); };
  // A FIFO, a device or standard output cannot be read back.
  if (!attr_index.regular()) {
    tk::check(kInfo, commit());
    return;
  }
  tk::AttrTruss attr_truss;
  tk::AttrIndexFound found;
  tk::Status committed;
  tk::Status st = tk::attempt(args, "reading the attribute index back", [&] {
    tk::FileBytes text;
    tk::Status opened = tk::load_text(attr_index.written_path(), "an attribute index", text);
    std::thread syncing([&] { committed = commit(); });
    if (opened.ok()) opened = tk::Read_AttrIndex_text(text.view(), args[2], gs, attr_truss, found, tk::thread_count(args));
    syncing.join();
    return opened;
  });
  tk::check(kInfo, committed);
  for (int64_t i = 0; i < found.skipped; ++i) std::puts("Non Existing Attribute Edges.");
  tk::check(kInfo, st);
}

int main(int argc, char** argv) {
  auto args = tk::parse_command_line(kInfo, argc, argv);
  const tk::MemoryLimit limit = tk::memory_limit(kInfo, args);
  const std::string& image_path = args.text("image");
  if (args.given("image"))
    tk::refuse_same_files(kInfo, {{"INDEX", args[0]}, {"KEYWORDS", args[1]}},
                          {{"ATTRINDEX", args[2]}, {"IMAGE", image_path}});
  else
    tk::refuse_same_files(kInfo, {{"INDEX", args[0]}, {"KEYWORDS", args[1]}}, {{"ATTRINDEX", args[2]}});
  tk::OutFile attr_index, image;  // opened first: an unwritable output fails before the work
  tk::check(kInfo, attr_index.open(args[2]));
  if (args.given("image")) tk::check(kInfo, image.open(image_path));
  tk::GraphStore gs;
  tk::KeywordStore ks;
  load_inputs(args, gs, ks, limit);
  std::clock_t t0 = std::clock();
  construct(args, gs, ks, attr_index, args.given("image") ? &image : nullptr);
  ks = tk::KeywordStore{};  // not needed by the read-back, which holds the file's text
  commit_and_read_back(args, attr_index, args.given("image") ? &image : nullptr, gs);
  std::printf("Finish: Attribute-Index-Construction.\nRunning Time=%s s\n",
              tk::seconds_text(tk::seconds_since(t0)).c_str());
  return 0;
}
