// The signals that end the program while a temporary file exists: their handler removes it,
// then ends the process by the same signal.
#pragma once

#include <signal.h>

namespace mivlo {

// Installs the handler for SIGINT, SIGTERM, SIGHUP and SIGQUIT; a signal ignored when the
// program started stays ignored.
void install_cleanup_handlers();

// Keeps those signals out while the temporary file comes into being or goes away, so that the
// handler never sees a file it does not know of.
class SignalGuard {
 public:
  SignalGuard();
  ~SignalGuard();
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

 private:
  sigset_t old_;
};

// The temporary file the handler removes: `name` in the directory `dir_fd`. Called under a
// SignalGuard, just after the file was created and just after it is gone.
void arm_cleanup(int dir_fd, const char* name);
void disarm_cleanup();

}  // namespace mivlo
