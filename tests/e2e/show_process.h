// Running the built mivlo-show as a child process: in a directory of the test's, with its two
// output streams captured whole.
#pragma once

#include <string>
#include <vector>

namespace mivlo::e2e {

struct ShowRun {
  int status = -1;  // the exit status, or minus the signal number that ended it
  std::string out;
  std::string err;
};

// As `stdout_path`: a pipe whose reading end is closed before the program starts.
inline constexpr char kClosedPipe[] = "(a pipe with no reader)";

// Runs mivlo-show with these arguments in `dir`: the built program, or, when MIVLO_EMULATOR
// and MIVLO_BINARY name an emulator and mivlo.exe, the mivlo-show.exe beside it under that
// emulator. `stdout_path`, when given, receives standard output instead.
ShowRun run_show(const std::vector<std::string>& args, const std::string& dir,
                 const std::string& stdout_path = "");

}  // namespace mivlo::e2e
