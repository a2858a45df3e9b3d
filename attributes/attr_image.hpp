// The binary image of an attribute index: every listed vertex pair with its
// (keyword, trussness) run, as Read_AttrIndex settles it. The pairs, not the
// edge ids, make the image independent of the structure index it goes with,
// so a text attribute index converts on its own; loading matches the sorted
// pairs against the graph's adjacency, one walk and no lookups. Items of a
// vertex paired with itself, never an edge, are left out of a converted image.
#pragma once

#include <cstdint>
#include <string>

#include "attributes/attr_index.hpp"
#include "attributes/attr_truss.hpp"
#include "graph/graph_store.hpp"
#include "graph/textio.hpp"

namespace tk {

// Writes the image of `at`, the trussness table of the edges of `gs`, with
// the header value `largest_keyword`.
Status Write_attr_image(const GraphStore& gs, const AttrTruss& at, int64_t largest_keyword, const std::string& path);
// The same into an output opened before the work, which is left finished
// (complete and on disk under its temporary name) for the caller to commit
// together with the run's other outputs.
Status Write_attr_image(const GraphStore& gs, const AttrTruss& at, int64_t largest_keyword, OutFile& out);

// Reads the attribute index text at `path` without the graph (every pair it
// lists counts as an edge) and writes its image.
Status Convert_attr_index(const std::string& path, const std::string& image_path);

// Reads the image from `in` (not yet read from) for the graph `gs`, as
// Read_AttrIndex does the text: a pair that is not an edge is skipped and its
// items counted; a vertex id beyond the graph is refused. An image that is
// truncated, of another version, corrupt or inconsistent is refused with a
// message naming the file and what is wrong, and `at` is left empty. The
// runs and items are used where they lie in the image (see AttrTruss); the
// checks and the matching run on `threads` threads where the image is large.
Status Read_attr_image(InputFile& in, const GraphStore& gs, AttrTruss& at, AttrIndexFound& found, int threads = 1);
// A thread for every so many records (see image_team): on fewer, starting
// the others costs more than they save.
inline constexpr uint64_t kAttrImagePerThread = uint64_t{1} << 21;
// The same with a thread for every `per_thread` records, for tests that
// deal a small image out.
Status Read_attr_image(InputFile& in, const GraphStore& gs, AttrTruss& at, AttrIndexFound& found, int threads,
                       uint64_t per_thread);

}  // namespace tk
