// File operations that fail where a test says, for the writer's failure paths.
#pragma once

#include "files/file_ops.h"

namespace mivlo::test {

struct Injected {
  int write_calls = 0;
  int fail_write_at = -1;  // 0-based call number; -1: never
  bool fail_fsync = false;
  bool fail_close = false;
  bool fail_rename = false;
  bool halve = false;  // store half a request at a time, as a pipe or a signal might
  // Called in place of fsync when set: lets a test act while the temporary file exists.
  void (*on_fsync)() = nullptr;
};

// What kFaultyOps do; reset it before each case.
extern Injected g_inject;
extern const FileOps kFaultyOps;

}  // namespace mivlo::test
