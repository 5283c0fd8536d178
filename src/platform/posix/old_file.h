// The version-1 file on a POSIX system: a descriptor read byte for byte.
#pragma once

#include <cstddef>

#include "files/file_service.h"

namespace mivlo {

class PosixOldFile final : public OldFile {
 public:
  // Opens `path` for reading; false when it cannot be opened or names a directory.
  bool open(const char* path);
  // Takes over a descriptor that is open for reading, as open() would have left it.
  bool adopt(int fd);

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
