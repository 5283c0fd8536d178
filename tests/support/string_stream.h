// A stream that keeps what is written to it, for tests that run either program in-process: the
// console of mivlo, the standard output and standard error of mivlo-show. It can be told to fail
// every write from the `fail_from`-th on (0: every write), as an output whose reader has gone.
#pragma once

#include <cstddef>
#include <string>

#include "main/stream.h"

namespace mivlo::test {

class StringStream final : public Stream {
 public:
  explicit StringStream(int fail_from = -1) : fail_from_(fail_from) {}
  bool write(const char* text, std::size_t size) override {
    if (fail_from_ >= 0 && writes_++ >= fail_from_) return false;
    out.append(text, size);
    return true;
  }

  std::string out;  // what was written

 private:
  int fail_from_;
  int writes_ = 0;
};

}  // namespace mivlo::test
