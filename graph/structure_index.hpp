// The structure index file: the graph with every edge's trussness.
#pragma once

#include <string>

#include "graph/graph_store.hpp"
#include "graph/memory_guard.hpp"
#include "graph/textio.hpp"

namespace tk {

// Writes the header "n-1 m dmax maxsup maxtruss" and one line per vertex with
// edges: "v\t" then its `inde` entries from last to first as "u t\t", then "-1".
Status Index_Output(const GraphStore& gs, const std::string& path);
// The same into an output opened before the work, which is left finished
// (complete and on disk under its temporary name) for the caller to commit
// together with the run's other outputs.
Status Index_Output(const GraphStore& gs, OutFile& out);

// What a load found, for the program to report: the header (once it has been
// read, also when the body is then refused) and the edges of the body.
struct IndexFound {
  bool header = false;        // the five header values were read
  size_t header_line = 0;     // the text's header line; 0 for an image
  int32_t maxid = 0;          // the header's largest vertex id
  int64_t header_edges = 0;   // the header's m / 2
  int64_t edges = 0;          // distinct edges in the body
  bool complete() const { return header && edges == header_edges; }
};

// Loads a structure index into `gs` (n, m, dmax, maxsup, maxtruss, g, eset,
// eg, truss; sup allocated). Edge ids follow first appearance in the file.
// Prints nothing. A body with fewer edges than the header announces is kept
// (m becomes twice the edges read; `found` tells); malformed input is
// refused with a message naming the line. The header is one line of five
// values, and each vertex line lists its items and its -1 on that line
// (a file that ends inside a line keeps what the line listed). A trussness
// above the header's maxtruss, a maxtruss above the vertex count, and an m
// that the file's size cannot hold are refused before anything is sized
// from them.
// A header's largest id whose per-vertex tables would not fit in `limit` is
// refused before they are allocated.
// A text in the writer's own layout is parsed in pieces on `threads` threads,
// and an image checked on them; the store, the findings and any message are
// the same for any number.
Status Readin_index(const std::string& path, GraphStore& gs, IndexFound& found, MemoryLimit limit = {},
                    int threads = 1);
Status Readin_index_text(std::string_view text, const std::string& name, GraphStore& gs, IndexFound& found,
                         MemoryLimit limit = {}, int threads = 1);
// Readin_index_text without its fast way for the writer's own layout: the
// plain reader that the fast one falls back to, kept as its oracle.
Status Readin_index_text_plain(std::string_view text, const std::string& name, GraphStore& gs, IndexFound& found);
// The same for a caller with nothing to report.
Status Readin_index(const std::string& path, GraphStore& gs);
Status Readin_index_text(std::string_view text, const std::string& name, GraphStore& gs);

}  // namespace tk
