// mivlo-show FILE: shows a résumé data file of either version; reads it and never writes.
#include <unistd.h>

#include "host.h"
#include "platform/posix/show_stream.h"
#include "show/show.h"

int main(int argc, char** argv) {
  // A reader that goes away (mivlo-show FILE | head) ends the program by SIGPIPE, quietly, as
  // it ends any filter.
  static mivlo::SystemFiles files;
  mivlo::SystemStream out(STDOUT_FILENO);
  mivlo::SystemStream err(STDERR_FILENO);
  mivlo::show::ShowSystem system{out, err, files};
  return mivlo::show::run_show(argc, argv, system);
}
