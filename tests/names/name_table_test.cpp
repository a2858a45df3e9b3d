// Name files: "id<TAB>name" lines as the real data sets ship them.
#include <gtest/gtest.h>

#include <string>

#include "names/name_table.hpp"

namespace tk {
namespace {

TEST(NameTable, ReadsTheShippedLayouts) {
  // A comment header, a line keeping an original id between id and name (the
  // name is the last field), a name with blanks, a Windows line end, an id
  // left out, and no newline at the end.
  NameTable t;
  ASSERT_TRUE(Read_names_text("# vertex_id\toriginal\tname\n0\t76\tSouad Hadjres\n\n1\tthe\r\n3\t#,\n4\t12", "f", t)
                  .ok());
  EXPECT_EQ(name_of(t, 0), "Souad Hadjres");
  EXPECT_EQ(name_of(t, 1), "the");
  EXPECT_EQ(name_of(t, 2), "");
  EXPECT_EQ(name_of(t, 3), "#,");
  EXPECT_EQ(name_of(t, 4), "12");
  EXPECT_EQ(name_of(t, 99), "");
  int32_t id = -1;
  EXPECT_EQ(find_name(t, "Souad Hadjres", id), NameLookup::kFound);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(find_name(t, "76", id), NameLookup::kUnknown);
}

TEST(NameTable, OneNameForTwoIdsIsAmbiguous) {
  NameTable t;
  ASSERT_TRUE(Read_names_text("0\tYan Zhang\n1\tYan Zhang\n2\tother\n", "f", t).ok());
  int32_t id = -1;
  EXPECT_EQ(find_name(t, "Yan Zhang", id), NameLookup::kAmbiguous);
  EXPECT_EQ(find_name(t, "other", id), NameLookup::kFound);
  EXPECT_EQ(id, 2);
}

TEST(NameTable, RefusesMalformedLines) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"0\ta\n1 b\n", "f:2: expected \"id<TAB>name\""},
      {"x\ta\n", "f:1: id 'x' is not a non-negative integer"},
      {"-1\ta\n", "f:1: id '-1' is not a non-negative integer"},
      {"99999999999\ta\n", "f:1: id '99999999999' is not a non-negative integer"},
      {"# c\n0\ta\n0\tb\n", "f:3: id 0 is named twice"},
      {"0\t\n", "f:1: empty name for id 0"},
  };
  for (const Case& c : cases) {
    NameTable t;
    EXPECT_EQ(Read_names_text(c.text, "f", t).error, c.message) << c.text;
  }
  NameTable t;
  EXPECT_NE(Read_names("/nonexistent/names.txt", t).error.find("/nonexistent/names.txt"), std::string::npos);
}

}  // namespace
}  // namespace tk
