// The structure index image: it loads to the very store the text gives, and
// a damaged image is refused, naming the file and the damage, with nothing
// half-loaded.
#include <gtest/gtest.h>

#include <string>

#include "graph/edge_list.hpp"
#include "graph/image_file.hpp"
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
  // edges, in the adjacency and in the edge table, and an edge table too
  // small to hold them.
  ImageEdit e{good};
  e.set_u32(e.offset(1) + 4, 0x7fffffff);
  cases.push_back({"edge-id", e.fix_section(1).bytes, "adjacency entry is out of range"});
  e = ImageEdit{good};
  e.set_u32(e.offset(4), 0x7fffffff);  // a slot of the edge table
  cases.push_back({"slot-id", e.fix_section(4).bytes, "edge table holds a wrong edge id"});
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

// A loaded image's tables lie in its mapping; a store may still change them
// (and grow them) as its own, and neither the file nor a copy of the store
// sees it.
TEST(IndexImage, AStoreOwnsTheTablesItMapped) {
  TempDir dir;
  GraphStore built;
  ASSERT_TRUE(Readin_Graph_text(read_text(std::string(TK_SOURCE_DIR) + "/examples/edges.txt"), "edges", built).ok());
  truss_decompostion(built);
  ASSERT_TRUE(Index_Output(built, dir.file("idx")).ok());
  GraphStore text, image;
  IndexFound found;
  ASSERT_TRUE(Readin_index(dir.file("idx"), text, found).ok());
  ASSERT_TRUE(Write_index_image(text, found, dir.file("img")).ok());
  const std::string file = read_text(dir.file("img"));
  ASSERT_TRUE(Readin_index(dir.file("img"), image, found).ok());
  EXPECT_TRUE(image.g.is_view() && image.off.is_view() && image.eg.is_view() && image.truss.is_view() &&
              image.eset.slot.is_view());
  GraphStore copy = image;
  EXPECT_FALSE(copy.truss.is_view());
  image.truss[0] = 99;
  EXPECT_EQ(copy.truss[0], text.truss[0]);
  image.eg.push_back(edge_pair{0, 1});
  EXPECT_FALSE(image.eg.is_view());
  EXPECT_EQ(image.eg.size(), text.eg.size() + 1);
  EXPECT_TRUE(std::equal(text.eg.begin(), text.eg.end(), image.eg.begin(), [](edge_pair a, edge_pair b) {
    return a.first == b.first && a.second == b.second;
  }));
  EXPECT_TRUE(read_text(dir.file("img")) == file);
  GraphStore again;
  ASSERT_TRUE(Readin_index(dir.file("img"), again, found).ok());
  EXPECT_TRUE(store_bytes(again) == store_bytes(text));
  GraphStore moved = std::move(again);
  EXPECT_TRUE(moved.g.is_view() && again.g.empty());
  EXPECT_TRUE(store_bytes(moved) == store_bytes(text));
}

// The checksum of a range taken in pieces on many threads is the checksum
// of the whole.
TEST(IndexImage, ChecksumOnManyThreadsIsTheWholeRangesChecksum) {
  std::string bytes((size_t{65} << 20) + 12345, '\0');
  uint64_t x = 1;
  for (char& c : bytes) c = static_cast<char>((x = x * 6364136223846793005ULL + 1442695040888963407ULL) >> 56);
  const uint32_t whole = image_crc(bytes.data(), bytes.size());
  for (int threads : {1, 2, 3, 8}) EXPECT_EQ(image_crc_parallel(bytes.data(), bytes.size(), threads), whole) << threads;
}

}  // namespace
}  // namespace tk::test
