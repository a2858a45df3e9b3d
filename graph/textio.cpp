#include "graph/textio.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <zlib.h>

namespace tk {

struct InputFile::Inflater {
  z_stream zs{};
  std::string in;        // compressed bytes not yet inflated
  bool in_member = true;  // inside a gzip member (a file may hold several)
};

InputFile::InputFile() = default;
InputFile::~InputFile() { close(); }

void InputFile::close() {
  if (fd_ > 0) ::close(fd_);  // standard input stays open
  fd_ = -1;
  if (z_) {
    inflateEnd(&z_->zs);
    delete z_;
    z_ = nullptr;
  }
  ahead_.clear();
  ahead_pos_ = 0;
  eof_ = false;
  consumed_ = false;
}

bool InputFile::compressed() const { return z_ != nullptr; }

int64_t InputFile::plain_size() const {
  struct stat sb{};
  if (z_ || fd_ < 0 || ::fstat(fd_, &sb) != 0 || !S_ISREG(sb.st_mode)) return -1;
  return static_cast<int64_t>(sb.st_size);
}

Status InputFile::open(const std::string& path) {
  close();
  name_ = path;
  fd_ = path == "-" ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return Status::fail(path + ": cannot open: " + std::strerror(errno));
  struct stat sb{};
  if (::fstat(fd_, &sb) == 0 && S_ISDIR(sb.st_mode)) {
    close();
    return Status::fail(path + ": cannot read: is a directory");
  }
  std::string head(2, '\0');
  size_t got = 0;
  Status st = read_raw(head.data(), head.size(), got);
  if (!st.ok()) return st;
  head.resize(got);
  if (got == 2 && static_cast<unsigned char>(head[0]) == 0x1f && static_cast<unsigned char>(head[1]) == 0x8b) {
    z_ = new Inflater;
    // 16 + window bits: a gzip wrapper, whose trailer checksum zlib verifies.
    if (inflateInit2(&z_->zs, 16 + MAX_WBITS) != Z_OK) {
      delete z_;
      z_ = nullptr;
      return Status::fail(path + ": cannot read: out of memory for decompression");
    }
    z_->in = std::move(head);
    z_->zs.next_in = reinterpret_cast<Bytef*>(z_->in.data());
    z_->zs.avail_in = static_cast<uInt>(z_->in.size());
  } else {
    ahead_ = std::move(head);
  }
  return {};
}

Status InputFile::read_raw(char* dst, size_t n, size_t& got) {
  got = 0;
  while (got < n && !eof_) {
    ssize_t r = ::read(fd_, dst + got, std::min<size_t>(n - got, size_t{1} << 30));
    if (r < 0) {
      if (errno == EINTR) continue;
      return Status::fail(name_ + ": cannot read: " + std::strerror(errno));
    }
    if (r == 0) eof_ = true;
    got += static_cast<size_t>(r);
  }
  return {};
}

Status InputFile::inflate_into(char* dst, size_t n, size_t& got) {
  got = 0;
  z_stream& zs = z_->zs;
  while (got < n) {
    if (zs.avail_in == 0) {
      if (eof_) {
        if (z_->in_member) return Status::fail(name_ + ": compressed data is truncated");
        break;
      }
      z_->in.resize(size_t{1} << 18);
      size_t r = 0;
      Status st = read_raw(z_->in.data(), z_->in.size(), r);
      if (!st.ok()) return st;
      zs.next_in = reinterpret_cast<Bytef*>(z_->in.data());
      zs.avail_in = static_cast<uInt>(r);
      continue;
    }
    if (!z_->in_member) {
      // Another member follows (concatenated gzip files read as one).
      inflateReset(&zs);
      z_->in_member = true;
    }
    const size_t want = std::min<size_t>(n - got, size_t{1} << 30);
    zs.next_out = reinterpret_cast<Bytef*>(dst + got);
    zs.avail_out = static_cast<uInt>(want);
    int r = inflate(&zs, Z_NO_FLUSH);
    got += want - zs.avail_out;
    if (r == Z_STREAM_END) {
      z_->in_member = false;
    } else if (r == Z_DATA_ERROR) {
      return Status::fail(name_ + ": compressed data is corrupt (" + (zs.msg ? zs.msg : "bad data") + ")");
    } else if (r == Z_MEM_ERROR) {
      return Status::fail(name_ + ": cannot read: out of memory for decompression");
    } else if (r != Z_OK && r != Z_BUF_ERROR) {
      return Status::fail(name_ + ": compressed data is corrupt");
    }
  }
  return {};
}

Status InputFile::read(void* dst, size_t n, size_t& got) {
  got = 0;
  if (fd_ < 0) return Status::fail(name_ + ": not open");
  consumed_ = true;
  char* out = static_cast<char*>(dst);
  if (ahead_pos_ < ahead_.size()) {
    size_t k = std::min(n, ahead_.size() - ahead_pos_);
    std::memcpy(out, ahead_.data() + ahead_pos_, k);
    ahead_pos_ += k;
    got = k;
    if (ahead_pos_ == ahead_.size()) {
      ahead_.clear();
      ahead_pos_ = 0;
    }
  }
  if (got == n) return {};
  size_t more = 0;
  Status st = z_ ? inflate_into(out + got, n - got, more) : read_raw(out + got, n - got, more);
  got += more;
  return st;
}

Status InputFile::peek(size_t n, std::string_view& head) {
  if (ahead_pos_ > 0) {
    ahead_.erase(0, ahead_pos_);
    ahead_pos_ = 0;
  }
  if (ahead_.size() < n) {
    const size_t have = ahead_.size();
    ahead_.resize(n);
    size_t got = 0;
    Status st = z_ ? inflate_into(ahead_.data() + have, n - have, got) : read_raw(ahead_.data() + have, n - have, got);
    ahead_.resize(have + got);
    if (!st.ok()) return st;
  }
  head = std::string_view(ahead_).substr(0, n);
  return {};
}

Status InputFile::take_all(FileBytes& out) {
  out.release();
  if (fd_ < 0) return Status::fail(name_ + ": not open");
  const int64_t size = consumed_ ? -1 : plain_size();
  // The mapping starts at the file's beginning: only where the descriptor
  // has moved by no more than what was peeked (standard input may start
  // elsewhere). The mapping is private and may be written to (an image's
  // tables that point into it are the store's own), which copies only the
  // pages written and never reaches the file.
  if (size > 0 && ::lseek(fd_, 0, SEEK_CUR) == static_cast<off_t>(ahead_.size())) {
    void* p = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_PRIVATE, fd_, 0);
    if (p != MAP_FAILED) {
      ::madvise(p, static_cast<size_t>(size), MADV_SEQUENTIAL);
      out.map_ = p;
      out.map_len_ = static_cast<size_t>(size);
      // Every reader goes through all of it: the pages are mapped in one
      // call rather than one fault at a time.
      out.populate();
      ahead_.clear();
      ahead_pos_ = 0;
      eof_ = true;
      consumed_ = true;
      return {};
    }
  }
  // A pipe, a compressed file or a failed mapping: read in growing blocks.
  std::string& s = out.own_;
  if (size > 0) s.reserve(static_cast<size_t>(size));
  size_t chunk = size_t{1} << 20;
  for (;;) {
    const size_t have = s.size();
    s.resize(have + chunk);
    size_t got = 0;
    Status st = read(s.data() + have, chunk, got);
    s.resize(have + got);
    if (!st.ok()) {
      out.release();
      return st;
    }
    if (got < chunk) break;
    if (chunk < (size_t{1} << 26)) chunk *= 2;
  }
  return {};
}

