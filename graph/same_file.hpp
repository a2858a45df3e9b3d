// Refusing a command line whose outputs would overwrite its inputs or each
// other, before anything is read or written.
#pragma once

#include <initializer_list>
#include <string>

#include "graph/cli.hpp"

namespace tk {

// A file argument of a program: its name in the usage line and its value.
struct FileArg {
  const char* role;  // e.g. "INDEX"
  const std::string& path;
};

// The message for the first output that is the same file as an input or as
// an earlier output, or "" when there is none. Two names are the same file
// when they reach the same regular file (device and inode, through any links)
// or, for a file not yet there, the same path once symlinks and the folder
// are resolved; "-" is standard input or output and is the same as another
// "-" of its side. Devices, FIFOs and sockets are exempt: writing them in
// place destroys nothing (several outputs may go to /dev/null).
std::string same_file_conflict(std::initializer_list<FileArg> inputs, std::initializer_list<FileArg> outputs);

// The same as a usage error: the usage line and the message on standard
// error, exit status 2.
void refuse_same_files(const ProgramInfo& info, std::initializer_list<FileArg> inputs,
                       std::initializer_list<FileArg> outputs);

}  // namespace tk
