// This system's services, under the names the entry point and the tests use on every system.
#pragma once

#include "main/system.h"
#include "platform/posix/disk.h"
#include "platform/posix/old_file.h"
#include "platform/posix/signals.h"
#include "platform/posix/target.h"

namespace mivlo {

// The program opens one old file and one target at a time: both are kept here.
class PosixFiles final : public Files {
 public:
  OldFile* open_old(const char* path) override { return old_.open(path) ? &old_ : nullptr; }
  Target* open_target(const char* path, const FileIdentity& source) override {
    return target_.open(path, source) ? &target_ : nullptr;
  }

 private:
  PosixOldFile old_;
  PosixTarget target_;
};

// Standard output, written until every byte is out or nobody is left to read it.
class PosixConsole final : public Console {
 public:
  void print(const char* text, std::size_t size) override;
};

using SystemFiles = PosixFiles;
using SystemDisk = PosixDisk;
using SystemConsole = PosixConsole;

}  // namespace mivlo