FileBytes::~FileBytes() { release(); }

void FileBytes::populate() const {
#ifdef MADV_POPULATE_READ
  // A kernel without it maps the pages as they are read.
  if (map_) ::madvise(map_, map_len_, MADV_POPULATE_READ);
#endif
}

void FileBytes::release() {
  if (map_) ::munmap(map_, map_len_);
  map_ = nullptr;
  map_len_ = 0;
  std::string().swap(own_);
}

Status FileBytes::open(const std::string& path) {
  InputFile in;
  Status st = in.open(path);
  if (!st.ok()) return st;
  return in.take_all(*this);
}

Status read_file(const std::string& path, std::string& out) {
  InputFile in;
  Status st = in.open(path);
  if (!st.ok()) return st;
  out.clear();
  struct stat sb{};
  if (!in.compressed() && ::stat(path.c_str(), &sb) == 0 && sb.st_size > 0)
    out.reserve(static_cast<size_t>(sb.st_size));
  size_t chunk = size_t{1} << 20;
  for (;;) {
    const size_t have = out.size();
    out.resize(have + chunk);
    size_t got = 0;
    st = in.read(out.data() + have, chunk, got);
    out.resize(have + got);
    if (!st.ok()) return st;
    if (got < chunk) break;
    if (chunk < (size_t{1} << 26)) chunk *= 2;
  }
  return {};
}


