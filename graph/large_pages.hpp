// Large pages for the large tables a load fills.
#pragma once

#include <cstddef>

namespace tk {

// A load writes its large tables once, in full, into fresh memory. Where the
// system maps fresh memory a 4 kB page per fault, the faults of such a table
// can cost more than filling it; with large pages a fault maps 2 MB. Asks
// for large pages over the whole 2 MB pages inside [p, p + bytes), before
// they are first written; nothing where the range holds none or the system
// offers none. The contents are not touched.
void advise_large_pages(void* p, size_t bytes);

// Maps the pages of [p, p + bytes) now, in one call, rather than a fault
// per page as they are first written: for a table too small for large
// pages that a load fills at once. The contents are kept.
void populate_pages(void* p, size_t bytes);

// v.reserve(n) with its room advised: the call before a large table is filled.
template <class V>
void reserve_large(V& v, size_t n) {
  const bool fresh = v.capacity() < n;
  v.reserve(n);
  if (fresh) advise_large_pages(v.data(), v.capacity() * sizeof(*v.data()));
}

// v.resize(n) and v.assign(n, x) into advised room.
template <class V>
void resize_large(V& v, size_t n) {
  reserve_large(v, n);
  v.resize(n);
}
template <class V, class T>
void assign_large(V& v, size_t n, const T& x) {
  reserve_large(v, n);
  v.assign(n, x);
}

}  // namespace tk
