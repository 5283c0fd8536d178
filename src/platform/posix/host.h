// This system's services, under the names the entry point and the tests use on every system.
#pragma once

#include "main/system.h"
#include "platform/posix/disk.h"
#include "platform/posix/old_file.h"
#include "platform/posix/signals.h"
#include "platform/posix/target.h"

namespace mivlo {

using PosixFiles = OneOfEach<PosixOldFile, PosixTarget>;

// Standard output, written until every byte is out or nobody is left to read it.
class PosixConsole final : public Console {
 public:
  void print(const char* text, std::size_t size) override;
};

using SystemFiles = PosixFiles;
// mivlo-show's: it reads old files only.
using SystemReadFiles = OldFilesOnly<PosixOldFile>;
using SystemDisk = PosixDisk;
using SystemConsole = PosixConsole;

}  // namespace mivlo