void IntReader::skip_comments() {
  const size_t n = text_.size();
  for (;;) {
    while (pos_ < n) {
      char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        line_start_ = true;
        ++pos_;
      } else if (is_blank(c)) {
        ++pos_;
      } else {
        break;
      }
    }
    if (comments_ && line_start_ && pos_ < n && (text_[pos_] == '#' || text_[pos_] == '%')) {
      while (pos_ < n && text_[pos_] != '\n') ++pos_;
      continue;
    }
    return;
  }
}

IntReader::Result IntReader::line_ends() {
  // Only white space left: the file ends here rather than the line.
  size_t p = pos_;
  while (p < text_.size() && std::isspace(static_cast<unsigned char>(text_[p]))) ++p;
  if (p == text_.size()) skip_space();
  return kEnd;
}

bool IntReader::more() {
  skip_space();
  return pos_ < text_.size();
}

size_t IntReader::fields_left_on_line() const {
  size_t fields = 0;
  for (size_t p = pos_; p < text_.size() && text_[p] != '\n';) {
    if (is_blank(text_[p])) {
      ++p;
      continue;
    }
    ++fields;
    while (p < text_.size() && text_[p] != '\n' && !is_blank(text_[p])) ++p;
  }
  return fields;
}

IntReader::Result IntReader::read_token_plain(int64_t& v) {
  if (pos_ >= text_.size()) return kEnd;
  tok_line_ = line_;
  tok_start_ = pos_;
  line_start_ = false;
  const char* first = text_.data() + pos_;
  const char* last = text_.data() + text_.size();
  auto [end, ec] = std::from_chars(first, last, v);
  bool at_boundary = end == last || std::isspace(static_cast<unsigned char>(*end));
  if (ec != std::errc() || !at_boundary) {
    // advance past the token so that bad_token() can show it
    size_t e = pos_;
    while (e < text_.size() && !std::isspace(static_cast<unsigned char>(text_[e]))) ++e;
    pos_ = e;
    return kBad;
  }
  pos_ = static_cast<size_t>(end - text_.data());
  return kInt;
}

IntReader::Result IntReader::checked(Result r, const int64_t& v, int64_t lo, int64_t hi, const char* what, Status& st,
                                     bool allow_end) {
  if (r == kEnd) {
    if (!allow_end)
      st = Status::fail(name_ + ":" + std::to_string(line_) + (at_end() ? ": file ends where " : ": line ends where ") +
                        what + " was expected");
    return allow_end ? kEnd : kBad;
  }
  if (r == kBad) {
    st = Status::fail(where() + what + " expected, found '" + bad_token() + "'");
    return kBad;
  }
  if (v < lo || v > hi) {
    st = Status::fail(where() + what + " " + std::to_string(v) + " is out of range " + std::to_string(lo) + ".." +
                      std::to_string(hi));
    return kBad;
  }
  return kInt;
}

std::string IntReader::where() const { return name_ + ":" + std::to_string(tok_line_) + ": "; }

std::string IntReader::bad_token() const {
  size_t e = tok_start_;
  while (e < text_.size() && !std::isspace(static_cast<unsigned char>(text_[e])) && e - tok_start_ < 40) ++e;
  return std::string(text_.substr(tok_start_, e - tok_start_));
}

