// Ctrl-C, Ctrl-Break and critical errors: the handlers of the start-up code, what Ctrl-C
// undoes, and the stretch of a replacement during which it waits.
#pragma once

#include <cstdint>

#include "platform/dos/dos.h"

// Read by the INT 23h handler in start.S.
extern "C" {
// While armed, the path of the temporary file, which Ctrl-C removes; first it closes the handle
// the file is open on, if any (0: none), since DOS writes the entry of an open file back when
// it is closed, deleted or not.
extern char g_cleanup_path[mivlo::dos::kPathSize];
extern volatile unsigned char g_cleanup_armed;
extern volatile std::uint16_t g_cleanup_handle;
// The VERIFY flag to put back: 0 nothing to put back, 1 off, 2 on.
extern volatile unsigned char g_verify_restore;
// While held, Ctrl-C only sets `pending`, and DOS carries on with the call it interrupted.
extern volatile unsigned char g_control_c_held;
extern volatile unsigned char g_control_c_pending;
}

namespace mivlo {

// Installs the INT 23h (Ctrl-C) and INT 24h (critical error) handlers.
void install_cleanup_handlers();

// Holds Ctrl-C off; releasing it ends the program as Ctrl-C does if it was pressed meanwhile.
void hold_control_c();
void release_control_c();

// Turns DOS's VERIFY flag on, every write then read back by the disk driver, and puts it
// back as it was.
void verify_on();
void restore_verify();

}  // namespace mivlo
