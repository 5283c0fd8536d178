// A signal that ends the program while the temporary file exists removes it and leaves the
// target as it was; the process still ends by that signal. Every signal whose default is to end
// the process and that is sent to stop a program is one of them (HUP, INT, QUIT, TERM, USR1,
// USR2, ALRM, VTALRM, PROF, XCPU, IO, PWR, STKFLT, the real-time signals), also when the write
// fails after it came. A signal ignored from the start stays ignored and the conversion
// completes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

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
int g_go_fd = -1;

// Runs in the child at sync time, while the temporary file exists: tells the parent, then waits
// until the parent has sent its signal.
void announce_and_wait() {
  char byte = 'x';
  if (::write(g_ready_fd, &byte, 1) != 1 || ::read(g_go_fd, &byte, 1) != 1) ::_exit(4);
}

struct Case {
  std::string name;
  int sig;
  bool ignored;     // ignored when the program started
  bool sync_fails;  // the sync after the signal fails, so the file is discarded, not renamed
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

// The child: converts the largest file into `target`.
[[noreturn]] void child(const std::string& target, const Case& c, int ready_fd, int go_fd) {
  const rlimit no_core = {0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  if (c.ignored) ::signal(c.sig, SIG_IGN);

  auto rs = test::converted_set(test::V1Fixture::all_slots_filled());

  g_ready_fd = ready_fd;
  g_go_fd = go_fd;
  test::FakeDisk disk;
  disk.current = 2;
  static SystemFiles system_files;
  test::FaultyFiles files(system_files);
  files.on_sync = announce_and_wait;
  if (c.sync_fails) files.fail(test::FaultyFiles::Call::sync);
  const Outcome written = write_v2_file(target.c_str(), disk, files, *rs, FileIdentity{});
  ::_exit(written.failure == Failure::none ? 0 : 3);
}

class EndingSignals : public ::testing::TestWithParam<Case> {};

TEST_P(EndingSignals, TemporaryFileNeverOutlivesTheProcess) {
  const Case& c = GetParam();
  test::TempDir dir;
  const std::string target = dir / "new.res";
  const Bytes old_content = test::to_bytes("an earlier version-2 file");
  test::write_bytes(target, old_content);

  // A socket for the go-ahead: a child that ended at once is no broken pipe for the parent.
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, go), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(ready[0]);
    ::close(go[1]);
    child(target, c, ready[1], go[0]);
  }
  ::close(ready[1]);
  ::close(go[0]);
  char byte = 'x';
  const bool reached = ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  if (reached) {
    EXPECT_EQ(dir.entries().size(), 2u) << "the temporary file exists beside the target";
    EXPECT_EQ(::kill(pid, c.sig), 0);
  }
  // The signal is pending (or gone) once kill returns: the child may go on.
  ::send(go[1], &byte, 1, MSG_NOSIGNAL);
  ::close(go[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(reached) << "the child never reached the sync";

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

std::vector<Case> cases() {
  const std::pair<const char*, int> ending[] = {
      {"SIGHUP", SIGHUP},       {"SIGINT", SIGINT},       {"SIGQUIT", SIGQUIT},
      {"SIGTERM", SIGTERM},     {"SIGUSR1", SIGUSR1},     {"SIGUSR2", SIGUSR2},
      {"SIGALRM", SIGALRM},     {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF},
      {"SIGXCPU", SIGXCPU},     {"SIGIO", SIGIO},         {"SIGPWR", SIGPWR},
      {"SIGSTKFLT", SIGSTKFLT}, {"SIGRTMIN", SIGRTMIN},   {"SIGRTMIN_5", SIGRTMIN + 5},
      {"SIGRTMAX", SIGRTMAX},
  };
  std::vector<Case> all;
  for (const auto& [name, sig] : ending) all.push_back({name, sig, false, false});
  all.push_back({"SIGTERM_then_failed_sync", SIGTERM, false, true});
  all.push_back({"SIGUSR1_then_failed_sync", SIGUSR1, false, true});
  all.push_back({"SIGHUP_ignored", SIGHUP, true, false});
  all.push_back({"SIGINT_ignored", SIGINT, true, false});
  all.push_back({"SIGUSR2_ignored", SIGUSR2, true, false});
  return all;
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignals, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace mivlo
