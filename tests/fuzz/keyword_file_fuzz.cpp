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
  bool out_of_bound = false;
  const auto who = size % 2 ? tk::KeywordReader::kAttrIndex : tk::KeywordReader::kAttrQuery;
  tk::Readin_keyword_text(tk::fuzz::text_of(data, size), "keywords.txt", tk::fuzz::example_graph(), ks, who,
                          out_of_bound);
  return 0;
}
