/*
 * Runs the program under test as a child process for end-to-end tests and records what it leaves
 * on disk. run_mivlo prepares argv, pipes and /dev/null before forking. exec_child then applies
 * RunOptions in the child, and the parent drains both pipes before waiting, returning the output
 * and the exit status, or the negated signal number when the child was killed. describe, snapshot
 * and list_dir capture a directory's state so a test can compare it before and after a run.
 * read_bytes, write_bytes and slice handle file contents, and one_record_per_section builds a
 * version-1 fixture.
 */
#include "e2e/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace mivlo::e2e {

namespace fs = std::filesystem;

namespace {

// A failure of the test's own setup aborts the test process rather than being mistaken for a
// result of the program.
[[noreturn]] void fail_hard(const char* what) {
  std::perror(what);
  std::abort();
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void exec_child(const RunOptions& options, char* const* argv, int out_fd, int err_fd,
                             int null_fd, int appended_fd) {
  // Setup failures exit with kChildSetupFailed and a failed exec with kExecFailed, so a test can
  // tell them from the program's own statuses. setgroups and setgid come before setuid because,
  // once the user changes, the process may no longer change its groups.
  if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(kChildSetupFailed);
  if (options.umask) ::umask(*options.umask);
  if (options.file_size_limit) {
    // The soft and hard limits are both set to the same value.
    const struct rlimit limit = {*options.file_size_limit, *options.file_size_limit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(kChildSetupFailed);
    // The binary ignores it too; a write over the limit must fail, not kill.
    ::signal(SIGXFSZ, SIG_IGN);
  }
  if (options.user) {
    if (::setgroups(options.groups.size(), options.groups.data()) != 0 ||
        ::setgid(options.group) != 0 || ::setuid(*options.user) != 0) {
      ::_exit(kChildSetupFailed);
    }
  }
  // The read end is closed at once, so any write to standard output meets a pipe with no reader.
  if (options.broken_stdout) {
    int broken[2];
    if (::pipe(broken) != 0) ::_exit(kChildSetupFailed);
    ::close(broken[0]);
    out_fd = broken[1];
  }
  // An appended file, when given, takes the place of both the pipe and the broken stdout.
  if (appended_fd >= 0) out_fd = appended_fd;
  // dup2 clears close-on-exec on the copy, so only descriptors 0, 1 and 2 reach the program. Every
  // other descriptor here was opened with O_CLOEXEC.
  if (::dup2(null_fd, STDIN_FILENO) < 0 || ::dup2(out_fd, STDOUT_FILENO) < 0 ||
      ::dup2(err_fd, STDERR_FILENO) < 0) {
    ::_exit(kChildSetupFailed);
  }
  // As a shell starts a program: a signal the test process ignores is not passed on.
  ::signal(SIGPIPE, SIG_DFL);
  ::execvp(argv[0], argv);
  ::_exit(kExecFailed);
}

// Reads both pipes to their end, whichever the child fills first.
void drain(int out_fd, int err_fd, std::string& out, std::string& err) {
  // Both pipes are polled so that a child filling one pipe never blocks while the parent waits on
  // the other. A pipe is dropped when read returns 0 or fails with anything but EINTR, and the
  // loop ends when both are dropped.
  struct pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open_count = 2;
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      fail_hard("poll");
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
        continue;
      }
      sinks[i]->append(buffer, static_cast<std::size_t>(n));
    }
  }
}

// Folds each byte in with xor and then a multiply, so a change to any byte or to their order
// changes the hash.
std::uint64_t fnv1a(const Bytes& bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (std::uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
  return hash;
}

// Uses lstat, so a symlink is described as a link and not followed. For a regular file, inode,
// link count, mtime in nanoseconds, size and hash are all recorded, so replacing, relinking,
// touching or rewriting the file each gives a different string.
std::string describe(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return "(gone)";
  std::ostringstream text;
  text << std::oct << "mode=" << (st.st_mode & 07777) << std::dec;
  if (S_ISLNK(st.st_mode)) {
    text << " link -> " << fs::read_symlink(path).string();
  } else if (S_ISDIR(st.st_mode)) {
    text << " dir";
  } else if (!S_ISREG(st.st_mode)) {
    text << " special rdev=" << st.st_rdev;  // a FIFO or device: opening it could wait
  } else {
    const Bytes bytes = read_bytes(path);
    text << " file ino=" << st.st_ino << " nlink=" << st.st_nlink << " mtime=" << st.st_mtim.tv_sec
         << "." << st.st_mtim.tv_nsec << " size=" << bytes.size() << " fnv=" << std::hex
         << fnv1a(bytes);
  }
  return text.str();
}

}  // namespace

