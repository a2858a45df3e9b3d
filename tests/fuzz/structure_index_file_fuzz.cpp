// The structure-index loader on a file of arbitrary bytes: what the programs
// open, so the binary image, the text and either one compressed are all
// reached, told apart by their first bytes as a program tells them apart.
#include "fuzz_common.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tk::fuzz::quiet_stdout();
  tk::fuzz::input_file();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tk::GraphStore gs;
  tk::IndexFound found;
  tk::Readin_index(tk::fuzz::input_file().hold(tk::fuzz::with_checksums_fixed(data, size)), gs, found, tk::fuzz::kLimit);
  return 0;
}
