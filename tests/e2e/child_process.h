// Running the built mivlo as a child process in a temporary directory, and looking at what it
// left on disk.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"
#include "support/v1_fixture.h"

namespace mivlo::e2e {

using test::Bytes;

struct RunOptions {
  std::string cwd;                        // empty: the test process's own
  std::optional<rlim_t> file_size_limit;  // RLIMIT_FSIZE of the child
  std::optional<mode_t> umask;            // the child's umask
  std::optional<uid_t> user;              // run as this user (needs root)
  gid_t group = 0;                        // ... with this group
  std::vector<gid_t> groups;              // ... and these supplementary groups
  bool broken_stdout = false;             // standard output a pipe whose reader has gone
  std::string stdout_path;                // standard output appended to this file instead

  RunOptions& in(std::string dir) {
    cwd = std::move(dir);
    return *this;
  }
  RunOptions& limit_file_size(rlim_t bytes) {
    file_size_limit = bytes;
    return *this;
  }
  RunOptions& with_umask(mode_t mask) {
    umask = mask;
    return *this;
  }
  // As the user `uid` with the group of the same number, or `gid` and supplementary `extra`.
  RunOptions& as_user(uid_t uid) { return as_user(uid, static_cast<gid_t>(uid)); }
  RunOptions& as_user(uid_t uid, gid_t gid, std::vector<gid_t> extra = {}) {
    user = uid;
    group = gid;
    groups = std::move(extra);
    return *this;
  }
  RunOptions& with_broken_stdout() {
    broken_stdout = true;
    return *this;
  }
  RunOptions& stdout_appended_to(std::string path) {
    stdout_path = std::move(path);
    return *this;
  }
};

// Exit codes the child uses when it could not be set up; mivlo itself exits with 0 or 1.
inline constexpr int kChildSetupFailed = 125;
inline constexpr int kExecFailed = 127;

struct RunResult {
  int status = -1;  // the exit status, or minus the signal number that ended the child
  std::string out;
  std::string err;
};

// The command that starts the program: the built binary, or with MIVLO_EMULATOR and
// MIVLO_BINARY set in the environment, that emulator and that binary.
std::vector<std::string> program_under_test();
// True when the program under test is a Windows build run by an emulator.
bool windows_build_under_test();

// Runs the binary with these arguments (the program name is added), never through a shell.
// As another user, it runs a copy of the program in a directory everyone may search, so that
// where the checkout lives does not matter.
RunResult run_mivlo(const std::vector<std::string>& args, const RunOptions& options = {});

using test::TempDir;

// Every entry below a directory, by relative path, with what identifies it: kind, mode, and for
// a file its inode, link count, modification time, size and a hash of its bytes; for a link its
// target. Two equal snapshots mean nothing there was created, removed, replaced or rewritten.
std::map<std::string, std::string> snapshot(const std::string& dir);

// The names in one directory, "." and ".." left out.
std::vector<std::string> list_dir(const std::string& dir);

// A whole file; a missing file is a test failure (not an abort) and reads as no bytes.
Bytes read_bytes(const std::string& path);
void write_bytes(const std::string& path, const Bytes& bytes);
// `size` bytes from `offset`, or nothing when there are fewer.
Bytes slice(const Bytes& bytes, std::size_t offset, std::size_t size);

// A version-1 file with one record in slot 1 of every section, keys "O", "H", "C", "M", "E",
// "R"; its version-2 form is 468 + 210 + 86 + 161 + 127 + 592 + 290 = 1934 bytes.
test::V1Fixture one_record_per_section();

// A test with a temporary directory that the child runs in.
template <class Base = ::testing::Test>
class InTempDir : public Base {
 protected:
  RunResult run(const std::vector<std::string>& args, RunOptions options = {}) {
    if (options.cwd.empty()) options.cwd = dir_.path();
    return run_mivlo(args, options);
  }
  std::string at(const std::string& name) const { return dir_ / name; }

  TempDir dir_;
};

}  // namespace mivlo::e2e
