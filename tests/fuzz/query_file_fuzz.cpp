// The query-file reader on arbitrary bytes.
#include "fuzz_common.hpp"
#include "query/query_file.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tk::fuzz::quiet_stdout();
  return 0;
}

// Each input gets fresh lists, so no state carries over; the status is dropped because refusing an
// input is a normal result.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tk::QueryLists Q, W;
  tk::Readin_query_text(tk::fuzz::text_of(data, size), "queries.txt", Q, W);
  return 0;
}
