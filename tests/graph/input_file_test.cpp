// InputFile: plain and gzip files give the same bytes; damaged compressed
// files are refused with a message naming the file.
#include <gtest/gtest.h>

#include <string>

#include "graph/textio.hpp"
#include "test_support.hpp"

namespace tk::test {
namespace {

// Bytes of every value 0..255 and long runs, so that reads cross the
// decompressor's block boundaries.
std::string sample_text(size_t n) {
  // The generator starts from a fixed value, so the text is the same on each run. The result has
  // at least n bytes, usually a few more, because whole words and runs are appended before the
  // length is tested again.
  std::string s;
  uint32_t x = 12345;
  while (s.size() < n) {
    x = x * 1103515245u + 12345u;
    s += std::to_string(x >> 8) + ((x & 7) == 0 ? "\n" : " ");
    // The low ten bits of this generator pass through all 1024 values in turn, so a run of 5000
    // equal bytes comes once in 1024 rounds.
    if ((x & 1023) == 0) s.append(5000, static_cast<char>(x >> 16));
  }
  return s;
}

// A read shorter than the piece marks the end of the file, so a length that is an exact multiple
// of piece takes one more read, which returns 0 bytes. On failure st holds the error and the bytes
// delivered until then are still returned.
std::string read_in_pieces(const std::string& path, size_t piece, Status& st) {
  InputFile in;
  st = in.open(path);
  std::string out;
  if (!st.ok()) return out;
  for (;;) {
    std::string buf(piece, '\0');
    size_t got = 0;
    st = in.read(buf.data(), piece, got);
    out.append(buf, 0, got);
    if (!st.ok() || got < piece) return out;
  }
}

TEST(InputFile, PlainAndCompressedGiveTheSameBytes) {
  TempDir dir;
  // At least 333 bytes longer than the largest piece, so that size also needs a second, short
  // read.
  const std::string text = sample_text((1 << 20) + 333);
  write_text(dir.file("plain"), text);
  write_text(dir.file("one.gz"), gzip_bytes(text));
  // Concatenated members read as one file, as gzip itself does.
  write_text(dir.file("two"), gzip_bytes(text.substr(0, 1000)) + gzip_bytes(text.substr(1000)));
  write_text(dir.file("empty.gz"), gzip_bytes(""));
  write_text(dir.file("empty"), "");
  for (const char* name : {"plain", "one.gz", "two"}) {
    for (size_t piece : {size_t{1} << 20, size_t{4097}, size_t{7}}) {
      if (piece == 7 && std::string(name) == "plain") continue;
      Status st;
      EXPECT_TRUE(read_in_pieces(dir.file(name), piece, st) == text) << name << " " << piece;
      EXPECT_TRUE(st.ok()) << st.error;
    }
    std::string whole;
    Status st = read_file(dir.file(name), whole);
    EXPECT_TRUE(st.ok()) << st.error;
    EXPECT_TRUE(whole == text) << name;
  }
  for (const char* name : {"empty", "empty.gz"}) {
    // Starts non-empty to show that reading an empty file clears the old contents.
    std::string whole = "x";
    EXPECT_TRUE(read_file(dir.file(name), whole).ok());
    EXPECT_EQ(whole, "");
  }
  InputFile in;
  ASSERT_TRUE(in.open(dir.file("one.gz")).ok());
  EXPECT_TRUE(in.compressed());
  std::string_view head;
  // Peeking must not consume anything: the read after it still has to return the text from its
  // first byte.
  ASSERT_TRUE(in.peek(12, head).ok());
  EXPECT_EQ(head, text.substr(0, 12));
  std::string back(text.size(), '\0');
  size_t got = 0;
  ASSERT_TRUE(in.read(back.data(), back.size(), got).ok());
  EXPECT_EQ(got, text.size());
  EXPECT_TRUE(back == text);
}

TEST(InputFile, DamagedCompressedFilesAreRefused) {
  TempDir dir;
  const std::string text = sample_text(200000);
  const std::string gz = gzip_bytes(text);
  // Keeps the cuts and flips below at distinct places inside the file.
  ASSERT_GT(gz.size(), 100u);
  // Flips one bit in a copy, leaving gz intact for the other cases.
  auto flipped = [&](size_t at) {
    std::string s = gz;
    s[at] = static_cast<char>(s[at] ^ 0x40);
    return s;
  };
  // A gzip file ends with a 4-byte checksum and a 4-byte length. Cutting 3 bytes therefore leaves
  // the trailer incomplete, and size - 6 falls inside the checksum. Byte 2 is the compression
  // method, which the flip turns from 8 into 0x48. Two bytes are just enough to recognise the
  // format.
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"header-only", gz.substr(0, 2), "compressed data is truncated"},
      {"cut-early", gz.substr(0, 15), "compressed data is truncated"},
      {"cut-middle", gz.substr(0, gz.size() / 2), "compressed data is truncated"},
      {"cut-trailer", gz.substr(0, gz.size() - 3), "compressed data is truncated"},
      {"flipped-data", flipped(gz.size() / 2), "compressed data is corrupt"},
      {"flipped-checksum", flipped(gz.size() - 6), "compressed data is corrupt"},
      {"flipped-method", flipped(2), "compressed data is corrupt"},
      {"garbage-after", gz + "not gzip", "compressed data is corrupt"},
  };
  for (const Case& c : cases) {
    write_text(dir.file(c.name), c.bytes);
    std::string out;
    Status st = read_file(dir.file(c.name), out);
    // rfind with position 0 matches only at the start, so this checks that the message begins with
    // the file's path.
    EXPECT_EQ(st.error.rfind(dir.file(c.name) + ": ", 0), 0u) << c.name << ": " << st.error;
    EXPECT_NE(st.error.find(c.message), std::string::npos) << c.name << ": " << st.error;
  }
}

}  // namespace
}  // namespace tk::test
