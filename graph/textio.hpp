// Whole-file text input, buffered output under a temporary name, and the
// error type that every loader returns. Every reader and writer of the
// toolkit goes through this file, so integers are parsed and printed once.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tk {

// An empty message means success. Messages name the file and, where it
// applies, the line: "edges.txt:12: ...".
struct Status {
  std::string error;
  bool ok() const { return error.empty(); }
  static Status fail(std::string msg) { return Status{std::move(msg)}; }
};

class FileBytes;

// The bytes of an input file in order, read in blocks. A file that starts
// with the gzip magic bytes is decompressed on the way (whatever its name),
// so every reader accepts plain and compressed input alike; a damaged or
// truncated compressed file is an error naming the file.
class InputFile {
 public:
  InputFile();
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  Status open(const std::string& path);  // "-": standard input
  // Reads up to `n` bytes into `dst`; `got` < n only at the end of the data.
  Status read(void* dst, size_t n, size_t& got);
  // The first bytes of the data (up to n), left unread.
  Status peek(size_t n, std::string_view& head);
  const std::string& name() const { return name_; }
  bool compressed() const;
  // The size of a plain file on disk, -1 for a compressed one (whose size
  // is known only once read).
  int64_t plain_size() const;
  // All the data not yet read, as one byte range in `out`: a plain regular
  // file that nothing has been read from (peeking aside) is mapped, not
  // copied, its pages mapped in one call (populate()); anything else is read
  // into memory. The file is then at its end.
  Status take_all(FileBytes& out);
  void close();

 private:
  struct Inflater;
  Status read_raw(char* dst, size_t n, size_t& got);
  Status inflate_into(char* dst, size_t n, size_t& got);
  std::string name_;
  int fd_ = -1;
  bool eof_ = false;
  std::string ahead_;      // bytes peeked but not yet read
  size_t ahead_pos_ = 0;
  Inflater* z_ = nullptr;  // set for a gzip file
  bool consumed_ = false;  // read() has handed out bytes
};

// The whole data of a file as one byte range, mapped or owned
// (InputFile::take_all). A mapped file's pages are the system's page cache,
// reclaimed as needed, so a loader that parses a plain file holds no private
// copy of its text beside the tables it builds. The mapping is private: a
// page written to becomes the process's own copy.
class FileBytes {
 public:
  FileBytes() = default;
  ~FileBytes();
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  Status open(const std::string& path);  // InputFile::open, then take_all
  std::string_view view() const { return map_ ? std::string_view(static_cast<const char*>(map_), map_len_) : own_; }
  bool mapped() const { return map_ != nullptr; }
  // Maps every page of a mapped file now, in one call, rather than one
  // fault at a time as it is first read (nothing for bytes in memory).
  void populate() const;
  void release();

 private:
  friend class InputFile;
  void* map_ = nullptr;
  size_t map_len_ = 0;
  std::string own_;
};

// Reads the whole file (decompressed) into memory; "-" is standard input.
// On failure names the file and the reason.
Status read_file(const std::string& path, std::string& out);

// A cursor over decimal integers separated by white space. Tracks the line
// number so that messages can point at the offending line.
class IntReader {
 public:
  IntReader(std::string_view text, std::string name) : text_(text), name_(std::move(name)) {}

  enum Result { kInt, kEnd, kBad };

  // Skips white space (and, when enabled, lines whose first non-blank
  // character is '#' or '%'), then reads one integer into v.
  // kEnd at the end of input; kBad when the next token is not an integer
  // that fits in 64 bits (message()).
  Result next(int64_t& v) {
    skip_space();
    return read_token(v);
  }

  // Reads an integer that must lie in [lo, hi]; anything else (including the
  // end of input when allow_end is false) fills `st` with a message.
  // Returns kInt, kEnd (only when allow_end) or kBad.
  Result next_in(int64_t& v, int64_t lo, int64_t hi, const char* what, Status& st, bool allow_end) {
    const Result r = next(v);
    if (r == kInt && v >= lo && v <= hi) return kInt;
    return checked(r, v, lo, hi, what, st, allow_end);
  }

