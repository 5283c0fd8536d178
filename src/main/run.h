// The driver: the command line, the four steps of a conversion in their fixed order, and the
// exit status.
#pragma once

#include "main/system.h"
#include "records/record_set.h"

namespace mivlo {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;

// Runs the program on an argument vector (argv[0] the program name) and gives the exit
// status. Prints the help text, the usage line or a failure's message on the system's console.
int run(int argc, const char* const* argv, System& system, RecordSet& rs);

}  // namespace mivlo
