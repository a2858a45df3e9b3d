// What the reader targets share: the input as text, console lines kept off
// the terminal, and the example graph that the keyword, attribute and query
// readers are read against.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "graph/edge_list.hpp"
#include "graph/graph_store.hpp"
#include "graph/image_file.hpp"
#include "graph/structure_index.hpp"
#include "graph/truss_decomposition.hpp"

namespace tk::fuzz {

// Tables are refused past this, as a program refuses them past the
// machine's memory. Well below the fuzzer's own 2 GB limit: a run that
// zeroes hundreds of megabytes for every input would test little else.
constexpr MemoryLimit kLimit{32u << 20};

inline std::string_view text_of(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Nothing the readers use should print; if something does, millions of lines
// would be the whole cost of a run.
inline void quiet_stdout() {
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
}

inline void check(const Status& st) {
  if (st.ok()) return;
  std::fprintf(stderr, "%s\n", st.error.c_str());
  std::abort();
}

// The bundled example's graph as the programs load it, from its structure
// index, made once: its ids are those of the example's keyword, attribute and
// query files, which seed the corpora.
inline GraphStore& example_graph() {
  static GraphStore* gs = [] {
    GraphStore built;
    check(Readin_Graph(TK_EXAMPLE_EDGES, built));
    truss_decompostion(built);
    char path[] = "/tmp/fuzz-example-XXXXXX";
    int fd = ::mkstemp(path);
    if (fd < 0) std::abort();
    ::close(fd);
    check(Index_Output(built, path));
    auto* g = new GraphStore;
    check(Readin_index(path, *g));
    ::unlink(path);
    return g;
  }();
  return *gs;
}

// Mutated images nearly always fail their checksums, which would keep the
// fuzzer at the container's door; for every other input (an even size) the
// image's size field and checksums are made to match what it holds, so the
// loader's own checks of the tables are reached too.
inline std::string with_checksums_fixed(const uint8_t* data, size_t size) {
  std::string b(reinterpret_cast<const char*>(data), size);
  if (size % 2 || image_kind(b) == ImageKind::kNone || size < 32) return b;
  auto u32 = [&](size_t at) { uint32_t v; std::memcpy(&v, b.data() + at, 4); return v; };
  auto u64 = [&](size_t at) { uint64_t v; std::memcpy(&v, b.data() + at, 8); return v; };
  const uint64_t nsec = u32(12), nval = u32(28);
  const uint64_t head = 32 + 8 * nval + 24 * nsec;
  if (head > size) return b;
  const uint64_t whole = size;
  std::memcpy(b.data() + 16, &whole, 8);
  for (uint64_t i = 0; i < nsec; ++i) {
    const size_t e = 32 + 8 * nval + 24 * i;
    const uint64_t offset = u64(e), count = u64(e + 8), rsize = u32(e + 16);
    if (offset > size || (rsize && count > (size - offset) / rsize)) continue;
    const uint32_t crc = image_crc(b.data() + offset, count * rsize);
    std::memcpy(b.data() + e + 20, &crc, 4);
  }
  std::memset(b.data() + 24, 0, 4);
  const uint32_t crc = image_crc(b.data(), head);
  std::memcpy(b.data() + 24, &crc, 4);
  return b;
}

// One file in memory that holds each input in turn, for the loaders that
// open a path (and map, peek or decompress what they find there).
class InputHolder {
 public:
  InputHolder() {
    fd_ = ::memfd_create("fuzz-input", 0);
    if (fd_ < 0) std::abort();
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  const std::string& hold(std::string_view bytes) {
    const char* data = bytes.data();
    const size_t size = bytes.size();
    if (::ftruncate(fd_, 0) != 0) std::abort();
    size_t done = 0;
    while (done < size) {
      ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
      if (n <= 0) std::abort();
      done += static_cast<size_t>(n);
    }
    return path_;
  }

 private:
  int fd_ = -1;
  std::string path_;
};

inline InputHolder& input_file() {
  static InputHolder* holder = new InputHolder;
  return *holder;
}

}  // namespace tk::fuzz
