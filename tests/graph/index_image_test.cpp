// The structure index image: it loads to the very store the text gives, and
// a damaged image is refused, naming the file and the damage, with nothing
// half-loaded.
#include <gtest/gtest.h>

#include <string>

#include "graph/edge_list.hpp"
#include "graph/index_image.hpp"
#include "graph/structure_index.hpp"
#include "graph/truss_decomposition.hpp"
#include "image_damage.hpp"
#include "test_support.hpp"

namespace tk::test {
namespace {

std::string found_text(const IndexFound& f) {
  return std::to_string(f.header) + " " + std::to_string(f.maxid) + " " + std::to_string(f.header_edges) + " " +
         std::to_string(f.edges);
}

TEST(IndexImage, TextAndImageLoadToTheSameStore) {
  TempDir dir;
  std::vector<std::string> edge_lists = {read_text(std::string(TK_SOURCE_DIR) + "/examples/edges.txt"), "0 1\n",
                                         "5 5\n"};
  for (unsigned seed : {1u, 2u, 3u}) edge_lists.push_back(edge_text(random_graph(60, 0.15, seed)));
  for (const std::string& edges : edge_lists) {
    GraphStore built;
    ASSERT_TRUE(Readin_Graph_text(edges, "edges", built).ok());
    truss_decompostion(built);
    ASSERT_TRUE(Index_Output(built, dir.file("idx")).ok());
    GraphStore text, direct, image;
    IndexFound text_found, direct_found, image_found;
    ASSERT_TRUE(Readin_index(dir.file("idx"), text, text_found).ok());
    // What struct_index writes without reading its text back ...
    index_as_loaded(built, direct, direct_found);
    EXPECT_TRUE(store_bytes(direct) == store_bytes(text));
    EXPECT_EQ(found_text(direct_found), found_text(text_found));
    // ... and the image of the loaded text, plain or compressed.
    ASSERT_TRUE(Write_index_image(text, text_found, dir.file("img")).ok());
    write_text(dir.file("img.gz"), gzip_bytes(read_text(dir.file("img"))));
    for (const char* name : {"img", "img.gz"}) {
      Status st = Readin_index(dir.file(name), image, image_found);
      ASSERT_TRUE(st.ok()) << st.error;
      EXPECT_TRUE(store_bytes(image) == store_bytes(text)) << name;
      EXPECT_EQ(found_text(image_found), found_text(text_found));
    }
    ASSERT_TRUE(Write_index_image(direct, direct_found, dir.file("img2")).ok());
    EXPECT_TRUE(read_text(dir.file("img2")) == read_text(dir.file("img")));
  }
  // A body shorter than its header: the image keeps what the load reported.
  write_text(dir.file("short"), "3 6 2 1 3\n0\t1 3\t-1\n1\t0 3\t-1\n");
  GraphStore text, image;
  IndexFound text_found, image_found;
  ASSERT_TRUE(Readin_index(dir.file("short"), text, text_found).ok());
  ASSERT_FALSE(text_found.complete());
  ASSERT_TRUE(Write_index_image(text, text_found, dir.file("short.img")).ok());
  ASSERT_TRUE(Readin_index(dir.file("short.img"), image, image_found).ok());
  EXPECT_TRUE(store_bytes(image) == store_bytes(text));
  EXPECT_EQ(found_text(image_found), found_text(text_found));
}

TEST(IndexImage, DamagedImagesAreRefused) {
  TempDir dir;
  GraphStore gs;
  IndexFound found;
  GraphStore built;
  ASSERT_TRUE(Readin_Graph_text(read_text(std::string(TK_SOURCE_DIR) + "/examples/edges.txt"), "edges", built).ok());
  truss_decompostion(built);
  index_as_loaded(built, gs, found);
  ASSERT_TRUE(Write_index_image(gs, found, dir.file("good")).ok());
  const std::string good = read_text(dir.file("good"));
  std::vector<DamagedImage> cases = damaged_images(good, 1);
  // Checksums made right over a table that is wrong: an edge id beyond the
  // edges, and an edge table too small to hold them.
  ImageEdit e{good};
  e.set_u32(e.offset(1) + 4, 0x7fffffff);
  cases.push_back({"edge-id", e.fix_section(1).bytes, "adjacency entry is out of range"});
  e = ImageEdit{good};
  e.set_u64(32 + 8 * 7, 7);  // the table's mask, against its 16 slots
  cases.push_back({"table-mask", e.fix_header().bytes, "section sizes do not fit"});
  for (const DamagedImage& c : cases) {
    write_text(dir.file(c.name), c.bytes);
    GraphStore out;
    out.n = 99;
    IndexFound f;
    Status st = Readin_index(dir.file(c.name), out, f);
    EXPECT_EQ(st.error.rfind(dir.file(c.name) + ": structure index image: ", 0), 0u) << c.name << ": " << st.error;
    EXPECT_NE(st.error.find(c.message), std::string::npos) << c.name << ": " << st.error;
    EXPECT_EQ(out.n, 0) << c.name;
    EXPECT_TRUE(out.g.empty() && out.eg.empty() && !f.header) << c.name;
  }
}

}  // namespace
}  // namespace tk::test
