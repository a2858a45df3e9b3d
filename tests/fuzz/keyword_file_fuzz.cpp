// The keyword-file reader on arbitrary bytes, against the example graph,
// with either program's keyword range.
#include "attributes/keyword_store.hpp"
#include "fuzz_common.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tk::fuzz::quiet_stdout();
  tk::fuzz::example_graph();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tk::KeywordStore ks;
  tk::KeywordsFound found;
  const int32_t limit = size % 2 ? tk::kIndexKeywordLimit : tk::kQueryKeywordLimit;
  tk::Readin_keyword_text(tk::fuzz::text_of(data, size), "keywords.txt", tk::fuzz::example_graph(), limit, ks, found);
  return 0;
}
