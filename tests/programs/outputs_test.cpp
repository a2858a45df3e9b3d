// What becomes of the place an output is written to: a FIFO or a device is
// written in place, a symlink stays a link, permissions stay, a failure
// leaves the older file and no temporary behind, whatever ends the run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "test_support.hpp"

// Runs the programs with unusual output targets and checks what is left on disk afterwards. The
// first test is a table of cases, each with one function that makes the target and one that
// examines it after struct_index has run. The later tests cover several outputs in one run, of
// which one fails, "-" for the standard streams, and a signal that arrives while the outputs are
// open. A helper that lists unexpected files in a folder shows whether temporaries were left
// behind.
extern char** environ;

namespace tk::test {
namespace {

// Two triangles, 0 1 2 and 1 2 3, which share the edge 1 2, and a tail from 3 to 4.
const char* kEdges = "0 1\n1 2\n0 2\n2 3\n1 3\n3 4\n";

// Files in `dir` other than the ones named: the temporaries a run left.
std::vector<std::string> files_besides(const std::string& dir, const std::vector<std::string>& known) {
  std::vector<std::string> out;
  // Looks at this folder only, not below it, and compares bare names. The order of the result is
  // unspecified, so callers use just its size or compare it with an empty list.
  for (auto& f : std::filesystem::directory_iterator(dir)) {
    const std::string name = f.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) out.push_back(name);
  }
  return out;
}

// Uses lstat so that a symlink is reported as a link and not as the file behind it. A path that
// cannot be examined gives 0, which matches none of the kinds tested.
mode_t kind_of(const std::string& path) {
  struct stat sb{};
  return ::lstat(path.c_str(), &sb) == 0 ? (sb.st_mode & S_IFMT) : 0;
}

// A small tmpfs mounted on a folder for the length of a test, where the
// test may mount (as root with the capability); `error` says why not.
struct Mount {
  // A non-empty path means that the mount is in place. A failed mount clears it and leaves the
  // reason in error.
  std::string path, error;
  Mount(const std::string& where, const char* options, unsigned long flags = 0) : path(where) {
    ::mkdir(where.c_str(), 0755);
    // The user is checked first, so an ordinary user gets a plain reason and no mount is tried.
    if (::geteuid() != 0) error = "not root";
    else if (::mount("tmpfs", where.c_str(), "tmpfs", flags, options) != 0) error = std::strerror(errno);
    if (!error.empty()) path.clear();
  }
  ~Mount() {
    // Unmounts only what was really mounted. MNT_DETACH takes the folder out of the tree at once,
    // even if something still holds a file open there.
    if (!path.empty()) ::umount2(path.c_str(), MNT_DETACH);
  }
};

TEST(OutputTargets, EachKindOfTargetKeepsWhatItIs) {
  TempDir dir;
  write_text(dir.file("edges"), kEdges);
  ASSERT_EQ(run_program("struct_index", {dir.file("edges"), dir.file("plain")}).status, 0);
  // The reference for the cases below: whatever the target is, the same bytes must arrive there.
  const std::string index = read_text(dir.file("plain"));

  // Many edges, so that the index does not fit in a 64 KiB filesystem.
  write_text(dir.file("big"), edge_text(random_graph(300, 0.2, 7)));
  std::string big_index;

  struct Case {
    std::string name;
    // Makes the target and returns the output argument, or "" and a reason
    // to skip in `skip`.
    std::function<std::string(std::string& skip)> make;
    // Called after the run with the path that make returned and the result of the program.
    std::function<void(const std::string& out, const RunResult& r)> check;
    // Name of the edge list inside the temporary folder. Cases that need a large index set it to
    // "big".
    const char* edges = "edges";
  };
  // Declared after dir, so they are destroyed before it and the mounts are gone when the folder
  // itself goes.
  std::unique_ptr<Mount> full, ro;
  std::string fifo_bytes;
  std::thread reader;
  const Case cases[] = {
      {"a FIFO is written in place and stays a FIFO",
       [&](std::string&) {
         const std::string p = dir.file("fifo");
         EXPECT_EQ(::mkfifo(p.c_str(), 0644), 0);
         // Opening a FIFO for writing blocks until someone reads, so the reader has to be started
         // before the program. The path is captured by value because p is gone once this function
         // returns.
         reader = std::thread([&, p] { fifo_bytes = read_text(p); });
         return p;
       },
       [&](const std::string& out, const RunResult& r) {
         // The thread ends when the program closes the FIFO. Only after the join may fifo_bytes be
         // read, since the thread writes it.
         reader.join();
         EXPECT_EQ(r.status, 0) << r.err;
         EXPECT_EQ(kind_of(out), static_cast<mode_t>(S_IFIFO));
         EXPECT_EQ(fifo_bytes, index);
       }},
      {"/dev/null stays the null device",
       [&](std::string&) { return std::string("/dev/null"); },
       [&](const std::string& out, const RunResult& r) {
         EXPECT_EQ(r.status, 0) << r.err;
         EXPECT_EQ(kind_of(out), static_cast<mode_t>(S_IFCHR));
       }},
      {"a device node made for the test stays a device",
       [&](std::string& skip) {
         const std::string p = dir.file("null-node");
         // Device 1, 3 is the null device on Linux. Making a node needs privileges, so a refusal
         // skips the case and does not fail it.
         if (::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
           skip = std::string("cannot make a device node: ") + std::strerror(errno);
           return std::string();
         }
         return p;
       },
       [&](const std::string& out, const RunResult& r) {
         EXPECT_EQ(r.status, 0) << r.err;
         EXPECT_EQ(kind_of(out), static_cast<mode_t>(S_IFCHR));
       }},
      {"a symlink stays a link and its file gets the index",
       [&](std::string&) {
         write_text(dir.file("linked"), "old\n");
         // The link's target is relative and is resolved from the folder that holds the link, not
         // from the working directory.
         std::filesystem::create_symlink("linked", dir.file("link"));
         return dir.file("link");
       },
       [&](const std::string& out, const RunResult& r) {
         EXPECT_EQ(r.status, 0) << r.err;
         // Renaming a temporary over the link itself would turn it into a regular file, so the
         // kind and the linked file's content are both checked.
         EXPECT_EQ(kind_of(out), static_cast<mode_t>(S_IFLNK));
         EXPECT_EQ(read_text(dir.file("linked")), index);
       }},
      {"a dangling symlink makes its file and stays a link",
       [&](std::string&) {
         // The target does not exist yet, so the run has to create it under the name stored in the
         // link.
         std::filesystem::create_symlink("made-through-link", dir.file("dangling"));
         return dir.file("dangling");
       },
       [&](const std::string& out, const RunResult& r) {
         EXPECT_EQ(r.status, 0) << r.err;
         EXPECT_EQ(kind_of(out), static_cast<mode_t>(S_IFLNK));
         EXPECT_EQ(read_text(dir.file("made-through-link")), index);
       }},
      {"a 600 file keeps its permissions",
       [&](std::string&) {
         write_text(dir.file("private"), "old\n");
         ::chmod(dir.file("private").c_str(), 0600);
         return dir.file("private");
       },
       [&](const std::string& out, const RunResult& r) {
         EXPECT_EQ(r.status, 0) << r.err;
         struct stat sb{};
         ASSERT_EQ(::stat(out.c_str(), &sb), 0);
         // The mask drops the file type and keeps the permission bits with setuid, setgid and
         // sticky. A new file under the usual umask would show 644 here.
         EXPECT_EQ(sb.st_mode & 07777, 0600u);
         EXPECT_EQ(read_text(out), index);
       }},
      {"a 250-character name is not pushed past the limit by its temporary",
       [&](std::string&) { return dir.file(std::string(250, 'n')); },
       [&](const std::string& out, const RunResult& r) {
         // Common Linux filesystems allow 255 bytes in a name, which leaves five. A temporary
         // named after the output with a longer suffix could not be created.
         EXPECT_EQ(r.status, 0) << r.err;
         EXPECT_EQ(read_text(out), index);
       }},
      {"a read-only folder fails at once, naming the output",
       [&](std::string& skip) {
         // Root writes through permission bits: a read-only mount then.
         if (::geteuid() == 0) {
           ro = std::make_unique<Mount>(dir.file("ro"), "size=64k", MS_RDONLY);
           if (!ro->error.empty()) skip = "cannot mount a read-only filesystem: " + ro->error;
         } else {
           ::mkdir(dir.file("ro").c_str(), 0555);
         }
         // The file is never created here, since the run itself must find out that it cannot be.
         return skip.empty() ? dir.file("ro/idx") : std::string();
       },
       [&](const std::string& out, const RunResult& r) {
         EXPECT_EQ(r.status, 1);
         EXPECT_NE(r.err.find(out + ": cannot create"), std::string::npos) << r.err;
         EXPECT_EQ(r.out, "");  // before any work
         EXPECT_TRUE(std::filesystem::is_empty(dir.file("ro")));
       }},
      {"a full filesystem fails and leaves the older file and no temporary",
       [&](std::string& skip) {
         full = std::make_unique<Mount>(dir.file("full"), "size=64k");
         if (!full->error.empty()) {
           skip = "cannot mount a small filesystem: " + full->error;
           return std::string();
         }
         // The older file is put in place before the run, while there is still room for it.
         write_text(dir.file("full/idx"), "keep me\n");
         return dir.file("full/idx");
       },
       [&](const std::string& out, const RunResult& r) {
         EXPECT_EQ(r.status, 1);
         EXPECT_NE(r.err.find(out + ": cannot write"), std::string::npos) << r.err;
         EXPECT_EQ(read_text(out), "keep me\n");
         // A partly written temporary would show up here beside idx and go on filling the small
         // filesystem.
         EXPECT_EQ(files_besides(dir.file("full"), {"idx"}), std::vector<std::string>{});
       },
       "big"},
      {"/dev/full fails naming the output",
       [&](std::string&) { return std::string("/dev/full"); },
       [&](const std::string& out, const RunResult& r) {
         // Linux's /dev/full opens normally but fails every write for lack of space, so the error
         // comes from writing and not from creating the output.
         EXPECT_EQ(r.status, 1);
         EXPECT_NE(r.err.find(out + ": cannot write"), std::string::npos) << r.err;
         EXPECT_EQ(kind_of(out), static_cast<mode_t>(S_IFCHR));
       },
       "big"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string skip;
    const std::string out = c.make(skip);
    if (out.empty()) {
      // Printed and passed over with continue, because GTEST_SKIP would end the whole test and
      // drop the remaining cases.
      std::printf("skipped: %s: %s\n", c.name.c_str(), skip.c_str());
      continue;
    }
    // The target was made above, before the program starts. For the FIFO case this order also
    // means that its reader is already waiting.
    c.check(out, run_program("struct_index", {dir.file(c.edges), out}));
  }
}

// The outputs of one run are committed together: when one of them cannot be
// written, the older files of the others stay as they were.
TEST(OutputTargets, AFailedOutputLeavesTheOlderOthers) {
  TempDir dir;
  const std::string ex = std::string(TK_SOURCE_DIR) + "/examples/";
  ASSERT_EQ(run_program("struct_index", {ex + "edges.txt", dir.file("idx")}).status, 0);
  ASSERT_EQ(run_program("attr_index", {dir.file("idx"), ex + "keywords.txt", dir.file("attr")}).status, 0);
  struct Case {
    std::string program;
    std::vector<std::string> args;
  } cases[] = {
      {"attr_query", {dir.file("idx"), ex + "keywords.txt", ex + "queries.txt", dir.file("older"), "bulk", "/dev/full",
                      dir.file("attr")}},
      {"struct_index", {ex + "edges.txt", dir.file("older"), "--image", "/dev/full"}},
      {"attr_index", {dir.file("idx"), ex + "keywords.txt", dir.file("older"), "--image", "/dev/full"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    // Written anew for each case, so one case cannot hide or cause a failure in the next.
    write_text(dir.file("older"), "older output\n");
    RunResult r = run_program(c.program, c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("/dev/full: cannot write"), std::string::npos) << r.err;
    EXPECT_EQ(read_text(dir.file("older")), "older output\n");
    // The temporary of the output that could have been written must be gone as well, not just the
    // older file kept.
    EXPECT_EQ(files_besides(dir.path, {"idx", "attr", "older"}), std::vector<std::string>{});
  }
  // The planted benchmark's five files: the last one fails, the first stays.
  ::mkdir(dir.file("planted").c_str(), 0755);
  write_text(dir.file("planted/edges.txt"), "older output\n");
  // The program chooses the file names inside the folder itself, so a link under one of those
  // names is how a single output is made to fail.
  std::filesystem::create_symlink("/dev/full", dir.file("planted/queries.truth"));
  RunResult r = run_program("gen_planted", {"--out", dir.file("planted"), "--vertices", "60", "--queries", "3"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("queries.truth: cannot write"), std::string::npos) << r.err;
  EXPECT_EQ(read_text(dir.file("planted/edges.txt")), "older output\n");
  // The three other files of the set had no older version, so they must not appear at all, neither
  // finished nor as temporaries.
  EXPECT_EQ(files_besides(dir.file("planted"), {"edges.txt", "queries.truth"}), std::vector<std::string>{});
}

// "-" reads standard input and writes standard output.
TEST(OutputTargets, DashIsStandardInputAndOutput) {
  TempDir dir;
  write_text(dir.file("edges"), kEdges);
  ASSERT_EQ(run_program("struct_index", {dir.file("edges"), dir.file("plain")}).status, 0);
  // The shell supplies the redirections. The single quotes keep a path with spaces in one piece.
  const std::string cmd = std::string(TK_BIN_DIR) + "/struct_index - - <'" + dir.file("edges") + "' >'" +
                          dir.file("out") + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string out = read_text(dir.file("out"));
  const std::string index = read_text(dir.file("plain"));
  // The console text shares standard output with the index, so only the first index.size() bytes
  // are compared.
  EXPECT_EQ(out.substr(0, index.size()), index);
  // The closing message must start exactly where the index ends, so nothing may be printed before
  // or in between.
  EXPECT_EQ(out.find("Finish: Structure-Index-Construction."), index.size()) << out;
}

// A run ended by SIGINT or SIGTERM while its outputs are open removes their
// temporaries, leaves the older outputs as they were, and ends with status
// 128 + signal. The run is held before its work by an input that is a FIFO
// nobody writes to, so the signal lands while the temporaries exist.
TEST(OutputTargets, ASignalLeavesNoTemporaryAndTheOlderOutputs) {
  TempDir dir;
  const std::string ex = std::string(TK_SOURCE_DIR) + "/examples/";
  // Opening a FIFO for reading blocks while it has no writer, and this test never opens one.
  ASSERT_EQ(::mkfifo(dir.file("held").c_str(), 0644), 0);
  write_text(dir.file("out1"), "older one\n");
  write_text(dir.file("out2"), "older two\n");
  struct Case {
    int sig;
    std::vector<std::string> args;
    // How many temporaries to wait for before the signal, one for each output in args.
    size_t temporaries;
  } cases[] = {
      {SIGINT, {"struct_index", dir.file("held"), dir.file("out1")}, 1},
      {SIGTERM,
       {"attr_query", dir.file("held"), ex + "keywords.txt", ex + "queries.txt", dir.file("out1"), "bulk",
        dir.file("out2"), ex + "keywords.txt"},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> argv_s = c.args;
    // posix_spawn does not search PATH, so the first word has to be the full path of the program.
    argv_s[0] = std::string(TK_BIN_DIR) + "/" + c.args[0];
    std::vector<char*> argv;
    // These pointers lead into the strings of argv_s, which must stay unchanged until the process
    // has been spawned.
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Spawned directly because the test needs the process id to signal the program while it is
    // still running.
    ASSERT_EQ(::posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    // Wait for the temporaries: the program opens its outputs first.
    const std::vector<std::string> known = {"held", "out1", "out2"};
    // Waits at most 3000 times 10 ms, about 30 seconds, so a program that makes no temporaries
    // cannot hang the test.
    for (int i = 0; i < 3000 && files_besides(dir.path, known).size() < c.temporaries; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // EXPECT lets the test go on to the kill and the wait even when the count is wrong. An ASSERT
    // here would leave the program blocked on the FIFO.
    EXPECT_EQ(files_besides(dir.path, known).size(), c.temporaries);
    ::kill(pid, c.sig);
    int status = 0;
    // Only once the process has ended is its clean-up complete, so the folder is examined after
    // this.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The program has to catch the signal and exit by itself, with 130 for SIGINT (2) and 143 for
    // SIGTERM (15). Death by the signal would fail here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + c.sig);
    EXPECT_EQ(files_besides(dir.path, known), std::vector<std::string>{});
    EXPECT_EQ(read_text(dir.file("out1")), "older one\n");
    EXPECT_EQ(read_text(dir.file("out2")), "older two\n");
  }
}

}  // namespace
}  // namespace tk::test
