/*
 * Moves records in whole pieces. Sources hand out pointers into their own storage, and write_whole
 * loops until a record is fully stored.
 */
#include "files/record_io.h"

#include <cstring>

namespace mivlo {

bool RecordSource::read_record(Byte* dst, std::size_t size) {
  const Byte* record = next_bytes(size);
  if (record == nullptr) return false;
  std::memcpy(dst, record, size);
  return true;
}

const Byte* FileSource::next_bytes(std::size_t size) {
  if (size > capacity_) return nullptr;
  // With start 90 and end 100, the 10 unread bytes move to offset 0 before more is read.
  if (end_ - start_ < size) {
    // Keep the bytes read ahead and read behind them.
    std::memmove(buffer_, buffer_ + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
    while (end_ < size) {
      // With 10 bytes held and 30 wanted, the request is for exactly 20 without read-ahead, or the
      // whole free buffer with it.
      const std::size_t room = read_ahead_ ? capacity_ - end_ : size - end_;
      const std::ptrdiff_t n = file_.read(buffer_ + end_, room);
      // Data ending or an error before the piece is complete both give null.
      if (n <= 0) return nullptr;
      end_ += static_cast<std::size_t>(n);
    }
  }
  const Byte* record = buffer_ + start_;
  start_ += size;
  return record;
}

bool write_whole(Target& target, const Byte* src, std::size_t size) {
  for (std::size_t done = 0; done < size;) {
    const std::ptrdiff_t n = target.write(src + done, size - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

const Byte* MemorySource::next_bytes(std::size_t size) {
  // Compared against the bytes remaining, so pos_ + size cannot overflow.
  if (size > size_ - pos_) return nullptr;
  const Byte* record = data_ + pos_;
  pos_ += size;
  return record;
}

}  // namespace mivlo
