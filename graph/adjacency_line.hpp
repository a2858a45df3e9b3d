// The vertex line that both index files share: "v<TAB>u t<TAB>u t<TAB>...-1".
#pragma once

#include <cstdint>
#include <span>

#include "graph/graph_store.hpp"
#include "graph/textio.hpp"

namespace tk {

// Writes v's line with `items` (neighbour in .u, trussness in .eid) from the
// last to the first: the items are kept in peel order, and the files list
// them in reverse, so that trussness never increases along a line. `Out` is
// an OutFile, or a text block with the same put and put_int.
template <class Out>
void put_adjacency_line(Out& out, int32_t v, std::span<const endpoint> items) {
  out.put_int(v);
  out.put('\t');
  for (size_t j = items.size(); j-- > 0;) {
    out.put_int(items[j].u);
    out.put(' ');
    out.put_int(items[j].eid);
    out.put('\t');
  }
  out.put("-1\n");
}

}  // namespace tk
