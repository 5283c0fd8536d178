// A version-1 file in memory handed out at most `cap` bytes at a time, as a small buffer would.
#pragma once

#include <cstddef>

#include "files/record_io.h"
#include "support/v1_fixture.h"

namespace mivlo::test {

class SmallBufferSource final : public RecordSource {
 public:
  SmallBufferSource(const Bytes& file, std::size_t cap)
      : memory_(file.data(), file.size()), cap_(cap) {}
  const Byte* next_bytes(std::size_t size) override {
    return size > cap_ ? nullptr : memory_.next_bytes(size);
  }
  std::size_t capacity() const override { return cap_; }

 private:
  MemorySource memory_;
  std::size_t cap_;
};

}  // namespace mivlo::test
