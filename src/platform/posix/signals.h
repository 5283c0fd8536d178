// The signals that end the process by default and are sent to stop a program: HUP, INT, QUIT,
// TERM, USR1, USR2, ALRM, VTALRM, PROF, XCPU, IO, PWR, STKFLT and the real-time signals. While
// a temporary file exists they are held off, so that none ends the process with the file left
// behind; one that came meanwhile is looked for before the file is put in place, and then the
// file is removed and the signal let through, ending the process by it. No handler is
// installed: a signal ignored when the program started stays ignored. PIPE and XFSZ are
// ignored from the start (a write fails like a full disk); a crash (SEGV, BUS, ABRT) is not
// waited for.
#pragma once

#include <signal.h>

namespace mivlo {

class SignalHold {
 public:
  // Holds the signals off, those the program already held off staying so.
  void hold();
  // Whether one of the held signals is pending that ends the process once let through: one
  // neither ignored nor caught.
  bool ending_signal_pending() const;
  // Lets them through again: a pending one is delivered now. Nothing when none is held.
  void let_through();

 private:
  sigset_t held_;    // the signals this hold keeps off
  sigset_t before_;  // the signal mask before it
  bool holding_ = false;
};

}  // namespace mivlo
