// This system's services, under the names the entry point uses on every system.
#pragma once

#include "main/system.h"
#include "platform/dos/cleanup.h"
#include "platform/dos/drives.h"
#include "platform/dos/old_file.h"
#include "platform/dos/target.h"

namespace mivlo {

using DosFiles = OneOfEach<DosOldFile, DosTarget>;

// Handle 1, standard output, written until every byte is out; what it refuses goes to handle 2,
// standard error, and is lost (write gives false) only when neither takes it.
class DosConsole final : public Stream {
 public:
  bool write(const char* text, std::size_t size) override;
};

using SystemFiles = DosFiles;
using SystemDisk = DosDrives;
using SystemStream = DosConsole;

}  // namespace mivlo
