// The system's files with failures where a test says, for the failure paths of the reader and
// the writer: a twin in front of the real object, passing every call through unless told to
// fail it.
#pragma once

#include "files/file_service.h"

namespace mivlo::test {

struct Injected {
  bool fail_open_old = false;
  bool fail_open_target = false;
  int write_calls = 0;
  int fail_write_at = -1;  // 0-based call number; -1: never
  bool fail_fsync = false;
  bool fail_close = false;
  bool fail_rename = false;
  bool halve = false;  // store half a request at a time, as a pipe or a signal might
  // Called before the sync when set: lets a test act while the temporary file exists.
  void (*on_fsync)() = nullptr;
};

// What FaultyFiles do; reset it before each case.
extern Injected g_inject;

class FaultyFiles final : public Files {
 public:
  explicit FaultyFiles(Files& real) : real_(real) {}
  OldFile* open_old(const char* path) override;
  Target* open_target(const char* path, const FileIdentity& source) override;

 private:
  class FaultyTarget final : public Target {
   public:
    Target* real = nullptr;
    std::ptrdiff_t write(const void* data, std::size_t size) override;
    bool is_temporary() const override { return real->is_temporary(); }
    bool needs_sync() override { return real->needs_sync(); }
    bool sync() override;
    bool close() override;
    bool finish_content() override { return real->finish_content(); }
    bool put_in_place() override;
    void discard() override { real->discard(); }
    void sync_directory() override { real->sync_directory(); }
    void release() override { real->release(); }
  };

  Files& real_;
  FaultyTarget target_;
};

}  // namespace mivlo::test
