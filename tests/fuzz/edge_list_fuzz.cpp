// The edge-list reader on arbitrary bytes; a graph it accepts is decomposed,
// so that what the reader builds is also what the decomposition can walk.
#include "fuzz_common.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tk::fuzz::quiet_stdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tk::GraphStore gs;
  if (tk::Readin_Graph_text(tk::fuzz::text_of(data, size), "edges.txt", gs, tk::fuzz::kLimit).ok()) tk::truss_decompostion(gs);
  return 0;
}
