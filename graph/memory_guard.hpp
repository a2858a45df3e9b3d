// Refusing, before they are allocated, tables that the machine cannot hold:
// tables sized by the largest vertex id (a file with a few edges between huge
// ids), and the pair tables of a query, which grow with the square of its
// vertices.
#pragma once

#include <cstdint>
#include <string>

#include "graph/options.hpp"
#include "graph/textio.hpp"

namespace tk {

// The memory a run may use, in bytes; 0 stands for the machine's memory.
struct MemoryLimit {
  uint64_t bytes = 0;
};

// --max-memory SIZE: the programs' way to set the limit below the machine's
// memory (a shared machine) or above it (swap).
inline constexpr Option kMaxMemoryOption{
    .kind = Option::kText,
    .name = "max-memory",
    .value = "SIZE",
    .help = "refuse inputs whose tables would need more than SIZE bytes\n"
            "(suffix K, M, G or T; default: the memory of the machine)"};

// The limit given by --max-memory, or the machine's memory; a SIZE that
// cannot be read is a usage error.
MemoryLimit memory_limit(const ProgramInfo& info, const Args& args);

// Physical memory, or the address-space limit of the process when lower.
uint64_t machine_memory();
uint64_t limit_bytes(MemoryLimit limit);

// Peak bytes per vertex id of the tables each program sizes by the largest
// id (offsets, queues, marks, sets), rounded up from what a graph of a few
// edges between huge ids takes.
constexpr uint64_t kEdgeListBytesPerVertex = 16;   // struct_index (15 measured)
constexpr uint64_t kIndexBytesPerVertex = 32;      // a loaded structure index; attr_index (12 measured)
constexpr uint64_t kQueryBytesPerVertex = 48;      // attr_query's answering, on top (75 in all measured)
constexpr uint64_t kPairTableBytes = sizeof(double) + sizeof(int32_t);  // per pair of query vertices

// Fails, naming `where` (the file, and the line that holds the largest id
// when there is one: "edges.txt:4"), the largest id, the estimate and the way
// out, when ids 0..maxid need more than the limit at `bytes_per_vertex` each.
Status guard_vertex_tables(const std::string& where, int64_t maxid, uint64_t bytes_per_vertex, MemoryLimit limit);

// Fails, naming `file` and the query, when a query of `vertices` vertices
// needs pair tables beyond the limit.
Status guard_pair_tables(const std::string& file, size_t query_number, size_t vertices, MemoryLimit limit);

// "1.5 GiB", "800.0 MiB": a size for messages.
std::string bytes_text(uint64_t bytes);

// Reads a size such as "8G", "512M", "100000K" or a plain number of bytes.
bool parse_bytes(const std::string& text, uint64_t& bytes);

}  // namespace tk
