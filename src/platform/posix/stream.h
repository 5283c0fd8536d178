// mivlo's console and mivlo-show's standard output and standard error on a POSIX system.
#pragma once

#include <cstddef>

#include "main/stream.h"

namespace mivlo {

// A descriptor, written until every byte is out or nobody is left to read it.
class PosixStream final : public Stream {
 public:
  constexpr explicit PosixStream(int fd) : fd_(fd) {}
  bool write(const char* text, std::size_t size) override;

 private:
  int fd_;
};

}  // namespace mivlo
