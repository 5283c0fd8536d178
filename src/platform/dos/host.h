// This system's services, under the names the entry point uses on every system.
#pragma once

#include "main/system.h"
#include "platform/dos/cleanup.h"
#include "platform/dos/disk.h"
#include "platform/dos/old_file.h"
#include "platform/dos/target.h"

namespace mivlo {

// The program opens one old file and one target at a time: both are kept here.
class DosFiles final : public Files {
 public:
  OldFile* open_old(const char* path) override { return old_.open(path) ? &old_ : nullptr; }
  Target* open_target(const char* path, const FileIdentity&) override {
    return target_.open(path) ? &target_ : nullptr;
  }

 private:
  DosOldFile old_;
  DosTarget target_;
};

// Handle 1, standard output, written until every byte is out or nobody is left to read it.
class DosConsole final : public Console {
 public:
  void print(const char* text, std::size_t size) override;
};

using SystemFiles = DosFiles;
using SystemDisk = DosDisk;
using SystemConsole = DosConsole;

}  // namespace mivlo