namespace {

// The temporaries being written, for the SIGINT/SIGTERM handler to remove. A
// signal handler can reach nothing but static storage and may only use
// lock-free atomics, so this fixed table is the one piece of process-wide
// mutable state: an OutFile claims a slot for its temporary's name and gives
// it back only after the temporary is renamed or removed, so the handler never
// misses a temporary that still exists.
constexpr int kSlots = 64;
std::atomic<const char*> g_temporaries[kSlots];
static_assert(std::atomic<const char*>::is_always_lock_free);

void unlink_temporaries() {
  for (auto& slot : g_temporaries)
    if (const char* p = slot.load()) ::unlink(p);
}

extern "C" void remove_temporaries(int sig) {
  unlink_temporaries();
  ::_exit(128 + sig);
}

// A program that ends through exit() (a failed step) skips the destructors
// of its open outputs; their temporaries go here.
extern "C" void remove_temporaries_at_exit() { unlink_temporaries(); }

void install_handlers() {
  static const bool installed = [] {
    std::atexit(remove_temporaries_at_exit);
    for (int sig : {SIGINT, SIGTERM}) {
      struct sigaction old{};
      // A signal ignored by whoever started us (nohup, a background job)
      // stays ignored.
      if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
      struct sigaction sa{};
      sa.sa_handler = remove_temporaries;
      sigemptyset(&sa.sa_mask);
      sigaddset(&sa.sa_mask, SIGINT);
      sigaddset(&sa.sa_mask, SIGTERM);
      ::sigaction(sig, &sa, nullptr);
    }
    return true;
  }();
  (void)installed;
}

int claim_slot(const char* path) {
  install_handlers();
  for (int i = 0; i < kSlots; ++i) {
    const char* expected = nullptr;
    if (g_temporaries[i].compare_exchange_strong(expected, path)) return i;
  }
  return -1;  // more outputs than slots: this one is just not cleaned up on a signal
}

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A temporary name that stays short whatever the target's: a prefix of the
// target's name (cut at a character boundary) and the process and a counter.
std::string temporary_for(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string base = target.substr(slash == std::string::npos ? 0 : slash + 1);
  size_t keep = std::min<size_t>(base.size(), 40);
  while (keep > 0 && keep < base.size() && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) --keep;
  return dir + base.substr(0, keep) + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
}

// fsync where the file kind allows it: pipes, terminals and most character
// devices have nothing to sync and say so with EINVAL.
bool synced(int fd) {
  if (::fsync(fd) == 0) return true;
  return errno == EINVAL || errno == ENOTSUP || errno == EROFS || errno == EBADF;
}

}  // namespace

std::string followed_path(const std::string& path) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat sb{};
    if (::lstat(p.c_str(), &sb) != 0 || !S_ISLNK(sb.st_mode)) return p;
    std::string link(static_cast<size_t>(sb.st_size > 0 ? sb.st_size : 255) + 1, '\0');
    ssize_t r = ::readlink(p.c_str(), link.data(), link.size());
    if (r < 0 || static_cast<size_t>(r) >= link.size()) return p;
    link.resize(static_cast<size_t>(r));
    if (link.empty()) return p;
    p = link[0] == '/' ? link : folder_of(p) + "/" + link;
  }
  return p;
}

OutFile::~OutFile() { discard(); }

Status OutFile::open(const std::string& path) {
  discard();
  path_ = path;
  to_stdout_ = path == "-";
  finished_ = false;
  regular_ = false;
  failed_ = false;
  errno_ = 0;
  len_ = 0;
  if (to_stdout_) {
    // Lines the program already printed through stdio come first.
    std::fflush(stdout);
    fd_ = 1;
    buf_ = new char[kBuf];
    return {};
  }
  target_ = followed_path(path);
  struct stat sb{};
  const bool exists = ::stat(target_.c_str(), &sb) == 0;
  if (exists && S_ISDIR(sb.st_mode)) return Status::fail(path + ": cannot create: is a directory");
  if (exists && !S_ISREG(sb.st_mode)) {
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) return Status::fail(path + ": cannot open: " + std::strerror(errno));
    buf_ = new char[kBuf];
    return {};
  }
  tmp_ = temporary_for(target_);
  // A signal between creating the temporary and listing it would leave the
  // temporary behind: hold SIGINT and SIGTERM until it is listed.
  install_handlers();
  sigset_t hold, before;
  sigemptyset(&hold);
  sigaddset(&hold, SIGINT);
  sigaddset(&hold, SIGTERM);
  ::pthread_sigmask(SIG_BLOCK, &hold, &before);
  fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  const int e = errno;
  if (fd_ >= 0) slot_ = claim_slot(tmp_.c_str());
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (fd_ < 0) {
    tmp_.clear();
    return Status::fail(path + ": cannot create: " + std::strerror(e));
  }
  if (exists) {
    // The replacement keeps the old file's owner (where we may) and
    // permission bits; chown first, as it clears set-id bits.
    if (::fchown(fd_, sb.st_uid, sb.st_gid) != 0) { /* not ours to give away: keep our own */ }
    ::fchmod(fd_, sb.st_mode & 07777);
  }
  regular_ = true;
  buf_ = new char[kBuf];
  return {};
}

void OutFile::flush_buffer() {
  size_t off = 0;
  while (!failed_ && off < len_) {
    ssize_t w = ::write(fd_, buf_ + off, len_ - off);
    if (w < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      errno_ = errno;
      break;
    }
    off += static_cast<size_t>(w);
  }
  len_ = 0;
}

