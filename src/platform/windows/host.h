// This system's services, under the names the entry point and the tests use on every system.
#pragma once

#include "main/system.h"
#include "platform/windows/disk.h"
#include "platform/windows/old_file.h"
#include "platform/windows/stream.h"
#include "platform/windows/target.h"

namespace mivlo {

// The target's paths make the object large: it belongs in static storage. The target takes the
// system calls that swap and rename (ReplaceFileW, SetFileInformationByHandle), which tests
// replace.
using WindowsFiles = OneOfEach<WindowsOldFile, WindowsTarget>;

// Installs the console handler that removes the temporary file when the user ends the program
// from its console (Ctrl+C, Ctrl+Break, closing the window).
void install_cleanup_handlers();

using SystemFiles = WindowsFiles;
// mivlo-show's: it reads old files only.
using SystemReadFiles = OldFilesOnly<WindowsOldFile>;
using SystemDisk = WindowsDisk;
// mivlo's console on the standard output handle, mivlo-show's streams on it and standard error.
using SystemStream = WindowsStream;

}  // namespace mivlo