  // For line-based formats: reads one integer from the rest of the current
  // line only. kEnd when the line ends first (the line break is left for
  // next() to pass) or when only white space is left (then at_end()).
  Result next_on_line(int64_t& v) {
    while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '\n') return line_ends();
    return read_token(v);
  }
  // next_in() within the current line; unless allow_end, a line that ends
  // first is "line ends where <what> was expected", and the input "file ends".
  Result next_on_line_in(int64_t& v, int64_t lo, int64_t hi, const char* what, Status& st, bool allow_end) {
    const Result r = next_on_line(v);
    if (r == kInt && v >= lo && v <= hi) return kInt;
    return checked(r, v, lo, hi, what, st, allow_end);
  }
  // The number of tokens left on the current line, for messages.
  size_t fields_left_on_line() const;
  // Skips white space (and comments, when enabled); true when a token
  // follows, whose line line() then gives.
  bool more();
  bool at_end() const { return pos_ >= text_.size(); }
  size_t left() const { return text_.size() - pos_; }  // bytes not yet read

  void set_comments(bool on) { comments_ = on; }
  size_t line() const { return line_; }
  const std::string& name() const { return name_; }
  // "name:line: " prefix for messages about the token just read.
  std::string where() const;
  std::string bad_token() const;  // the offending token after kBad

 private:
  static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
  // The readers spend their time here: white space, then a short number
  // followed by white space. Everything else (comments, long numbers,
  // malformed tokens, line ends for next_on_line) is left to the plain
  // versions out of line.
  void skip_space() {
    const size_t n = text_.size();
    while (pos_ < n) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        line_start_ = true;
      } else if (!is_blank(c)) {
        break;
      }
      ++pos_;
    }
    if (comments_ && line_start_ && pos_ < n && (text_[pos_] == '#' || text_[pos_] == '%')) skip_comments();
  }
  Result read_token(int64_t& v) {
    if (pos_ >= text_.size()) return kEnd;
    const char* p = text_.data() + pos_;
    const char* e = text_.data() + text_.size();
    const bool neg = *p == '-';
    const char* d = p + neg;
    const char* q = d;
    uint64_t x = 0;
    // At most 18 digits cannot overflow; a longer number takes the plain way.
    while (q < e && q - d < 18 && static_cast<unsigned>(*q - '0') < 10) x = x * 10 + static_cast<unsigned>(*q++ - '0');
    if (q == d || (q < e && !is_blank(*q) && *q != '\n')) return read_token_plain(v);
    tok_line_ = line_;
    tok_start_ = pos_;
    line_start_ = false;
    v = neg ? -static_cast<int64_t>(x) : static_cast<int64_t>(x);
    pos_ = static_cast<size_t>(q - text_.data());
    return kInt;
  }
  void skip_comments();
  Result line_ends();
  Result read_token_plain(int64_t& v);
  Result checked(Result r, const int64_t& v, int64_t lo, int64_t hi, const char* what, Status& st, bool allow_end);
  std::string_view text_;
  std::string name_;
  size_t pos_ = 0;
  size_t line_ = 1;
  size_t tok_line_ = 1;
  size_t tok_start_ = 0;
  bool comments_ = false;
  bool line_start_ = true;
};

// A strict cursor over text in the exact layout the toolkit's own writers
// produce: non-negative decimals of at most nine digits (or "-1"), each
// followed by one given separator. It only says whether the text goes on in
// that layout; a reader that meets anything else starts over with IntReader,
// which accepts every layout the format allows and names what is wrong. The
// common case thus costs a few instructions a byte, with no line counting.
class LayoutScan {
 public:
  LayoutScan(std::string_view text, size_t pos) : p_(text.data() + pos), e_(text.data() + text.size()) {}
  bool done() const { return p_ == e_; }
  size_t left() const { return static_cast<size_t>(e_ - p_); }  // bytes not yet passed
  bool next_is(char c) const { return p_ != e_ && *p_ == c; }
  // A decimal of one to nine digits followed by `sep`, both passed.
  bool uint_then(char sep, int32_t& v) {
    uint32_t x;
    const int k = digits(x);
    if (k == 0 || p_ + k == e_ || p_[k] != sep) return false;
    v = static_cast<int32_t>(x);
    p_ += k + 1;
    return true;
  }
  // uint_then() with either ' ' or '\t' as the separator.
  bool uint_then_blank(int32_t& v) {
    uint32_t x;
    const int k = digits(x);
    if (k == 0 || p_ + k == e_ || (p_[k] != ' ' && p_[k] != '\t')) return false;
    v = static_cast<int32_t>(x);
    p_ += k + 1;
    return true;
  }
  // A decimal of one to nine digits and the byte after it (in `sep`), both
  // passed.
  bool uint_sep(int32_t& v, char& sep) {
    uint32_t x;
    const int k = digits(x);
    if (k == 0 || p_ + k == e_) return false;
    v = static_cast<int32_t>(x);
    sep = p_[k];
    p_ += k + 1;
    return true;
  }
  // Passes the rest of the line and its break (or the rest of the text).
  void skip_line() {
    const void* nl = std::memchr(p_, '\n', static_cast<size_t>(e_ - p_));
    p_ = nl ? static_cast<const char*>(nl) + 1 : e_;
  }
  // uint_then() with an optional leading '-'.
  bool int_then(char sep, int32_t& v) {
    if (!next_is('-')) return uint_then(sep, v);
    ++p_;
    if (!uint_then(sep, v)) return false;
    v = -v;
    return true;
  }
  // The bytes of `s`, passed.
  bool literal(std::string_view s) {
    if (static_cast<size_t>(e_ - p_) < s.size() || std::string_view(p_, s.size()) != s) return false;
    p_ += s.size();
    return true;
  }

