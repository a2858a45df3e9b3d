// The attribute index file: its writer, which runs the keyword truss
// decomposition keyword by keyword, and its reader.
#pragma once

#include <cstdint>
#include <string>

#include "attributes/attr_truss.hpp"
#include "attributes/keyword_store.hpp"
#include "graph/graph_store.hpp"
#include "graph/textio.hpp"

namespace tk {

// Writes the attribute index at `path`: header kwn, then one block per keyword
// id 0..kwn that some vertex carries (see keyword_truss_decompostion), and
// fills `at` with the trussness computed. Keywords are decomposed on
// `threads` threads; the file and the table are the same for any number.
// Blocks finished before the file reaches them wait in memory up to
// `backlog` bytes (0: about twice the size of the graph's tables), beyond which
// the threads make the file's next block first. Prints nothing.
Status Construct_index(const GraphStore& gs, const KeywordStore& ks, const std::string& path, AttrTruss& at,
                       int threads = 1, size_t backlog = 0);
// The same without keeping the table, for a caller that reads the file back:
// the results are then never held twice.
Status Construct_index(const GraphStore& gs, const KeywordStore& ks, const std::string& path, int threads = 1);
// The same into an output opened before the work, which is left written out
// (complete under its temporary name, not yet synced: OutFile::write_out)
// for the caller to commit together with the run's other outputs.
Status Construct_index(const GraphStore& gs, const KeywordStore& ks, OutFile& out, int threads = 1);
Status Construct_index(const GraphStore& gs, const KeywordStore& ks, OutFile& out, AttrTruss& at, int threads = 1);

// What a load found, for the program to report (also when it then fails).
struct AttrIndexFound {
  int64_t largest_keyword = 0;  // the header
  int64_t skipped = 0;          // items whose vertex pair is not an edge of the graph
};

// Loads an attribute index into `at` (replacing what it held). Reads every
// block present up to the end of the file. An item whose pair is not an edge
// is skipped and counted; any other malformed content is refused with a
// message naming the line. The file is line-based: the header line holds
// the largest keyword id, a block line "x c", and each vertex line lists
// its items and its -1 on that line. Prints nothing. A text in the writer's
// own layout is read in pieces on `threads` threads; the table, the findings
// and any message are the same for any number. An image is checked and
// matched to the graph on `threads` threads where it is large.
Status Read_AttrIndex(const std::string& path, const GraphStore& gs, AttrTruss& at, AttrIndexFound& found,
                      int threads = 1);
Status Read_AttrIndex_text(std::string_view text, const std::string& name, const GraphStore& gs, AttrTruss& at,
                           AttrIndexFound& found, int threads = 1);
// The same for a caller with nothing to report.
// Read_AttrIndex_text without its fast way for the writer's own layout: the
// plain reader that the fast one falls back to, kept as its oracle.
Status Read_AttrIndex_text_plain(std::string_view text, const std::string& name, const GraphStore& gs, AttrTruss& at,
                                 AttrIndexFound& found);
Status Read_AttrIndex(const std::string& path, const GraphStore& gs, AttrTruss& at);
Status Read_AttrIndex_text(std::string_view text, const std::string& name, const GraphStore& gs, AttrTruss& at);

}  // namespace tk
