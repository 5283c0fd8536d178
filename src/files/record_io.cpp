#include "files/record_io.h"

#include <errno.h>

#include <cstring>

namespace mivlo {

bool RecordSource::read_record(Byte* dst, std::size_t size) {
  const Byte* record = next_bytes(size);
  if (record == nullptr) return false;
  std::memcpy(dst, record, size);
  return true;
}

const Byte* FdSource::next_bytes(std::size_t size) {
  if (size > capacity_) return nullptr;
  if (end_ - start_ < size) {
    // Keep the bytes read ahead and read behind them.
    std::memmove(buffer_, buffer_ + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
    while (end_ < size) {
      const std::size_t room = read_ahead_ ? capacity_ - end_ : size - end_;
      const std::ptrdiff_t n = read_some(fd_, buffer_ + end_, room);
      if (n > 0) {
        end_ += static_cast<std::size_t>(n);
      } else if (n == 0 || errno != EINTR) {
        return nullptr;
      }
    }
  }
  const Byte* record = buffer_ + start_;
  start_ += size;
  return record;
}

bool write_whole(const FileOps& ops, int fd, const Byte* src, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const std::ptrdiff_t n = ops.write(fd, src + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      return false;
    }
  }
  return true;
}

const Byte* MemorySource::next_bytes(std::size_t size) {
  if (size > size_ - pos_) return nullptr;
  const Byte* record = data_ + pos_;
  pos_ += size;
  return record;
}

bool MemorySink::write_record(const Byte* src, std::size_t size) {
  if (size > capacity_ - size_) return false;
  std::memcpy(buffer_ + size_, src, size);
  size_ += size;
  return true;
}

}  // namespace mivlo
