// The structure-index reader on arbitrary bytes.
#include "fuzz_common.hpp"
#include "graph/structure_index.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tk::fuzz::quiet_stdout();
  return 0;
}

// The store and findings are new for each input, and the returned status is ignored: a refused
// index is a normal result here.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tk::GraphStore gs;
  tk::IndexFound found;
  tk::Readin_index_text(tk::fuzz::text_of(data, size), "struct.idx", gs, found, tk::fuzz::kLimit);
  return 0;
}
