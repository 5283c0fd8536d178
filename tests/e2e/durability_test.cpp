// Once the new file is renamed over the target, success is reported only after the target's new
// entry is on the disk: the file is reopened by its name in its directory (read-only, never
// through a link) and synced, then the directory is. Linux vfat writes the renamed entry only
// with the file; a power cut after a sync of the directory alone could leave the old entry
// naming freed clusters (make check-crash shows it). The order is seen here by tracing the
// program's system calls.
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "e2e/child_process.h"

namespace mivlo::e2e {
namespace {

struct Call {
  long nr = 0;
  unsigned long long args[6] = {};
  std::string path;  // the path argument that matters below, when there is one
  long long result = 0;
};

std::string read_string(pid_t pid, unsigned long long address) {
  std::string text;
  for (;;) {
    errno = 0;
    const long word =
        ::ptrace(PTRACE_PEEKDATA, pid, reinterpret_cast<void*>(address + text.size()), nullptr);
    if (errno != 0) return text;
    const char* bytes = reinterpret_cast<const char*>(&word);
    for (std::size_t i = 0; i < sizeof word; ++i) {
      if (bytes[i] == '\0') return text;
      text += bytes[i];
    }
  }
}

// Runs the program under ptrace in `dir` and returns its system calls; `traced` is false when
// this system does not allow tracing a child.
std::vector<Call> trace_run(const std::string& dir, const std::vector<std::string>& args,
                            int& status, bool& traced) {
  std::vector<std::string> argv_strings = program_under_test();
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : argv_strings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // LeakSanitizer cannot run under a tracer and would fail a sanitized build's run.
  std::vector<std::string> env_strings;
  std::string asan_options;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    if (variable.rfind("ASAN_OPTIONS=", 0) == 0) {
      asan_options = variable.substr(13) + ":";
    } else {
      env_strings.push_back(variable);
    }
  }
  env_strings.push_back("ASAN_OPTIONS=" + asan_options + "detect_leaks=0");
  std::vector<char*> envp;
  for (auto& variable : env_strings) envp.push_back(variable.data());
  envp.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    const int quiet = ::open("/dev/null", O_WRONLY);
    if (quiet < 0 || ::dup2(quiet, 1) < 0 || ::dup2(quiet, 2) < 0 || ::chdir(dir.c_str()) != 0 ||
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
      ::_exit(kChildSetupFailed);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(kExecFailed);
  }
  std::vector<Call> calls;
  traced = false;
  int wait_status = 0;
  ::waitpid(pid, &wait_status, 0);  // stopped at the exec
  if (!WIFSTOPPED(wait_status)) {
    status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    return calls;
  }
  traced = true;
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  for (;;) {
    ::ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
    if (::waitpid(pid, &wait_status, 0) < 0 || WIFEXITED(wait_status) || WIFSIGNALED(wait_status)) {
      break;
    }
    if (WSTOPSIG(wait_status) != (SIGTRAP | 0x80)) continue;
    __ptrace_syscall_info info = {};
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0) continue;
    if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
      Call call;
      call.nr = static_cast<long>(info.entry.nr);
      std::copy(std::begin(info.entry.args), std::end(info.entry.args), call.args);
      if (call.nr == SYS_openat) call.path = read_string(pid, call.args[1]);
      if (call.nr == SYS_renameat || call.nr == SYS_renameat2) {
        call.path = read_string(pid, call.args[3]);  // the new name
      }
      calls.push_back(call);
    } else if (info.op == PTRACE_SYSCALL_INFO_EXIT && !calls.empty()) {
      calls.back().result = info.exit.rval;
    }
  }
  status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return calls;
}

class DurabilityTest : public InTempDir<> {};

TEST_F(DurabilityTest, TargetAndThenDirectoryAreSyncedAfterTheRename) {
  if (windows_build_under_test()) GTEST_SKIP() << "the POSIX build's system calls";
  one_record_per_section().write(at("old.res"));
  write_bytes(at("new.res"), Bytes(100, 'x'));

  int status = -1;
  bool traced = false;
  const auto calls = trace_run(dir_.path(), {"old.res", "new.res"}, status, traced);
  if (!traced) GTEST_SKIP() << "tracing a child is not allowed here";
  ASSERT_EQ(status, 0);
  EXPECT_EQ(read_bytes(at("new.res")).size(), 1934u);

  const auto rename = std::find_if(calls.begin(), calls.end(), [](const Call& c) {
    return (c.nr == SYS_renameat || c.nr == SYS_renameat2) && c.path == "new.res";
  });
  ASSERT_NE(rename, calls.end()) << "no rename onto new.res";
  ASSERT_EQ(rename->result, 0);

  const auto reopen = std::find_if(rename + 1, calls.end(), [](const Call& c) {
    return c.nr == SYS_openat && c.path == "new.res";
  });
  ASSERT_NE(reopen, calls.end()) << "the target is not reopened after the rename";
  EXPECT_EQ(static_cast<int>(reopen->args[2]) & O_ACCMODE, O_RDONLY);
  EXPECT_NE(static_cast<int>(reopen->args[2]) & O_NOFOLLOW, 0);
  ASSERT_GE(reopen->result, 0);
  const auto fd = static_cast<unsigned long long>(reopen->result);

  const auto sync_target = std::find_if(reopen + 1, calls.end(), [fd](const Call& c) {
    return c.nr == SYS_fsync && c.args[0] == fd;
  });
  ASSERT_NE(sync_target, calls.end()) << "the reopened target is not synced";
  EXPECT_EQ(sync_target->result, 0);

  const auto open_dir = std::find_if(sync_target + 1, calls.end(), [](const Call& c) {
    return c.nr == SYS_openat && c.path == "." && (c.args[2] & O_DIRECTORY) != 0;
  });
  ASSERT_NE(open_dir, calls.end()) << "the directory is not opened after the target's sync";
  const auto dir_fd = static_cast<unsigned long long>(open_dir->result);
  EXPECT_TRUE(std::any_of(open_dir + 1, calls.end(), [dir_fd](const Call& c) {
    return c.nr == SYS_fsync && c.args[0] == dir_fd && c.result == 0;
  })) << "the directory is not synced after the target";
}

}  // namespace
}  // namespace mivlo::e2e