namespace {

// A copy of the built program that any user can run: the checkout may lie under a directory
// only its owner can search.
std::string program_for_other_users() {
  // Both statics are made once per test process. The TempDir and its copy therefore last until the
  // process exits and are shared by every run that switches user.
  static TempDir shared;
  static const std::string copy = [] {
    const std::string path = shared / "mivlo";
    fs::copy_file(MIVLO_BINARY, path, fs::copy_options::overwrite_existing);
    fs::permissions(shared.path(), fs::perms(0755));
    fs::permissions(path, fs::perms(0755));
    return path;
  }();
  return copy;
}

}  // namespace

// The emulator is used only when MIVLO_BINARY is also set. Otherwise the build's own MIVLO_BINARY
// path runs directly.
std::vector<std::string> program_under_test() {
  // MIVLO_EMULATOR runs another build of the program, such as the Windows one under Wine.
  const char* emulator = std::getenv("MIVLO_EMULATOR");
  const char* binary = std::getenv("MIVLO_BINARY");
  if (emulator != nullptr && *emulator != '\0' && binary != nullptr) return {emulator, binary};
  return {MIVLO_BINARY};
}

bool windows_build_under_test() {
  const char* emulator = std::getenv("MIVLO_EMULATOR");
  return emulator != nullptr && *emulator != '\0';
}

RunResult run_mivlo(const std::vector<std::string>& args, const RunOptions& options) {
  // Everything the child needs is prepared before the fork.
  std::vector<std::string> storage = program_under_test();
  // Only a native build is swapped for the copy that other users can run. An emulated run keeps
  // its emulator and binary.
  if (options.user && !windows_build_under_test()) storage[0] = program_for_other_users();
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // The parent's write ends must close in the exec'd child too. Otherwise drain would never see
  // the pipes end.
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) fail_hard("pipe2");
  const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null_fd < 0) fail_hard("open /dev/null");
  // As `>> FILE` would give it: opened for appending, before the program starts.
  const int appended_fd =
      options.stdout_path.empty()
          ? -1
          : ::open(options.stdout_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (!options.stdout_path.empty() && appended_fd < 0) fail_hard(options.stdout_path.c_str());

  const pid_t pid = ::fork();
  if (pid < 0) fail_hard("fork");
  if (pid == 0) exec_child(options, argv.data(), out_pipe[1], err_pipe[1], null_fd, appended_fd);

  // The parent closes its own write ends for the same reason before draining.
  if (appended_fd >= 0) ::close(appended_fd);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  ::close(null_fd);
  RunResult result;
  drain(out_pipe[0], err_pipe[0], result.out, result.err);
  int status = 0;
  // waitpid is retried on EINTR. Any other error aborts.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) fail_hard("waitpid");
  }
  // A normal exit gives its exit code, and a kill gives the negated signal: a child killed by
  // SIGPIPE reports -SIGPIPE.
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.status = -WTERMSIG(status);
  return result;
}

// Keys are paths relative to dir, held in an ordered map, so two snapshots compare entry by entry.
std::map<std::string, std::string> snapshot(const std::string& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    entries[entry.path().lexically_relative(dir).string()] = describe(entry.path().string());
  }
  return entries;
}

// Only the top level is listed. Sorting makes the result independent of directory order.
std::vector<std::string> list_dir(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A file that cannot be opened records a non-fatal test failure and gives empty bytes, so the test
// goes on.
Bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates or creates the file, then loops because write may take fewer bytes than asked.
void write_bytes(const std::string& path, const Bytes& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) fail_hard(path.c_str());
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) fail_hard(path.c_str());
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

// A range reaching past the end gives empty bytes rather than throwing.
Bytes slice(const Bytes& bytes, std::size_t offset, std::size_t size) {
  if (offset + size > bytes.size()) return {};
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
               bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
}

// Builds a version-1 fixture through chained record calls, one for each of the six sections.
test::V1Fixture one_record_per_section() {
  test::V1Fixture fixture;
  fixture.record(Section::objective, 1, "O")
      .record(Section::high_school, 1, "H")
      .record(Section::college, 1, "C")
      .record(Section::military, 1, "M")
      .record(Section::employer, 1, "E")
      .record(Section::reference, 1, "R");
  return fixture;
}

}  // namespace mivlo::e2e
