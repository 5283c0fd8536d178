// Ctrl-C, Ctrl-Break and critical errors: the handlers of the start-up code, what Ctrl-C
// undoes, the stretch of a replacement during which it waits, and what a critical error is
// answered.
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
// The version of the DOS kernel (major * 256 + minor, dos::answering_version), read before the
// handlers are installed: the answer to a critical error depends on it.
extern std::uint16_t g_dos_version;
// Counts the critical errors DOS reported: a call during which it grew met one, whatever that
// call returned.
extern volatile std::uint8_t g_critical_errors;
// The INT 24h handler's answer (a dos::CriticalAnswer) for the AH that DOS gives it.
std::uint8_t critical_error_answer(std::uint32_t flags);
}

namespace mivlo {

// Notes the DOS version and installs the INT 23h (Ctrl-C) and INT 24h (critical error)
// handlers.
void install_cleanup_handlers();

// Holds Ctrl-C off; releasing it ends the program as Ctrl-C does if it was pressed meanwhile.
void hold_control_c();
void release_control_c();

// Turns DOS's VERIFY flag on, every write then read back by the disk driver, and puts it
// back as it was.
void verify_on();
void restore_verify();

}  // namespace mivlo
