/*
 * Runs the built mivlo-show as a forked child with standard input from /dev/null, and standard
 * output and error sent to files in one static capture directory, or to a given path or a pipe
 * with no reader. It then waits for the child and reads the captures into a ShowRun. Every call
 * reuses the same two capture files, so calls must not overlap.
 */
#include "e2e/show_process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "e2e/child_process.h"

namespace mivlo::e2e {

namespace {

// Aborts rather than returning, so a failed pipe, fork or waitpid ends the test binary with the
// system's message.
[[noreturn]] void fail_hard(const char* what) {
  std::perror(what);
  std::abort();
}

std::vector<std::string> show_under_test() {
  if (windows_build_under_test()) {
    const std::vector<std::string> mivlo = program_under_test();
    std::string show = mivlo[1];
    // Replaces only the name after the last slash or backslash, so "C:\b\mivlo.exe" becomes
    // "C:\b\mivlo-show.exe".
    show.replace(show.find_last_of("/\\") + 1, std::string::npos, "mivlo-show.exe");
    return {mivlo[0], show};
  }
  return {MIVLO_SHOW_BINARY};
}

std::string whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

ShowRun run_show(const std::vector<std::string>& args, const std::string& dir,
                 const std::string& stdout_path) {
  // The output goes to files of a directory of its own, so that `dir` holds only what the test
  // put there.
  static TempDir captures;
  const std::string out_path = stdout_path.empty() ? captures / "out" : stdout_path;
  const std::string err_path = captures / "err";
  std::vector<std::string> storage = show_under_test();
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The argv pointers point into `storage`, which must stay alive until execvp.
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int closed_pipe[2] = {-1, -1};
  if (stdout_path == kClosedPipe) {
    if (::pipe(closed_pipe) != 0) fail_hard("pipe");
    ::close(closed_pipe[0]);
  }
  const pid_t pid = ::fork();
  if (pid < 0) fail_hard("fork");
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = closed_pipe[1] >= 0
                        ? closed_pipe[1]
                        : ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::chdir(dir.c_str()) != 0 || ::dup2(in, STDIN_FILENO) < 0 ||
        ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0) {
      ::_exit(kChildSetupFailed);
    }
    // As a shell starts a program: a signal the test process ignores is not passed on.
    ::signal(SIGPIPE, SIG_DFL);
    ::execvp(argv[0], argv.data());
    ::_exit(kExecFailed);
  }
  // The parent drops its copy of the write end, leaving the child's as the only one.
  if (closed_pipe[1] >= 0) ::close(closed_pipe[1]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) fail_hard("waitpid");
  }
  ShowRun run;
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  // A death by signal gives a negative status: SIGPIPE, 13, gives -13.
  if (WIFSIGNALED(status)) run.status = -WTERMSIG(status);
  // When standard output went to `stdout_path`, `out` stays empty.
  if (stdout_path.empty()) run.out = whole_file(out_path);
  run.err = whole_file(err_path);
  return run;
}

}  // namespace mivlo::e2e
