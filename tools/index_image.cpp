// index_image INDEX_OR_ATTR_INDEX IMAGE: the binary image of a text index.
#include <string>

#include "attributes/attr_image.hpp"
#include "graph/cli.hpp"
#include "graph/image_file.hpp"
#include "graph/index_image.hpp"
#include "graph/same_file.hpp"
#include "graph/structure_index.hpp"

namespace {

// Turns a text index into its binary image, after finding out from the header line which of two
// index kinds it is. text_kind() looks only at the start of the file, and convert() then passes
// the path on to the matching reader, which opens the file again. An input that is already an
// image is refused.
const tk::ProgramInfo kInfo{
    "index_image", "INDEX_OR_ATTR_INDEX IMAGE",
    "Writes the binary image of a structure index (written by struct_index) or of an attribute\n"
    "index (written by attr_index), told apart by their header lines: five values for a\n"
    "structure index, one for an attribute index. Every reader of the text file accepts the\n"
    "image in its place and loads it without parsing; an attribute index image goes with any\n"
    "structure index (text or image) of the same graph.\n"
    "\n"
    "  INDEX_OR_ATTR_INDEX  the text index (plain or gzip-compressed)\n"
    "  IMAGE                output: the image\n"
    "\n"
    "Exit status 0 on success, 1 on unreadable or malformed input, 2 on a wrong command line.\n",
    2};

enum class Kind { kStructure, kAttribute };

// The number of integers on the first line with any decides the kind.
tk::Status text_kind(const std::string& path, Kind& kind) {
  tk::InputFile in;
  tk::ImageKind image;
  tk::Status st = tk::open_input(path, in, image);
  if (!st.ok()) return st;
  if (image != tk::ImageKind::kNone) return tk::Status::fail(path + ": already an image");
  std::string_view head;
  if (st = in.peek(4096, head); !st.ok()) return st;
  // Drops blank lines and spaces before the header. For a blank start the search finds nothing,
  // and the minimum then empties the view instead of cutting past its end, so the count below is 0
  // and the file is refused.
  head.remove_prefix(std::min(head.find_first_not_of(" \t\r\n\v\f"), head.size()));
  tk::IntReader rd(head.substr(0, head.find('\n')), path);
  int64_t v;
  int values = 0;
  while (rd.next(v) == tk::IntReader::kInt) ++values;
  // A header such as "7 9 3 2 1" counts 5 and a lone "7" counts 1; the values themselves play no
  // part.
  if (values == 5) kind = Kind::kStructure;
  else if (values == 1) kind = Kind::kAttribute;
  else
    return tk::Status::fail(path + ":1: neither a structure index (a header of 5 values) nor an attribute index (1 value)");
  return {};
}

tk::Status convert(const std::string& path, const std::string& image) {
  Kind kind = Kind::kStructure;
  tk::Status st = text_kind(path, kind);
  if (!st.ok()) return st;
  if (kind == Kind::kAttribute) return tk::Convert_attr_index(path, image);
  tk::GraphStore gs;
  tk::IndexFound found;
  // The details found while reading go to the image writer along with the graph, so both must come
  // from this same call.
  if (st = tk::Readin_index(path, gs, found); !st.ok()) return st;
  return tk::Write_index_image(gs, found, image);
}

}  // namespace

int main(int argc, char** argv) {
  auto args = tk::parse_command_line(kInfo, argc, argv);
  tk::refuse_same_files(kInfo, {{"INDEX_OR_ATTR_INDEX", args[0]}}, {{"IMAGE", args[1]}});
  tk::check(kInfo, convert(args[0], args[1]));
  return 0;
}
