/*
 * Estimates the bytes that tables would take and compares them with a limit, so that a caller can
 * refuse an input before allocating anything for it. memory_limit reads the limit from the command
 * line, and limit_bytes turns a limit of 0 into the machine's memory whenever a guard asks. Each
 * guard returns an empty Status when the tables fit, or else a failure whose message gives both
 * the need and the limit. No state is kept between calls.
 */
#include "graph/memory_guard.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <charconv>

#include "graph/cli.hpp"

namespace tk {

uint64_t machine_memory() {
  long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
  // sysconf gives -1 for what it cannot tell. The memory then counts as unbounded, and only the
  // address-space limit below can lower it.
  uint64_t mem = pages > 0 && page > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(page) : UINT64_MAX;
  struct rlimit rl{};
  if (::getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < mem) mem = rl.rlim_cur;
  return mem;
}

MemoryLimit memory_limit(const ProgramInfo& info, const Args& args) {
  MemoryLimit limit;
  // parse_bytes refuses a size of 0, so a limit that was given cannot be mistaken for the 0 that
  // stands for none.
  if (args.given(kMaxMemoryOption.name) && !parse_bytes(args.text(kMaxMemoryOption.name), limit.bytes))
    usage_error(info, "--max-memory: a size such as 512M or 8G expected, found '" +
                          args.text(kMaxMemoryOption.name) + "'");
  return limit;
}

uint64_t limit_bytes(MemoryLimit limit) { return limit.bytes ? limit.bytes : machine_memory(); }

namespace {
std::string limit_text(MemoryLimit limit) {
  return limit.bytes ? bytes_text(limit.bytes) + " allowed by --max-memory"
                     : bytes_text(machine_memory()) + " of memory of this machine";
}
}  // namespace

Status guard_vertex_tables(const std::string& where, int64_t maxid, uint64_t bytes_per_vertex, MemoryLimit limit) {
  if (maxid < 0) return {};
  // Ids 0..maxid are maxid + 1 vertices, and a table of offsets has one entry more. With maxid
  // 2147483646 and 32 bytes each, this is 2^31 * 32 bytes, or 64 GiB.
  const uint64_t need = (static_cast<uint64_t>(maxid) + 2) * bytes_per_vertex;
  if (need <= limit_bytes(limit)) return {};
  return Status::fail(where + ": the largest vertex id is " + std::to_string(maxid) +
                      ": tables sized by it need about " + bytes_text(need) + ", more than the " +
                      limit_text(limit) +
                      "; number the vertices densely first (the renumber tool writes the edge list, the keyword "
                      "file and the map back to the old ids)");
}

Status guard_pair_tables(const std::string& file, size_t query_number, size_t vertices, MemoryLimit limit) {
  const uint64_t v = vertices;
  if (v > (1ull << 31)) return Status::fail(file + ": query " + std::to_string(query_number) + ": too many vertices");
  const uint64_t need = v * v * kPairTableBytes;
  if (need <= limit_bytes(limit)) return {};
  return Status::fail(file + ": query " + std::to_string(query_number) + " has " + std::to_string(vertices) +
                      " query vertices: its tables of vertex pairs need about " + bytes_text(need) +
                      ", more than the " + limit_text(limit));
}

std::string bytes_text(uint64_t bytes) {
  // Binary units, as --max-memory reads them.
  const double b = static_cast<double>(bytes);
  if (b >= 1 << 30) return format_fixed(b / (1 << 30), 1) + " GiB";
  if (b >= 1 << 20) return format_fixed(b / (1 << 20), 1) + " MiB";
  return std::to_string(bytes) + " bytes";
}

bool parse_bytes(const std::string& text, uint64_t& bytes) {
  uint64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end == text.data()) return false;
  // What follows the digits must be one known letter or nothing: "8G" is 8 * 2^30, while "8GB" and
  // "8 G" are refused.
  std::string unit(end, text.data() + text.size());
  uint64_t mult = 1;
  if (unit == "K" || unit == "k") mult = 1ull << 10;
  else if (unit == "M") mult = 1ull << 20;
  else if (unit == "G") mult = 1ull << 30;
  else if (unit == "T") mult = 1ull << 40;
  else if (!unit.empty()) return false;
  // Dividing the maximum finds an overflow before the product is formed: with T the largest number
  // accepted is 16777215. On failure `bytes` keeps its old value.
  if (v == 0 || v > UINT64_MAX / mult) return false;
  bytes = v * mult;
  return true;
}

}  // namespace tk
