// The driver: the command line, the four steps of a conversion in their fixed order, and the
// exit status.
#pragma once

#include "files/failure.h"
#include "main/system.h"
#include "records/record_set.h"

namespace mivlo {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;

// Runs the program on an argument vector (argv[0] the program name) and gives the exit
// status. Prints the help text, the usage line or a failure's message on the system's console.
int run(int argc, const char* const* argv, System& system, RecordSet& rs);

// The same conversion on files a host has opened itself, for a host without paths (a page in a
// browser, whose files are byte arrays): no drive is tested. The old file is read and closed
// before the first byte goes to the target; when reading fails, the target is given up unwritten.
// Every conversion starts from a reset set, so a second one on `rs` gives the bytes of a fresh run.
Failure convert_opened(OldFile& old, Target& target, RecordSet& rs);

}  // namespace mivlo
