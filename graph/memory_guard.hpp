// Refusing, before they are allocated, tables that the machine cannot hold:
// tables sized by the largest vertex id (a file with a few edges between huge
// ids), and the pair tables of a query, which grow with the square of its
// vertices.
#pragma once

#include <cstdint>
#include <string>

#include "graph/textio.hpp"

namespace tk {

// The memory a run may use, in bytes; 0 stands for the machine's memory.
struct MemoryLimit {
  uint64_t bytes = 0;
};

// Physical memory, or the address-space limit of the process when lower.
uint64_t machine_memory();
uint64_t limit_bytes(MemoryLimit limit);

// Peak bytes per vertex id of the tables each program sizes by the largest
// id (offsets, queues, marks, sets), rounded up.
constexpr uint64_t kEdgeListBytesPerVertex = 16;   // struct_index
constexpr uint64_t kIndexBytesPerVertex = 32;      // attr_index
constexpr uint64_t kQueryBytesPerVertex = 112;     // attr_query's per-run query state
constexpr uint64_t kPairTableBytes = sizeof(double) + sizeof(int32_t);  // per pair of query vertices

// Fails, naming `file`, the largest id, the estimate and the way out, when
// ids 0..maxid need more than the limit at `bytes_per_vertex` each.
Status guard_vertex_tables(const std::string& file, int64_t maxid, uint64_t bytes_per_vertex, MemoryLimit limit);

// Fails, naming `file` and the query, when a query of `vertices` vertices
// needs pair tables beyond the limit.
Status guard_pair_tables(const std::string& file, size_t query_number, size_t vertices, MemoryLimit limit);

// "1.5 GB", "800 MB": a size for messages.
std::string bytes_text(uint64_t bytes);

// Reads a size such as "8G", "512M", "100000K" or a plain number of bytes.
bool parse_bytes(const std::string& text, uint64_t& bytes);

}  // namespace tk
