// mivlo oldres newres: upgrades a version-1 data file to the version-2 layout.
#include <signal.h>
#include <unistd.h>

#include "host.h"
#include "main/run.h"

int main(int argc, char** argv) {
  // A write beyond the file-size limit, or into a pipe whose reader has gone, then fails like a
  // full disk, with the record's message.
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
  // The signals that end the process are held off while a temporary file exists (signals.h).
  static mivlo::SystemFiles files;
  mivlo::SystemDisk disk;
  static mivlo::SystemStream console(STDOUT_FILENO);
  mivlo::System system{console, disk, files};
  return mivlo::run(argc, argv, system, mivlo::g_record_set);
}
