// This system's services, under the names the entry point and the tests use on every system.
#pragma once

#include "main/system.h"
#include "platform/windows/disk.h"
#include "platform/windows/old_file.h"
#include "platform/windows/target.h"

namespace mivlo {

// The program opens one old file and one target at a time: both are kept here. The target's
// paths make the object large: it belongs in static storage.
class WindowsFiles final : public Files {
 public:
  explicit WindowsFiles(ReplaceCall replace = ::ReplaceFileW) : target_(replace) {}

  OldFile* open_old(const char* path) override { return old_.open(path) ? &old_ : nullptr; }
  Target* open_target(const char* path, const FileIdentity& source) override {
    return target_.open(path, source) ? &target_ : nullptr;
  }

 private:
  WindowsOldFile old_;
  WindowsTarget target_;
};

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
using SystemDisk = WindowsDisk;
using SystemConsole = WindowsConsole;

}  // namespace mivlo