 private:
  // The digits ahead, at most nine, as a number in `x`: their count, 0 when
  // none. Where eight bytes are left, a number of up to seven digits is
  // found and converted eight bytes at a time, without a branch per digit.
  int digits(uint32_t& x) const {
    if (e_ - p_ >= 8) {
      uint64_t w;
      std::memcpy(&w, p_, 8);
      const uint64_t t = w ^ 0x3030303030303030ULL;  // a digit byte becomes its value
      // The top bit of every byte that is not a digit: above 9, or beyond 0x7f.
      const uint64_t other = (((t & 0x7f7f7f7f7f7f7f7fULL) + 0x7676767676767676ULL) | t) & 0x8080808080808080ULL;
      if (other != 0) {
        const int k = std::countr_zero(other) >> 3;
        if (k == 0) return 0;
        // The digits moved to the top, zeros before them, combined in pairs,
        // then fours, then eights.
        uint64_t d = t << (8 * (8 - k));
        d = (d * 10 + (d >> 8)) & 0x00ff00ff00ff00ffULL;
        d = (d * 100 + (d >> 16)) & 0x0000ffff0000ffffULL;
        d = (d * 10000 + (d >> 32)) & 0xffffffffULL;
        x = static_cast<uint32_t>(d);
        return k;
      }
    }
    const char* p = p_;
    const char* lim = e_ - p > 9 ? p + 9 : e_;
    uint32_t v = 0;
    while (p < lim && static_cast<unsigned>(*p - '0') < 10) v = v * 10 + static_cast<unsigned>(*p++ - '0');
    x = v;
    return static_cast<int>(p - p_);
  }

  const char* p_;
  const char* e_;
};

// Buffered writer to `path`. A regular file (or a name not yet taken) is
// written as a temporary file beside it and renamed into place, so a failed
// run never leaves a truncated file behind or destroys an older one; the
// temporary takes the old file's permission bits, and a symlink is followed
// so that the link stays a link. Anything else that exists (a FIFO, a device,
// a socket) is written in place: replacing it by a regular file would destroy
// it. The path "-" writes to standard output directly: there is nothing to
// rename, and a pipe reader sees the bytes as they are flushed. Success means
// the data reached the disk (the file, then its folder, are synced).
//
// While a temporary exists, SIGINT and SIGTERM remove it before the program
// ends with status 128 + signal.
class OutFile {
 public:
  OutFile() = default;
  ~OutFile();
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;

  Status open(const std::string& path);
  Status commit();   // finish() and publish(): the file is complete and in place
  // The two halves of commit(), for outputs that are committed together
  // (commit_together): finish() writes everything out and syncs it, leaving
  // the temporary complete; publish() renames it into place. On failure the
  // temporary is removed.
  Status finish();
  Status publish();
  void discard();    // remove the temporary file
  // The first part of finish(): every byte written out, not yet synced. The
  // bytes can then be read back at written_path() while finish() syncs them.
  Status write_out();
  const std::string& written_path() const { return tmp_.empty() ? target_ : tmp_; }

  // Whether the bytes go to a regular file that can be read back afterwards.
  bool regular() const { return regular_; }

  void put(char c) {
    if (len_ == kBuf) flush_buffer();
    buf_[len_++] = c;
  }
  void put(std::string_view s);
  void put_int(int64_t v);
  void put_fixed(double v, int precision);  // as printf "%.<precision>lf"

 private:
  static constexpr size_t kBuf = 1 << 20;
  void flush_buffer();
  Status failure(const char* what, int err);
  void drop_temporary();
  std::string path_;    // as given, for messages
  std::string target_;  // the file the bytes end in, symlinks followed
  std::string tmp_;     // the temporary; empty when writing in place
  int fd_ = -1;
  int slot_ = -1;       // the temporary's entry in the list the signal handler removes
  char* buf_ = nullptr;
  size_t len_ = 0;
  bool failed_ = false;
  bool to_stdout_ = false;
  bool finished_ = false;
  bool regular_ = false;
  int errno_ = 0;
};

// Text made in memory with the writers of OutFile, for an output that one
// thread puts together and another writes into its file.
struct TextBuffer {
  std::string text;
  void put(char c) { text.push_back(c); }
  void put(std::string_view s) { text.append(s); }
  void put_int(int64_t v);
  void put_fixed(double v, int precision);  // as OutFile's
};

// Commits the outputs of one run together: every one is finished first, and
// only when all are complete are they renamed into place, so a run that
// fails on any of them (a full disk) leaves every older output as it was.
Status commit_together(std::initializer_list<OutFile*> outs);

// `path` with every symlink in its last component followed (relative links
// are taken from the link's folder); the path itself when it is not a link,
// or does not exist.
std::string followed_path(const std::string& path);

// printf "%.<precision>lf" for a double, without the C locale machinery.
std::string format_fixed(double v, int precision);

// Where `parts` pieces of text[body, size) of about equal length begin: each
// cut is just after a line break (or at the end), so that no line is split
// and a piece may be empty; cut[0] = body, cut[parts] = text.size().
std::vector<size_t> cuts_at_line_breaks(std::string_view text, size_t body, size_t parts);

}  // namespace tk
