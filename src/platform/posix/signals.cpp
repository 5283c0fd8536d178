#include "platform/posix/signals.h"

namespace mivlo {

namespace {

constexpr int kEndingSignals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,  SIGALRM,
                                  SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};

// The signals to hold off: the list above and the real-time signals the C library leaves to
// programs (it keeps the first few for its threads).
sigset_t ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kEndingSignals) sigaddset(&set, sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&set, sig);
  return set;
}

bool ends_the_process(int sig) {
  struct sigaction action;
  return ::sigaction(sig, nullptr, &action) == 0 && (action.sa_flags & SA_SIGINFO) == 0 &&
         action.sa_handler == SIG_DFL;
}

}  // namespace

void SignalHold::hold() {
  if (holding_) return;
  const sigset_t ending = ending_signals();
  ::sigprocmask(SIG_BLOCK, &ending, &before_);
  sigemptyset(&held_);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sigismember(&ending, sig) == 1 && sigismember(&before_, sig) != 1) sigaddset(&held_, sig);
  }
  holding_ = true;
}

bool SignalHold::ending_signal_pending() const {
  if (!holding_) return false;
  sigset_t pending;
  if (::sigpending(&pending) != 0) return false;
  for (int sig = 1; sig < NSIG; ++sig) {
    // An ignored signal stays pending while it is held off, and goes once let through.
    if (sigismember(&held_, sig) == 1 && sigismember(&pending, sig) == 1 && ends_the_process(sig)) {
      return true;
    }
  }
  return false;
}

void SignalHold::let_through() {
  if (!holding_) return;
  holding_ = false;
  ::sigprocmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace mivlo
