// mivlo oldres newres: upgrades a version-1 data file to the version-2 layout.
#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include "files/replace.h"
#include "main/run.h"
#include "platform/posix/disk.h"

namespace {

class StdoutConsole final : public mivlo::Console {
 public:
  void print(const char* text, std::size_t size) override {
    while (size > 0) {
      const ssize_t n = ::write(STDOUT_FILENO, text, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // nowhere left to report to
      text += n;
      size -= static_cast<std::size_t>(n);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  // A write beyond the file-size limit, or into a pipe whose reader has gone, then fails like a
  // full disk, with the record's message.
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
  mivlo::install_cleanup_handlers();
  mivlo::PosixDisk disk;
  StdoutConsole console;
  return mivlo::run(argc, argv, disk, mivlo::kSystemFileOps, mivlo::g_record_set, console);
}
