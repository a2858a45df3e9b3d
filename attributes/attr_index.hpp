// Keyword truss decomposition, the attribute index writer and its reader.
#pragma once

#include <string>

#include "attributes/attr_truss.hpp"
#include "attributes/keyword_store.hpp"
#include "graph/graph_store.hpp"
#include "graph/textio.hpp"

namespace tk {

// Writes the attribute index at `path`: header kwn, then one block per keyword
// id 0..kwn that some vertex carries (see keyword_truss_decompostion), and
// fills `at` with the trussness computed. Uses gs.sup as work space.
Status Construct_index(GraphStore& gs, const KeywordStore& ks, const std::string& path, AttrTruss& at);

enum class AttrReader { kAttrIndex, kAttrQuery };

// Loads an attribute index into `at` (replacing what it held). Reads every
// block present up to the end of the file. An item whose pair is not an edge
// is skipped (attr_index prints "Non Existing Attribute Edges." for it);
// any other malformed content is refused with a message naming the line.
Status Read_AttrIndex(const std::string& path, const GraphStore& gs, AttrTruss& at, AttrReader who);
Status Read_AttrIndex_text(std::string_view text, const std::string& name, const GraphStore& gs, AttrTruss& at,
                           AttrReader who);

}  // namespace tk
