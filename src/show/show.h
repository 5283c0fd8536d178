// mivlo-show FILE: shows a résumé data file of either version as text or JSON and, for a
// version-1 file, what the conversion keeps and drops. It reads and never writes.
#pragma once

#include "files/file_service.h"
#include "show/output.h"

namespace mivlo::show {

inline constexpr int kExitShown = 0;
inline constexpr int kExitFailure = 1;  // a damaged file, or one that is no résumé file
inline constexpr int kExitUsage = 2;    // a command line it does not take

// What the program asks of its system: its two output streams and its files.
struct ShowSystem {
  Stream& out;
  Stream& err;
  Files& files;
};

// Runs the program on an argument vector (argv[0] the program name) and gives the exit status.
int run_show(int argc, const char* const* argv, ShowSystem& system);

}  // namespace mivlo::show
