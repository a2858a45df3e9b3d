// The binary image of a structure index: the graph store exactly as
// Readin_index builds it from the text, so that loading is mapping the file
// and checking it: the store's tables then lie in the mapping.
#pragma once

#include <string>

#include "graph/graph_store.hpp"
#include "graph/structure_index.hpp"
#include "graph/textio.hpp"

namespace tk {

// Writes the image of `gs`, a store loaded by Readin_index (which `found`
// describes), at `path`.
Status Write_index_image(const GraphStore& gs, const IndexFound& found, const std::string& path);
// The same into an output opened before the work, which is left finished
// (complete and on disk under its temporary name) for the caller to commit
// together with the run's other outputs.
Status Write_index_image(const GraphStore& gs, const IndexFound& found, OutFile& out);

// The store and the report that Readin_index gives for the text Index_Output
// writes of `gs` (a store after truss decomposition), built without the text.
void index_as_loaded(const GraphStore& gs, GraphStore& loaded, IndexFound& found);

// Reads the image from `in` (not yet read from) into `gs` and `found`. An
// image that is truncated, of another version, corrupt or inconsistent is
// refused with a message naming the file and what is wrong, and `gs` is
// left empty. The checks run on `threads` threads.
Status Read_index_image(InputFile& in, GraphStore& gs, IndexFound& found, int threads = 1);

}  // namespace tk
