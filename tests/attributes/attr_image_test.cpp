// The attribute index image: converted from the text or written from the
// construction, it loads to the table the text gives; a damaged one is
// refused, naming the file and the damage, with nothing half-loaded.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "attributes/attr_image.hpp"
#include "attributes/attr_index.hpp"
#include "fixtures.hpp"
#include "image_damage.hpp"

namespace tk {
namespace {

// Every edge's run in edge order, however the table lays the runs out.
std::string table_bytes(const AttrTruss& at) {
  std::string s;
  for (size_t e = 0; e < attr_edges(at); ++e) {
    const std::span<const keyword_truss> run = attr_of(at, static_cast<int32_t>(e));
    s += std::to_string(run.size()) + ":";
    s.append(reinterpret_cast<const char*>(run.data()), run.size() * sizeof(keyword_truss));
  }
  return s;
}

Status load_file(const std::string& path, const GraphStore& gs, AttrTruss& at, AttrIndexFound& found) {
  return Read_AttrIndex(path, gs, at, found);
}

TEST(AttrImage, TextAndImageLoadToTheSameTable) {
  test::TempDir dir;
  GraphStore gs = test::indexed_graph(test::kCliqueAndTriangle);
  const char* texts[] = {
      "0\n",
      "2\n1 4\n0\t1 3\t4 3\t2 3\t-1\n1\t4 3\t2 3\t-1\n2\t-1\n4\t-1\n2 2\n1\t3 2\t-1\n3\t-1\n",
      // Repeats (the later wins), blocks out of order, both orientations.
      "3\n3 1\n0\t1 4\t-1\n1 2\n0\t1 3\t-1\n1\t0 5\t2 3\t-1\n",
      // Pairs that are not edges of the graph: skipped when loaded.
      "1\n1 2\n2\t4 3\t-1\n3\t0 4\t-1\n",
  };
  for (const char* text : texts) {
    test::write_text(dir.file("attr"), text);
    ASSERT_TRUE(Convert_attr_index(dir.file("attr"), dir.file("attr.img")).ok()) << text;
    AttrTruss from_text, from_image;
    AttrIndexFound text_found, image_found;
    ASSERT_TRUE(load_file(dir.file("attr"), gs, from_text, text_found).ok());
    Status st = load_file(dir.file("attr.img"), gs, from_image, image_found);
    ASSERT_TRUE(st.ok()) << st.error;
    EXPECT_TRUE(table_bytes(from_image) == table_bytes(from_text)) << text;
    EXPECT_EQ(image_found.largest_keyword, text_found.largest_keyword);
    EXPECT_EQ(image_found.skipped, text_found.skipped) << text;
  }
  // Written from the construction, for the same graph: the same image.
  KeywordStore ks = test::keywords("5\n0 1 1\n1 2 2 1\n2 1 1\n3 1 2\n4 1 1\n", gs);
  AttrTruss built;
  ASSERT_TRUE(Construct_index(gs, ks, dir.file("attr"), built).ok());
  ASSERT_TRUE(Write_attr_image(gs, built, ks.kwn, dir.file("built.img")).ok());
  ASSERT_TRUE(Convert_attr_index(dir.file("attr"), dir.file("attr.img")).ok());
  EXPECT_TRUE(test::read_text(dir.file("built.img")) == test::read_text(dir.file("attr.img")));
  AttrTruss back;
  AttrIndexFound found;
  ASSERT_TRUE(load_file(dir.file("built.img"), gs, back, found).ok());
  EXPECT_TRUE(table_bytes(back) == table_bytes(built));
  // A graph without vertex 4: the image names it, as the text does.
  GraphStore small = test::indexed_graph("0 1\n0 2\n1 2\n2 3\n");
  Status st = load_file(dir.file("built.img"), small, back, found);
  EXPECT_NE(st.error.find("vertex id 4 is out of range 0..3"), std::string::npos) << st.error;
  EXPECT_TRUE(back.off.empty() && back.run.empty());
}

TEST(AttrImage, DamagedImagesAreRefused) {
  test::TempDir dir;
  GraphStore gs = test::indexed_graph(test::kCliqueAndTriangle);
  test::write_text(dir.file("attr"), "2\n1 4\n0\t1 3\t4 3\t2 3\t-1\n1\t4 3\t2 3\t-1\n2\t-1\n4\t-1\n2 2\n1\t3 2\t-1\n3\t-1\n");
  ASSERT_TRUE(Convert_attr_index(dir.file("attr"), dir.file("good")).ok());
  const std::string good = test::read_text(dir.file("good"));
  std::vector<test::DamagedImage> cases = test::damaged_images(good, 2);
  // Checksums made right over content that is wrong.
  test::ImageEdit e{good};
  e.set_u32(e.offset(0), 3);  // the first pair (0, 1) becomes (3, 1)
  cases.push_back({"pair-order", e.fix_section(0).bytes, "not distinct and ascending"});
  e = test::ImageEdit{good};
  e.set_u32(e.offset(1) + 4, 0);  // the first run becomes empty
  cases.push_back({"empty-run", e.fix_section(1).bytes, "a run is empty"});
  for (const test::DamagedImage& c : cases) {
    test::write_text(dir.file(c.name), c.bytes);
    AttrTruss at;
    at.off.assign(3, 0);
    AttrIndexFound found;
    Status st = load_file(dir.file(c.name), gs, at, found);
    EXPECT_EQ(st.error.rfind(dir.file(c.name) + ": attribute index image: ", 0), 0u) << c.name << ": " << st.error;
    EXPECT_NE(st.error.find(c.message), std::string::npos) << c.name << ": " << st.error;
    EXPECT_TRUE(at.off.empty() && at.items.empty() && at.run.empty()) << c.name;
  }
}

// Dealt out in small pieces: on any number of threads the image loads to
// the table of its text, for its own graph, for another one (skipping the
// same items) and for one too small (refused alike, after the same count).
TEST(AttrImage, SameTableOnAnyThreadCount) {
  test::TempDir dir;
  const GraphStore gs = test::indexed_graph(test::edge_text(test::random_graph(3000, 0.02, 7)));
  std::string kw = "3000\n";
  for (int v = 0; v < 3000; ++v)
    kw += std::to_string(v) + " 3 " + std::to_string(v % 5) + " " + std::to_string(5 + v % 3) + " " +
          std::to_string(8 + (v / 7) % 4) + "\n";
  const KeywordStore ks = test::keywords(kw, gs);
  ASSERT_TRUE(Construct_index(gs, ks, dir.file("attr"), 1).ok());
  ASSERT_TRUE(Convert_attr_index(dir.file("attr"), dir.file("attr.img")).ok());
  const GraphStore other = test::indexed_graph(test::edge_text(test::random_graph(3000, 0.02, 8)));
  const GraphStore small = test::indexed_graph(test::edge_text(test::random_graph(2000, 0.03, 9)));
  for (const GraphStore* g : {&gs, &other, &small}) {
    AttrTruss want;
    AttrIndexFound want_found;
    const Status text = load_file(dir.file("attr"), *g, want, want_found);
    AttrTruss one;
    AttrIndexFound one_found;
    const Status first = Read_AttrIndex(dir.file("attr.img"), *g, one, one_found, 1);
    EXPECT_EQ(first.ok(), text.ok()) << first.error << " / " << text.error;
    if (text.ok()) {
      EXPECT_TRUE(table_bytes(one) == table_bytes(want));
      EXPECT_EQ(one_found.skipped, want_found.skipped);
    }
    for (int threads : {2, 3, 8}) {
      AttrTruss at;
      AttrIndexFound found;
      InputFile in;
      ASSERT_TRUE(in.open(dir.file("attr.img")).ok());
      const Status st = Read_attr_image(in, *g, at, found, threads, 4096);
      EXPECT_EQ(st.error, first.error) << threads;
      EXPECT_EQ(found.skipped, one_found.skipped) << threads;
      EXPECT_TRUE(table_bytes(at) == table_bytes(one)) << threads;
    }
  }
}

}  // namespace
}  // namespace tk
