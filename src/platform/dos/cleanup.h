// Ctrl-C, Ctrl-Break and critical errors: the handlers of the start-up code, and the temporary
// file that Ctrl-C removes.
#pragma once

#include "platform/dos/dos.h"

// Read by the INT 23h handler in start.S: while armed, the path of the temporary file.
extern "C" {
extern char g_cleanup_path[mivlo::dos::kPathSize];
extern volatile unsigned char g_cleanup_armed;
}

namespace mivlo {

// Installs the INT 23h (Ctrl-C) and INT 24h (critical error) handlers.
void install_cleanup_handlers();

}  // namespace mivlo
