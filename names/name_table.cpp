/*
 * Parses name files into a two-way table: a vector from id to name and a map from name to id.
 * Loading from a path reads the whole text and hands it to the text parser, which stops at the
 * first bad line. Lookup then relies on the marker the parser leaves for shared names.
 */
#include "names/name_table.hpp"

#include <charconv>

namespace tk {

Status Read_names(const std::string& path, NameTable& names) {
  std::string text;
  if (Status st = read_file(path, text); !st.ok()) return st;
  return Read_names_text(text, path, names);
}

Status Read_names_text(std::string_view text, const std::string& file, NameTable& names) {
  names = NameTable{};
  size_t line_no = 0;
  auto bad = [&](const std::string& what) { return Status::fail(file + ":" + std::to_string(line_no) + ": " + what); };
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // Without a final newline this passes the text's size, which ends the loop.
    pos = end + 1;
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return bad("expected \"id<TAB>name\"");
    int32_t v = -1;
    const std::string_view id_text = line.substr(0, tab);
    auto [p, ec] = std::from_chars(id_text.data(), id_text.data() + id_text.size(), v);
    // Checking `p` refuses trailing characters: "12x" parses as 12 but stops at the x.
    if (ec != std::errc() || p != id_text.data() + id_text.size() || v < 0)
      return bad("id '" + std::string(id_text) + "' is not a non-negative integer");
    const std::string name(line.substr(line.rfind('\t') + 1));
    if (name.empty()) return bad("empty name for id " + std::to_string(v));
    if (static_cast<size_t>(v) >= names.name.size()) names.name.resize(static_cast<size_t>(v) + 1);
    // Empty names were refused above, so a non-empty slot means the id was already named.
    if (!names.name[v].empty()) return bad("id " + std::to_string(v) + " is named twice");
    names.name[v] = name;
    auto [it, fresh] = names.id.emplace(name, v);
    // If ids 3 and 8 are both "Ann", both keep the name by id, but "Ann" maps to kAmbiguous.
    if (!fresh) it->second = NameTable::kAmbiguous;
  }
  return {};
}

// `id` is written only on kFound.
NameLookup find_name(const NameTable& names, const std::string& name, int32_t& id) {
  auto it = names.id.find(name);
  if (it == names.id.end()) return NameLookup::kUnknown;
  if (it->second == NameTable::kAmbiguous) return NameLookup::kAmbiguous;
  id = it->second;
  return NameLookup::kFound;
}

}  // namespace tk