void OutFile::put(std::string_view s) {
  while (!s.empty()) {
    if (len_ == kBuf) flush_buffer();
    size_t k = std::min(kBuf - len_, s.size());
    std::memcpy(buf_ + len_, s.data(), k);
    len_ += k;
    s.remove_prefix(k);
  }
}

void OutFile::put_int(int64_t v) {
  if (kBuf - len_ < 24) flush_buffer();
  auto r = std::to_chars(buf_ + len_, buf_ + kBuf, v);
  len_ = static_cast<size_t>(r.ptr - buf_);
}

void OutFile::put_fixed(double v, int precision) { put(format_fixed(v, precision)); }

void TextBuffer::put_int(int64_t v) {
  char b[24];
  text.append(b, static_cast<size_t>(std::to_chars(b, b + sizeof b, v).ptr - b));
}

void TextBuffer::put_fixed(double v, int precision) { text.append(format_fixed(v, precision)); }

Status OutFile::failure(const char* what, int err) {
  discard();
  return Status::fail((to_stdout_ ? std::string("standard output") : path_) + ": " + what + ": " +
                      std::strerror(err));
}

Status OutFile::write_out() {
  if (finished_) return {};
  if (fd_ < 0) return Status::fail(path_ + ": not open");
  flush_buffer();
  if (failed_) return failure("cannot write", errno_);
  return {};
}

Status OutFile::finish() {
  if (finished_) return {};
  if (fd_ < 0) return Status::fail(path_ + ": not open");
  flush_buffer();
  if (failed_) return failure("cannot write", errno_);
  // A crash after success is reported must not leave an empty file.
  if (tmp_.empty() ? !synced(fd_) : ::fsync(fd_) != 0) return failure("cannot write", errno);
  if (!to_stdout_ && ::close(fd_) != 0) {
    fd_ = -1;
    return failure("cannot write", errno);
  }
  fd_ = -1;
  delete[] buf_;
  buf_ = nullptr;
  finished_ = true;
  return {};
}

Status OutFile::publish() {
  if (!finished_) return Status::fail(path_ + ": not finished");
  if (tmp_.empty()) return {};
  if (::rename(tmp_.c_str(), target_.c_str()) != 0) return failure("cannot write", errno);
  drop_temporary();
  // The rename itself is on disk only once the folder is.
  int dir = ::open(folder_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    bool ok = synced(dir);
    int e = errno;
    ::close(dir);
    if (!ok) return Status::fail(path_ + ": cannot write: " + std::strerror(e));
  }
  return {};
}

Status OutFile::commit() {
  Status st = finish();
  if (!st.ok()) return st;
  return publish();
}

void OutFile::drop_temporary() {
  if (slot_ >= 0) g_temporaries[slot_].store(nullptr);
  slot_ = -1;
  tmp_.clear();
}

void OutFile::discard() {
  if (fd_ >= 0 && !to_stdout_) ::close(fd_);
  fd_ = -1;
  // Removed before its slot is given back, so that a signal in between
  // still finds it.
  if (!tmp_.empty()) ::unlink(tmp_.c_str());
  drop_temporary();
  delete[] buf_;
  buf_ = nullptr;
  len_ = 0;
  finished_ = false;
}

Status commit_together(std::initializer_list<OutFile*> outs) {
  Status st;
  for (OutFile* o : outs)
    if (st.ok()) st = o->finish();
  if (!st.ok()) {
    for (OutFile* o : outs) o->discard();
    return st;
  }
  for (OutFile* o : outs)
    if (st.ok()) st = o->publish();
    else o->discard();
  return st;
}

std::string format_fixed(double v, int precision) {
  char buf[512];
  if (std::isnan(v)) return std::signbit(v) ? "-nan" : "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, precision);
  return std::string(buf, r.ptr);
}

std::vector<size_t> cuts_at_line_breaks(std::string_view text, size_t body, size_t parts) {
  std::vector<size_t> cut(parts + 1, text.size());
  cut[0] = body;
  for (size_t p = 1; p < parts; ++p) {
    const size_t c = std::max(cut[p - 1], body + (text.size() - body) / parts * p);
    const size_t nl = text.find('\n', c - 1);
    cut[p] = nl == std::string_view::npos ? text.size() : nl + 1;
  }
  return cut;
}

}  // namespace tk
