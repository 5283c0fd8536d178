// mivlo-show FILE: shows a résumé data file of either version; reads it and never writes.
#include <signal.h>
#include <unistd.h>

#include "host.h"
#include "show/show.h"

int main(int argc, char** argv) {
  // A reader that goes away (mivlo-show FILE | head -c1) makes the next write fail, so that
  // it is told like any other output that cannot be written (status 1 and a line) instead of
  // ending the program by a signal with no word.
  ::signal(SIGPIPE, SIG_IGN);
  static mivlo::SystemReadFiles files;
  mivlo::SystemStream out(STDOUT_FILENO);
  mivlo::SystemStream err(STDERR_FILENO);
  mivlo::show::ShowSystem system{out, err, files};
  return mivlo::show::run_show(argc, argv, system);
}
