// A table of fixed-width records that either owns its elements (a vector)
// or lies inside a loaded image, whose bytes it keeps alive. Loading an image
// then maps the file and points the tables into it instead of copying them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

namespace tk {

template <class T>
class Table {
 public:
  using value_type = T;
  using size_type = size_t;
  using iterator = T*;
  using const_iterator = const T*;
  using reference = T&;
  using const_reference = const T&;

  Table() = default;
  Table(std::vector<T> v) : own_(std::move(v)) { sync(); }  // NOLINT: a vector is a table
  Table(std::initializer_list<T> v) : own_(v) { sync(); }
  Table(const Table& o) : own_(o.begin(), o.end()) { sync(); }
  Table(Table&& o) noexcept : own_(std::move(o.own_)), p_(o.p_), n_(o.n_), keep_(std::move(o.keep_)) { o.reset(); }
  Table& operator=(const Table& o) {
    if (this != &o) *this = std::vector<T>(o.begin(), o.end());
    return *this;
  }
  Table& operator=(Table&& o) noexcept {
    if (this != &o) {
      own_ = std::move(o.own_);
      p_ = o.p_;
      n_ = o.n_;
      keep_ = std::move(o.keep_);
      o.reset();
    }
    return *this;
  }
  Table& operator=(std::vector<T> v) {
    keep_.reset();
    own_ = std::move(v);
    sync();
    return *this;
  }
  Table& operator=(std::initializer_list<T> v) { return *this = std::vector<T>(v); }

  // The `n` records at `p`, inside memory that `keep` holds. The memory is
  // the table's own to change (a private mapping of the image, or the image
  // read into memory): writing to an element never reaches the file.
  void view(std::shared_ptr<const void> keep, T* p, size_t n) {
    std::vector<T>().swap(own_);
    keep_ = std::move(keep);
    p_ = p;
    n_ = n;
  }
  bool is_view() const { return keep_ != nullptr; }

  operator std::vector<T>() const& { return std::vector<T>(begin(), end()); }  // NOLINT
  operator std::vector<T>() && {                                               // NOLINT
    if (is_view()) return std::vector<T>(begin(), end());
    std::vector<T> v = std::move(own_);
    reset();
    return v;
  }
  operator std::span<const T>() const { return {p_, n_}; }  // NOLINT

  size_t size() const { return n_; }
  size_t capacity() const { return is_view() ? n_ : own_.capacity(); }
  bool empty() const { return n_ == 0; }
  const T* data() const { return p_; }
  T* data() { return p_; }
  const T& operator[](size_t i) const { return p_[i]; }
  T& operator[](size_t i) { return p_[i]; }
  const T* begin() const { return p_; }
  const T* end() const { return p_ + n_; }
  T* begin() { return p_; }
  T* end() { return p_ + n_; }
  const T& front() const { return p_[0]; }
  const T& back() const { return p_[n_ - 1]; }
  T& front() { return p_[0]; }
  T& back() { return p_[n_ - 1]; }

  // What changes the size works on owned elements: a view is copied first.
  void push_back(const T& x) {
    if (is_view() || own_.size() == own_.capacity()) {
      owned().push_back(x);
      sync();
    } else {
      own_.push_back(x);
      ++n_;
    }
  }
  void resize(size_t n) { owned().resize(n), sync(); }
  void resize(size_t n, const T& x) { owned().resize(n, x), sync(); }
  void assign(size_t n, const T& x) { (void)drop().assign(n, x), sync(); }
  template <class It>
  void assign(It first, It last) {
    std::vector<T> v(first, last);
    *this = std::move(v);
  }
  // Inserts [first, last) before `at`, which is end() or inside the table.
  template <class It>
  T* insert(const T* at, It first, It last) {
    const size_t i = static_cast<size_t>(at - p_);
    std::vector<T>& v = owned();
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(i), first, last);
    sync();
    return p_ + i;
  }
  void reserve(size_t n) { owned().reserve(n), sync(); }
  void clear() { (void)drop().clear(), sync(); }
  void shrink_to_fit() { owned().shrink_to_fit(), sync(); }

  friend bool operator==(const Table& a, const Table& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }
  friend bool operator==(const Table& a, const std::vector<T>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  void sync() {
    p_ = own_.data();
    n_ = own_.size();
  }
  void reset() {
    own_.clear();
    keep_.reset();
    sync();
  }
  std::vector<T>& owned() {
    if (is_view()) {
      own_.assign(p_, p_ + n_);
      keep_.reset();
    }
    return own_;
  }
  // The owned vector, a view's elements let go (they are about to be replaced).
  std::vector<T>& drop() {
    if (is_view()) keep_.reset();
    return own_;
  }

  std::vector<T> own_;
  T* p_ = nullptr;
  size_t n_ = 0;
  std::shared_ptr<const void> keep_;
};

}  // namespace tk
