// Windows: mivlo.exe killed inside the swap that puts the new file in place, by a watcher that
// ends it as soon as the target's name is moved away. Wherever it stops, the old content keeps
// a name that says what it is (the target's own, or NAME.mivlo-old), never only the name of a
// temporary file, which may be deleted; and while NAME.mivlo-old stands, a run is refused.
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "support/conversion.h"

namespace mivlo::e2e {
namespace {

class WindowsSwapTest : public InTempDir<> {
 protected:
  void SetUp() override {
    if (!windows_build_under_test()) GTEST_SKIP() << "the swap of the Windows build";
    auto rs = test::converted_set(one_record_per_section());
    expected_ = test::v2_bytes(*rs);
  }

  // Starts `mivlo old.res b.res` in the test directory and kills it with SIGKILL as soon as
  // "b.res" is moved away; false when the run ended before that.
  bool run_killed_at_first_rename() {
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    EXPECT_GE(watch, 0);
    EXPECT_GE(::inotify_add_watch(watch, dir_.path().c_str(), IN_MOVED_FROM), 0);
    std::vector<std::string> storage = program_under_test();
    storage.insert(storage.end(), {"old.res", "b.res"});
    std::vector<char*> argv;
    for (std::string& arg : storage) argv.push_back(arg.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir_.path().c_str()) != 0) ::_exit(kChildSetupFailed);
      ::execvp(argv[0], argv.data());
      ::_exit(kExecFailed);
    }
    EXPECT_GT(pid, 0);
    bool killed = false;
    int status = 0;
    while (!killed && ::waitpid(pid, &status, WNOHANG) == 0) {
      pollfd ready = {watch, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      alignas(inotify_event) char events[4096];
      const ssize_t n = ::read(watch, events, sizeof events);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->len > 0 && std::strcmp(event->name, "b.res") == 0) {
          ::kill(pid, SIGKILL);
          killed = true;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    if (killed) ::waitpid(pid, &status, 0);
    ::close(watch);
    return killed;
  }

  Bytes expected_;
};

bool is_temporary_name(const std::string& name) {
  return name.size() == std::strlen(".b.res.") + 8 + 4 && name.rfind(".b.res.", 0) == 0 &&
         name.compare(name.size() - 4, 4, ".tmp") == 0;
}

TEST_F(WindowsSwapTest, KilledInsideTheSwapTheOldFileKeepsAName) {
  one_record_per_section().write(at("old.res"));
  const Bytes old_content(5000, 'x');
  // The kill lands between the two renames of the swap in most runs, not in all: a few runs
  // make sure one of them is seen.
  int between = 0;
  for (int attempt = 0; attempt < 8 && between < 2; ++attempt) {
    for (const std::string& name : list_dir(dir_.path())) {
      if (name != "old.res") std::filesystem::remove(at(name));
    }
    write_bytes(at("b.res"), old_content);
    if (!run_killed_at_first_rename()) continue;

    const std::vector<std::string> names = list_dir(dir_.path());
    bool target_there = false;
    bool backup_there = false;
    for (const std::string& name : names) {
      const Bytes bytes = read_bytes(at(name));
      if (name == "b.res") {
        target_there = true;
        EXPECT_TRUE(bytes == old_content || bytes == expected_) << attempt;
      } else if (name == "b.res.mivlo-old") {
        backup_there = true;
        EXPECT_TRUE(bytes == old_content || bytes.empty()) << attempt;
      } else if (name != "old.res") {
        EXPECT_TRUE(is_temporary_name(name)) << attempt << ": " << name;
        EXPECT_NE(bytes, old_content) << attempt << ": " << name << " holds the old content";
      }
    }
    if (target_there) continue;
    ++between;
    ASSERT_TRUE(backup_there) << attempt << ": the old content has no name that says so";
    EXPECT_EQ(read_bytes(at("b.res.mivlo-old")), old_content) << attempt;
    const auto before = snapshot(dir_.path());
    const RunResult again = run({"old.res", "b.res"});
    EXPECT_EQ(again.out, "New File: Invalid Pathname.") << attempt;
    EXPECT_EQ(again.status, 1) << attempt;
    EXPECT_EQ(snapshot(dir_.path()), before) << attempt;
  }
  EXPECT_GT(between, 0) << "no kill landed between the two renames";
}

}  // namespace
}  // namespace mivlo::e2e
