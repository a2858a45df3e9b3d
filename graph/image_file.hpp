// The container of the binary index images: a fixed header, a few integer
// values, and sections of fixed-width records, each with its own checksum.
// Every number is little-endian and of fixed width, and nothing depends on
// the thread count, so an image has the same bytes on every machine.
//
// Layout (offsets in bytes):
//   0  magic, 8 bytes, naming the kind of image
//   8  u32 format version
//  12  u32 number of sections S
//  16  u64 size of the whole file
//  24  u32 CRC-32 of the header (bytes 0 .. 32 + 8K + 24S, this field read as 0)
//  28  u32 number of values K
//  32  K x i64 values
//      S x {u64 offset, u64 record count, u32 record size, u32 CRC-32 of the section}
//  sections, each at an offset that is a multiple of 64, zero bytes between
//  and after the last one up to the next multiple of 64
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graph/table.hpp"
#include "graph/textio.hpp"

namespace tk {

inline constexpr uint32_t kImageVersion = 1;
inline constexpr size_t kImageMagicSize = 8;
// No text file of the toolkit starts with these bytes.
inline constexpr std::string_view kIndexImageMagic{"TKSTRIMG", 8};
inline constexpr std::string_view kAttrImageMagic{"TKATRIMG", 8};

enum class ImageKind { kNone, kIndex, kAttr };
// The kind of image whose first bytes are `head`.
inline ImageKind image_kind(std::string_view head) {
  if (head.substr(0, kImageMagicSize) == kIndexImageMagic) return ImageKind::kIndex;
  if (head.substr(0, kImageMagicSize) == kAttrImageMagic) return ImageKind::kAttr;
  return ImageKind::kNone;
}
// The kind of image that the open file `in` holds, left unread.
Status peek_image_kind(InputFile& in, ImageKind& kind);
// Opens the file at `path` and tells the kind of image it holds, left unread.
Status open_input(const std::string& path, InputFile& in, ImageKind& kind);
// "a structure index image", "an attribute index image": for messages.
const char* image_kind_text(ImageKind kind);

// The text of the file at `path` (mapped or read, see FileBytes) for a
// reader of `what` ("an edge list"): an index image there is refused by
// name rather than parsed as text.
Status load_text(const std::string& path, const char* what, FileBytes& text);

// What an image holds: its values and, per section, the record size and
// count. The loaders state the sizes they expect; the reader fills in the
// rest from the file.
struct ImageLayout {
  std::string_view magic;          // kImageMagicSize bytes
  const char* what;                // for messages: "structure index image"
  std::vector<int64_t> values;
  struct Section {
    const char* name;              // for messages
    uint32_t record_size;
    uint64_t count = 0;
    uint64_t offset = 0;
    uint32_t crc = 0;
  };
  std::vector<Section> sections;
};

// Writes an image: `data[i]` holds the bytes of section i (count x record
// size). The file appears under its name only when complete.
Status write_image(const std::string& path, ImageLayout layout, const std::vector<std::span<const char>>& data);
// The same into an output opened before the work, left finished (not in place).
Status write_image(OutFile& out, ImageLayout layout, const std::vector<std::span<const char>>& data);

// An image read and checked as a container: the whole file mapped (or, when
// compressed, read), its header, version, section sizes and checksums
// verified. open() fails, naming the file and what is wrong, on anything
// short of that; the loader then checks what the tables mean. The checksums
// of large sections are computed on `threads` threads, in pieces combined
// into the one value of the whole section.
class ImageReader {
 public:
  explicit ImageReader(ImageLayout& expect, int threads = 1) : lay_(expect), threads_(threads) {}
  Status open(InputFile& in);
  const std::vector<int64_t>& values() const { return lay_.values; }
  uint64_t count(size_t i) const { return lay_.sections[i].count; }
  std::span<const char> section(size_t i) const {
    return {bytes_->view().data() + lay_.sections[i].offset, lay_.sections[i].count * lay_.sections[i].record_size};
  }
  // Section i as records of T (the caller knows the record size matches).
  // Sections lie at multiples of 64 in a mapping or a string, so records of
  // up to 8 bytes are aligned where they lie.
  template <class T>
  const T* records(size_t i) const {
    static_assert(sizeof(T) <= 8 && alignof(T) <= 8);
    return reinterpret_cast<const T*>(section(i).data());
  }
  template <class T>
  void copy_to(size_t i, std::vector<T>& v) const {
    v.assign(records<T>(i), records<T>(i) + section(i).size() / sizeof(T));
  }
  // Points `t` at section i where it lies, the image's bytes kept alive by
  // the table: no copy. The bytes are private to this process (a private
  // mapping, or the decompressed image in memory), so a table may change
  // them without reaching the file.
  template <class T>
  void view_to(size_t i, Table<T>& t) const {
    T* p = const_cast<T*>(records<T>(i));
    t.view(bytes_, p, section(i).size() / sizeof(T));
  }
  // "NAME: " + the image's description + ": " + what.
  Status fail(const std::string& what) const;

 private:
  ImageLayout& lay_;
  int threads_;
  std::shared_ptr<FileBytes> bytes_ = std::make_shared<FileBytes>();
  std::string name_;
};

// The most threads that loading an image takes: its passes are bound by
// memory, which a few threads saturate, and more only wait on one another
// when the machine is busy.
inline constexpr int kImageThreads = 4;

// The threads for a pass over `records` records: one for every whole
// `per_thread`, at least one and at most `threads` and kImageThreads.
inline int image_team(uint64_t records, uint64_t per_thread, int threads) {
  const uint64_t most = static_cast<uint64_t>(threads < 1 ? 1 : threads < kImageThreads ? threads : kImageThreads);
  const uint64_t want = records / per_thread;
  return static_cast<int>(want < 1 ? 1 : want < most ? want : most);
}

// The CRC-32 of a byte range on `threads` threads: the same value as
// image_crc(data, n).
uint32_t image_crc_parallel(const void* data, size_t n, int threads);

// The CRC-32 of a byte range (the gzip and PNG checksum).
uint32_t image_crc(const void* data, size_t n, uint32_t crc = 0);

template <class C>
std::span<const char> bytes_of(const C& v) {
  return {reinterpret_cast<const char*>(v.data()), v.size() * sizeof(*v.data())};
}

}  // namespace tk
