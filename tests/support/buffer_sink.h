// The writer's records taken into memory, with a bound: a record that does not fit is refused
// whole, so a test can fail any record and see the bytes written before it.
#pragma once

#include <cstddef>

#include "files/record_io.h"
#include "support/v1_fixture.h"

namespace mivlo::test {

class BufferSink final : public RecordSink {
 public:
  explicit BufferSink(std::size_t capacity) : capacity_(capacity) {}
  bool write_record(const Byte* src, std::size_t size) override {
    if (size > capacity_ - bytes.size()) return false;
    bytes.insert(bytes.end(), src, src + size);
    return true;
  }

  Bytes bytes;  // what was taken

 private:
  std::size_t capacity_;
};

}  // namespace mivlo::test
