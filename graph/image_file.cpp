/*
 * Packs tables of fixed-width records into one checksummed file and checks such a file before its
 * records are used. Writing settles offsets and checksums first, because the header that holds
 * them goes out ahead of the data. Reading starts from the caller's ImageLayout, which states the
 * expected magic, counts and record sizes; open() checks the file against it, then stores the
 * file's values, offsets and checksums in that same layout, where section() looks them up.
 * load_text peeks at the same leading magic to turn an image away before it is taken as text.
 */
#include "graph/image_file.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <bit>

namespace tk {

// Records are copied to and from memory as they lie there.
static_assert(std::endian::native == std::endian::little, "images are little-endian; this host is not");

namespace {

constexpr uint64_t kAlign = 64;
constexpr size_t kFixed = 32;         // magic .. number of values
constexpr size_t kSectionEntry = 24;  // offset, count, record size, crc

// A multiple of 64 stays as it is: 216 gives 256, and 256 gives 256.
uint64_t align_up(uint64_t x) { return (x + kAlign - 1) / kAlign * kAlign; }

void put_u32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
void put_u64(std::string& s, uint64_t v) { s.append(reinterpret_cast<const char*>(&v), 8); }
uint32_t get_u32(const char* p) {
  uint32_t v;
  // Copied rather than read through a cast pointer, so p needs no particular alignment.
  std::memcpy(&v, p, 4);
  return v;
}
uint64_t get_u64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Bytes 0 .. header end, with the values, the sections' offsets and
// checksums filled in and the header's own checksum in place.
std::string header_bytes(const ImageLayout& lay, uint64_t file_size) {
  std::string h(lay.magic.substr(0, kImageMagicSize));
  put_u32(h, kImageVersion);
  put_u32(h, static_cast<uint32_t>(lay.sections.size()));
  put_u64(h, file_size);
  // Holds the place of the checksum at byte 24 (8 + 4 + 4 + 8). The sum is taken while this field
  // is zero and patched in afterwards, so a reader must zero it again before comparing.
  put_u32(h, 0);
  put_u32(h, static_cast<uint32_t>(lay.values.size()));
  for (int64_t v : lay.values) put_u64(h, static_cast<uint64_t>(v));
  for (const ImageLayout::Section& s : lay.sections) {
    put_u64(h, s.offset);
    put_u64(h, s.count);
    put_u32(h, s.record_size);
    put_u32(h, s.crc);
  }
  const uint32_t crc = image_crc(h.data(), h.size());
  std::memcpy(h.data() + 24, &crc, 4);
  return h;
}

}  // namespace

uint32_t image_crc(const void* data, size_t n, uint32_t crc) {
  return static_cast<uint32_t>(libdeflate_crc32(crc, data, n));
}

uint32_t image_crc_parallel(const void* data, size_t n, int threads) {
  // Pieces of at least 32 MB: below that, starting the other threads costs
  // more than they save.
  constexpr size_t kPiece = size_t{32} << 20;
  // The team size is at least one even for short input, while n / kPiece can be 0; both 0 and 1
  // take the serial path. For 100 MB and 8 threads, 100 / 32 gives 3 pieces.
  const size_t pieces = std::min<size_t>(static_cast<size_t>(image_team(n, kPiece, threads)), n / kPiece);
  if (pieces <= 1) return image_crc(data, n);
  const char* p = static_cast<const char*>(data);
  std::vector<uint32_t> crc(pieces);
  const size_t step = n / pieces;
#pragma omp parallel for num_threads(static_cast<int>(pieces)) schedule(static, 1)
  for (size_t i = 0; i < pieces; ++i) {
    // The last piece also takes the remainder of n / pieces, so no byte is left out.
    const size_t from = i * step, to = i + 1 == pieces ? n : from + step;
    crc[i] = image_crc(p + from, to - from);
  }
  uLong all = crc[0];
  for (size_t i = 1; i < pieces; ++i) {
    const size_t len = i + 1 == pieces ? n - i * step : step;
    // Combining needs the length of the right-hand piece, and the pieces must be joined from left
    // to right, since a CRC depends on byte order.
    all = crc32_combine(all, crc[i], static_cast<z_off_t>(len));
  }
  return static_cast<uint32_t>(all);
}

Status peek_image_kind(InputFile& in, ImageKind& kind) {
  std::string_view head;
  Status st = in.peek(kImageMagicSize, head);
  // A failed peek leaves `head` unusable, so the kind is then reported as none.
  kind = st.ok() ? image_kind(head) : ImageKind::kNone;
  return st;
}

Status open_input(const std::string& path, InputFile& in, ImageKind& kind) {
  kind = ImageKind::kNone;
  Status st = in.open(path);
  if (!st.ok()) return st;
  return peek_image_kind(in, kind);
}

const char* image_kind_text(ImageKind kind) {
  return kind == ImageKind::kIndex ? "a structure index image" : "an attribute index image";
}

Status load_text(const std::string& path, const char* what, FileBytes& text) {
  InputFile in;
  ImageKind kind;
  Status st = open_input(path, in, kind);
  if (!st.ok()) return st;
  if (kind != ImageKind::kNone) return Status::fail(path + ": " + image_kind_text(kind) + ", not " + what);
  // The peek consumed nothing, so this still yields the text from its first byte.
  return in.take_all(text);
}

Status write_image(const std::string& path, ImageLayout lay, const std::vector<std::span<const char>>& data) {
  OutFile out;
  Status st = out.open(path);
  if (st = write_image(out, std::move(lay), data); !st.ok()) return st;
  return out.commit();
}

// `data` must run parallel to `lay.sections`, with each size a multiple of its record size, as the
// count is found by division. The layout is a copy, so the caller's stays unchanged.
Status write_image(OutFile& out, ImageLayout lay, const std::vector<std::span<const char>>& data) {
  // With 8 values and 5 sections the header takes 32 + 64 + 120 = 216 bytes, so the first section
  // starts at 256.
  uint64_t at = align_up(kFixed + 8 * lay.values.size() + kSectionEntry * lay.sections.size());
  for (size_t i = 0; i < lay.sections.size(); ++i) {
    ImageLayout::Section& s = lay.sections[i];
    s.count = data[i].size() / s.record_size;
    s.offset = at;
    s.crc = image_crc(data[i].data(), data[i].size());
    at = align_up(at + data[i].size());
  }
  // After the loop `at` is the padded end of the last section, which is the file size the header
  // records.
  const std::string head = header_bytes(lay, at);
  out.put(head);
  uint64_t pos = head.size();
  const std::string zeros(kAlign, '\0');
  for (size_t i = 0; i < lay.sections.size(); ++i) {
    // The gap is below 64 because each offset is the previous end rounded up, so one block of
    // zeros covers it.
    out.put(std::string_view(zeros).substr(0, lay.sections[i].offset - pos));
    out.put(std::string_view(data[i].data(), data[i].size()));
    pos = lay.sections[i].offset + data[i].size();
  }
  out.put(std::string_view(zeros).substr(0, at - pos));
  return out.finish();
}

Status ImageReader::fail(const std::string& what) const {
  return Status::fail(name_ + ": " + lay_.what + ": " + what);
}

// Each check makes the next one possible: sizes are proved before bytes are read, and the header's
// checksum before its entries are believed. The layout is overwritten along the way, so its
// contents count only when this returns ok.
Status ImageReader::open(InputFile& in) {
  name_ = in.name();
  Status st = in.take_all(*bytes_);
  if (!st.ok()) return st;
  const std::string_view b = bytes_->view();
  if (b.size() < kFixed) return fail("truncated (" + std::to_string(b.size()) + " bytes, in its header)");
  if (b.substr(0, kImageMagicSize) != lay_.magic) return fail("not an image of this kind");
  const uint32_t version = get_u32(b.data() + 8);
  if (version != kImageVersion)
    return fail("format version " + std::to_string(version) + ", this build reads version " +
                std::to_string(kImageVersion) + " (convert the text file again with index_image)");
  const uint32_t nsec = get_u32(b.data() + 12), nval = get_u32(b.data() + 28);
  const uint64_t file_size = get_u64(b.data() + 16);
  // Matching the counts to the expected layout first keeps the header size computed below small,
  // whatever the file claims.
  if (nsec != lay_.sections.size() || nval != lay_.values.size())
    return fail("inconsistent: " + std::to_string(nval) + " values and " + std::to_string(nsec) + " sections where " +
                std::to_string(lay_.values.size()) + " and " + std::to_string(lay_.sections.size()) + " belong");
  const size_t head_size = kFixed + 8 * nval + kSectionEntry * nsec;
  if (b.size() < file_size || b.size() < head_size)
    return fail("truncated (" + std::to_string(b.size()) + " of " + std::to_string(file_size) + " bytes)");
  if (b.size() > file_size)
    return fail(std::to_string(b.size() - file_size) + " bytes follow its end at " + std::to_string(file_size));
  // Works on a copy so that the checksum field can be zeroed without touching the image's own
  // bytes.
  std::string head(b.substr(0, head_size));
  const uint32_t crc = get_u32(head.data() + 24);
  std::memset(head.data() + 24, 0, 4);
  if (image_crc(head.data(), head.size()) != crc) return fail("corrupt header (checksum mismatch)");
  for (size_t i = 0; i < nval; ++i) lay_.values[i] = static_cast<int64_t>(get_u64(head.data() + kFixed + 8 * i));
  uint64_t end = head_size;
  for (size_t i = 0; i < nsec; ++i) {
    const char* e = head.data() + kFixed + 8 * nval + kSectionEntry * i;
    ImageLayout::Section& s = lay_.sections[i];
    const uint64_t offset = get_u64(e), count = get_u64(e + 8);
    const uint32_t rsize = get_u32(e + 16);
    if (rsize != s.record_size)
      return fail(std::string("inconsistent: section ") + s.name + " has records of " + std::to_string(rsize) +
                  " bytes where " + std::to_string(s.record_size) + " belong");
    // Starting at or after `end` keeps sections in order and apart. The count is compared with a
    // quotient because count * record size could wrap around in 64 bits and appear to fit.
    if (offset < end || offset % kAlign != 0 || offset > file_size || count > (file_size - offset) / s.record_size)
      return fail(std::string("inconsistent: section ") + s.name + " (" + std::to_string(count) + " records at " +
                  std::to_string(offset) + ") overflows the image of " + std::to_string(file_size) + " bytes");
    // Padding lies outside both the header's and the sections' checksums, so it is compared with
    // zero here.
    if (b.substr(end, offset - end).find_first_not_of('\0') != std::string_view::npos)
      return fail(std::string("corrupt: the padding before section ") + s.name + " is not zero");
    s.offset = offset;
    s.count = count;
    s.crc = get_u32(e + 20);
    end = offset + count * s.record_size;
  }
  if (b.substr(end).find_first_not_of('\0') != std::string_view::npos)
    return fail("corrupt: the padding after the last section is not zero");
  for (size_t i = 0; i < nsec; ++i) {
    // section() uses the offsets and counts just stored, which the loop above has shown to lie
    // inside the file.
    const std::span<const char> d = section(i);
    if (image_crc_parallel(d.data(), d.size(), threads_) != lay_.sections[i].crc)
      return fail(std::string("corrupt section ") + lay_.sections[i].name + " (checksum mismatch)");
  }
  return {};
}

}  // namespace tk
