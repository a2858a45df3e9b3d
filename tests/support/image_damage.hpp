// Damaged copies of a binary index image, for the tests that each image
// reader refuses them: cut short, a byte flipped, another version, a
// section that overflows the file, a table whose checksums are fixed up but
// whose content is wrong.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "graph/image_file.hpp"

namespace tk::test {

struct ImageEdit {
  std::string bytes;

  uint32_t u32(size_t at) const {
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  }
  uint64_t u64(size_t at) const {
    uint64_t v;
    std::memcpy(&v, bytes.data() + at, 8);
    return v;
  }
  void set_u32(size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
  void set_u64(size_t at, uint64_t v) { std::memcpy(bytes.data() + at, &v, 8); }
  size_t entry(size_t i) const { return 32 + 8 * u32(28) + 24 * i; }  // section i's header entry
  size_t offset(size_t i) const { return u64(entry(i)); }
  size_t header_size() const { return entry(u32(12)); }
  // Checksums recomputed after an edit, so that only the content is wrong.
  ImageEdit& fix_section(size_t i) {
    const size_t e = entry(i);
    set_u32(e + 20, image_crc(bytes.data() + u64(e), u64(e + 8) * u32(e + 16)));
    return fix_header();
  }
  ImageEdit& fix_header() {
    set_u32(24, 0);
    set_u32(24, image_crc(bytes.data(), header_size()));
    return *this;
  }
};

struct DamagedImage {
  std::string name;
  std::string bytes;
  std::string message;  // part of the refusal
};

// Damage that any image reader must refuse, whatever the image holds; the
// image must have a non-empty section `nonempty`.
inline std::vector<DamagedImage> damaged_images(const std::string& good, size_t nonempty) {
  const ImageEdit img{good};
  std::vector<DamagedImage> out;
  auto add = [&](const std::string& name, const ImageEdit& e, const std::string& message) {
    out.push_back({name, e.bytes, message});
  };
  for (size_t cut : {size_t{9}, size_t{31}, size_t{40}, img.offset(nonempty) + 3, good.size() - 1})
    add("cut-at-" + std::to_string(cut), ImageEdit{good.substr(0, cut)}, "truncated");
  ImageEdit e = img;
  e.bytes += std::string(64, '\0');
  add("longer", e, "bytes follow its end");
  e = img;
  e.set_u32(8, kImageVersion + 1);
  add("version", e, "format version " + std::to_string(kImageVersion + 1));
  e = img;
  e.bytes[34] ^= 0x01;  // a value
  add("flipped-header", e, "corrupt header");
  e = img;
  e.bytes[img.offset(nonempty) + 1] ^= 0x20;
  add("flipped-section", e, "corrupt section");
  e = img;
  e.bytes[img.header_size()] ^= 0x01;
  if (img.header_size() < img.offset(0)) add("flipped-padding", e, "padding");
  e = img;
  e.set_u64(e.entry(nonempty) + 8, uint64_t{1} << 60);
  add("overflowing-section", e.fix_header(), "overflows");
  e = img;
  e.set_u64(e.entry(nonempty), img.offset(nonempty) + 1);
  add("misaligned-section", e.fix_header(), "overflows");
  e = img;
  e.set_u32(e.entry(nonempty) + 16, e.u32(e.entry(nonempty) + 16) * 2);
  add("record-size", e.fix_header(), "records of");
  e = img;
  e.set_u32(12, e.u32(12) + 1);
  add("section-count", e.fix_header(), "sections where");
  return out;
}

}  // namespace tk::test
