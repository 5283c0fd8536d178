// This system's services, under the names the entry point and the tests use on every system.
#pragma once

#include "main/system.h"
#include "platform/windows/disk.h"
#include "platform/windows/old_file.h"
#include "platform/windows/target.h"

namespace mivlo {

// The target's paths make the object large: it belongs in static storage. The target takes the
// replace call to use, ReplaceFileW but in tests.
using WindowsFiles = OneOfEach<WindowsOldFile, WindowsTarget>;

// The standard output handle, written straight: no text-mode translation of the CR LF the
// texts carry.
class WindowsConsole final : public Console {
 public:
  void print(const char* text, std::size_t size) override;
};

// Installs the console handler that removes the temporary file when the user ends the program
// from its console (Ctrl+C, Ctrl+Break, closing the window).
void install_cleanup_handlers();

using SystemFiles = WindowsFiles;
// mivlo-show's: it reads old files only.
using SystemReadFiles = OldFilesOnly<WindowsOldFile>;
using SystemDisk = WindowsDisk;
using SystemConsole = WindowsConsole;

}  // namespace mivlo
