// The version-1 file on DOS: a handle read byte for byte (DOS never translates a handle's bytes).
#pragma once

#include <cstddef>

#include "files/file_service.h"

namespace mivlo {

class DosOldFile final : public OldFile {
 public:
  // Opens `path` for reading; false when DOS cannot open it (a directory among others).
  bool open(const char* path);

  std::ptrdiff_t read(void* data, std::size_t size) override;
  void close() override;
  bool read_ahead() const override { return read_ahead_; }
  // DOS numbers no files: the identity stays unknown.
  FileIdentity identity() const override { return {}; }
  int handle() const { return handle_; }

 private:
  int handle_ = -1;
  bool read_ahead_ = false;
};

}  // namespace mivlo
