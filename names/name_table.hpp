// Names of vertices and keywords, read from "id<TAB>name" files, so that
// people can ask and read in names while the engine works on ids.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "graph/textio.hpp"

namespace tk {

struct NameTable {
  std::vector<std::string> name;  // by id; "" where the file names none
  // Each name to its id, or kAmbiguous when two ids carry it.
  std::unordered_map<std::string, int32_t> id;
  static constexpr int32_t kAmbiguous = -1;
};

// Reads a name file: one "id<TAB>...<TAB>name" line per id (the name is the
// last field, so files that keep an original id between the two read as
// well); lines starting with '#' and empty lines are skipped. An id that is
// not a non-negative integer, a line without a tab, an empty name or an id
// named twice is refused with "file:line: what".
Status Read_names(const std::string& path, NameTable& names);
Status Read_names_text(std::string_view text, const std::string& file, NameTable& names);

// The name of an id, or "" when the table names none.
inline const std::string& name_of(const NameTable& names, int32_t v) {
  static const std::string kNone;
  return v >= 0 && static_cast<size_t>(v) < names.name.size() ? names.name[v] : kNone;
}

enum class NameLookup { kFound, kUnknown, kAmbiguous };
NameLookup find_name(const NameTable& names, const std::string& name, int32_t& id);

}  // namespace tk
