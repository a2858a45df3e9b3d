#include "graph/same_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "graph/textio.hpp"

namespace tk {

namespace {

// What a file argument reaches: a regular file by identity, a name not yet
// taken by its resolved path, or something exempt.
struct Identity {
  enum Kind { kRegular, kAbsent, kStream, kExempt } kind = kExempt;
  dev_t dev = 0;
  ino_t ino = 0;
  std::string resolved;
};

Identity identify(const std::string& path, int stream_fd) {
  Identity id;
  struct stat sb{};
  if (path == "-") {
    id.kind = Identity::kStream;
    // Standard input redirected from a file is that file.
    if (stream_fd == 0 && ::fstat(0, &sb) == 0 && S_ISREG(sb.st_mode)) {
      id.dev = sb.st_dev;
      id.ino = sb.st_ino;
    }
    return id;
  }
  if (::stat(path.c_str(), &sb) == 0) {
    if (S_ISREG(sb.st_mode)) {
      id.kind = Identity::kRegular;
      id.dev = sb.st_dev;
      id.ino = sb.st_ino;
    }
    return id;
  }
  // Not there yet: the folder resolved, then the name.
  std::string p = followed_path(path);
  size_t slash = p.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
  char buf[PATH_MAX];
  if (::realpath(dir.c_str(), buf) == nullptr) return id;  // the output will fail to open anyway
  id.kind = Identity::kAbsent;
  id.resolved = std::string(buf) + "/" + p.substr(slash == std::string::npos ? 0 : slash + 1);
  return id;
}

bool same(const Identity& a, const Identity& b) {
  if (a.kind == Identity::kExempt || b.kind == Identity::kExempt) return false;
  if (a.kind == Identity::kStream && b.kind == Identity::kStream) return true;
  if (a.kind == Identity::kAbsent || b.kind == Identity::kAbsent)
    return a.kind == b.kind && a.resolved == b.resolved;
  // A regular file, or standard input redirected from one.
  return a.ino != 0 && a.dev == b.dev && a.ino == b.ino;
}

std::string quoted(const FileArg& a) { return std::string(a.role) + " '" + a.path + "'"; }

}  // namespace

std::string same_file_conflict(std::initializer_list<FileArg> inputs, std::initializer_list<FileArg> outputs) {
  std::vector<Identity> in, out;
  for (const FileArg& a : inputs) in.push_back(identify(a.path, 0));
  for (const FileArg& a : outputs) out.push_back(identify(a.path, 1));
  for (size_t i = 1; i < in.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (in[i].kind == Identity::kStream && in[j].kind == Identity::kStream)
        return quoted(inputs.begin()[i]) + " and " + quoted(inputs.begin()[j]) +
               " both read standard input";
  for (size_t i = 0; i < out.size(); ++i) {
    for (size_t j = 0; j < in.size(); ++j) {
      // Standard output and standard input are different streams.
      if (out[i].kind == Identity::kStream) continue;
      if (same(out[i], in[j]))
        return "output " + quoted(outputs.begin()[i]) + " is the same file as input " + quoted(inputs.begin()[j]) +
               ": it would be overwritten";
    }
    for (size_t j = 0; j < i; ++j)
      if (same(out[i], out[j]))
        return "outputs " + quoted(outputs.begin()[j]) + " and " + quoted(outputs.begin()[i]) +
               " are the same file";
  }
  return "";
}

void refuse_same_files(const ProgramInfo& info, std::initializer_list<FileArg> inputs,
                       std::initializer_list<FileArg> outputs) {
  std::string msg = same_file_conflict(inputs, outputs);
  if (!msg.empty()) usage_error(info, msg);
}

}  // namespace tk
