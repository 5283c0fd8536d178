// The version-1 file on Windows: a runtime descriptor in binary mode, opened by its wide name.
#pragma once

#include <cstddef>

#include "files/file_service.h"

namespace mivlo {

class WindowsOldFile final : public OldFile {
 public:
  // Opens `path` (UTF-8) for reading; false when it cannot be opened, is no text, or names a
  // directory.
  bool open(const char* path);

  // Windows breaks off no read to deliver a signal: nothing is retried.
  std::ptrdiff_t read(void* data, std::size_t size) override;
  void close() override;
  bool read_ahead() const override { return read_ahead_; }
  FileIdentity identity() const override { return identity_; }

 private:
  int fd_ = -1;
  bool read_ahead_ = false;
  FileIdentity identity_;
};

}  // namespace mivlo
