// This system's services, under the names the entry point and the tests use on every system.
#pragma once

#include "main/system.h"
#include "platform/posix/disk.h"
#include "platform/posix/old_file.h"
#include "platform/posix/signals.h"
#include "platform/posix/stream.h"
#include "platform/posix/target.h"

namespace mivlo {

using PosixFiles = OneOfEach<PosixOldFile, PosixTarget>;

using SystemFiles = PosixFiles;
// mivlo-show's: it reads old files only.
using SystemReadFiles = OldFilesOnly<PosixOldFile>;
using SystemDisk = PosixDisk;
// mivlo's console on descriptor 1, mivlo-show's streams on 1 and 2.
using SystemStream = PosixStream;

}  // namespace mivlo
