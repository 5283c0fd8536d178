// The driver: the command line, the four steps of a conversion in their fixed order, and the
// exit status.
#pragma once

#include <cstddef>

#include "drive/drive.h"
#include "files/file_ops.h"
#include "records/record_set.h"

namespace mivlo {

class Console {
 public:
  virtual ~Console() = default;
  virtual void print(const char* text, std::size_t size) = 0;
};

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;

// Runs the program on an argument vector (argv[0] the program name) and gives the exit
// status. Prints the help text, the usage line or a failure's message on `console`.
int run(int argc, const char* const* argv, DiskServices& disk, const FileOps& ops, RecordSet& rs,
        Console& console);

}  // namespace mivlo
