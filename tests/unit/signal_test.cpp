// A signal that ends the program while the temporary file exists removes it and leaves the
// target as it was; the process still ends by that signal. A signal ignored from the start
// stays ignored and the conversion completes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "files/writer.h"
#include "host.h"
#include "support/conversion.h"
#include "support/fake_disk.h"
#include "support/faulty_files.h"
#include "support/temp_dir.h"
#include "support/v1_fixture.h"

namespace mivlo {
namespace {

using test::Bytes;

int g_ready_fd = -1;

void on_continue(int) {}

// Runs in the child at fsync time, while the temporary file exists: tells the parent, then
// waits for a signal.
void announce_and_wait() {
  if (::write(g_ready_fd, "x", 1) != 1) _exit(4);
  sigset_t wait_mask;
  sigprocmask(SIG_SETMASK, nullptr, &wait_mask);
  sigdelset(&wait_mask, SIGUSR1);
  sigsuspend(&wait_mask);
}

// The child: converts the largest file into `target` with the given signal ignored or not.
[[noreturn]] void child(const std::string& target, int sig, bool ignored, int ready_fd) {
  const rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  if (ignored) signal(sig, SIG_IGN);
  install_cleanup_handlers();
  signal(SIGUSR1, on_continue);
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  sigprocmask(SIG_BLOCK, &usr1, nullptr);

  auto rs = test::converted_set(test::V1Fixture::all_slots_filled());

  g_ready_fd = ready_fd;
  test::FakeDisk disk;
  disk.current = 2;
  static SystemFiles system_files;
  test::FaultyFiles files(system_files);
  files.on_sync = announce_and_wait;
  _exit(write_v2_file(target.c_str(), disk, files, *rs).failure == Failure::none ? 0 : 3);
}

struct Case {
  const char* name;
  int sig;
  bool ignored;
};

class CleanupSignals : public ::testing::TestWithParam<Case> {};

TEST_P(CleanupSignals, TemporaryFileNeverOutlivesTheProcess) {
  const Case c = GetParam();
  test::TempDir dir;
  const std::string target = dir / "new.res";
  const Bytes old_content = test::to_bytes("an earlier version-2 file");
  test::write_bytes(target, old_content);

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(ready[0]);
    child(target, c.sig, c.ignored, ready[1]);
  }
  ::close(ready[1]);
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the child never reached fsync";
  ::close(ready[0]);
  EXPECT_EQ(dir.entries().size(), 2u) << "the temporary file exists beside the target";

  ASSERT_EQ(::kill(pid, c.sig), 0);
  if (c.ignored) {
    ASSERT_EQ(::kill(pid, SIGUSR1), 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);

  EXPECT_EQ(dir.entries(), std::set<std::string>{"new.res"});
  if (c.ignored) {
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(test::read_file(target).size(), kV2MaxSize) << "the conversion completed";
  } else {
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), c.sig);
    EXPECT_EQ(test::read_file(target), old_content);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, CleanupSignals,
    ::testing::Values(Case{"SIGINT", SIGINT, false}, Case{"SIGTERM", SIGTERM, false},
                      Case{"SIGHUP", SIGHUP, false}, Case{"SIGQUIT", SIGQUIT, false},
                      Case{"SIGHUP_ignored", SIGHUP, true}, Case{"SIGINT_ignored", SIGINT, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mivlo
