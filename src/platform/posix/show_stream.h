// mivlo-show's standard output and standard error on a POSIX system.
#pragma once

#include <cstddef>

#include "show/output.h"

namespace mivlo {

// A descriptor, written until every byte is out.
class PosixStream final : public show::Stream {
 public:
  explicit PosixStream(int fd) : fd_(fd) {}
  bool write(const char* text, std::size_t size) override;

 private:
  int fd_;
};

using SystemStream = PosixStream;

}  // namespace mivlo
