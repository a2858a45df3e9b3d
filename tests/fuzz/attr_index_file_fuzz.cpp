// The attribute-index loader on a file of arbitrary bytes, against the
// example graph: the binary image, the text and either one compressed.
#include "attributes/attr_index.hpp"
#include "fuzz_common.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tk::fuzz::quiet_stdout();
  tk::fuzz::example_graph();
  tk::fuzz::input_file();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tk::AttrTruss at;
  tk::AttrIndexFound found;
  tk::Read_AttrIndex(tk::fuzz::input_file().hold(tk::fuzz::with_checksums_fixed(data, size)), tk::fuzz::example_graph(), at, found);
  return 0;
}
