// The attribute-index reader on arbitrary bytes, against the example graph.
#include "attributes/attr_index.hpp"
#include "fuzz_common.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tk::fuzz::quiet_stdout();
  tk::fuzz::example_graph();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tk::AttrTruss at;
  tk::AttrIndexFound found;
  tk::Read_AttrIndex_text(tk::fuzz::text_of(data, size), "attr.idx", tk::fuzz::example_graph(), at, found);
  return 0;
}
