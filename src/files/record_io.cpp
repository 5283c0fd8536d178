#include "files/record_io.h"

#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace mivlo {

const FileOps kSystemFileOps = {::write, ::fsync, ::close, ::rename};

bool read_whole(int fd, Byte* dst, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, dst + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      return false;
    }
  }
  return true;
}

bool write_whole(const FileOps& ops, int fd, const Byte* src, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ops.write(fd, src + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      return false;
    }
  }
  return true;
}

bool MemorySource::read_record(Byte* dst, std::size_t size) {
  if (size > size_ - pos_) return false;
  std::memcpy(dst, data_ + pos_, size);
  pos_ += size;
  return true;
}

bool MemorySink::write_record(const Byte* src, std::size_t size) {
  if (size > capacity_ - size_) return false;
  std::memcpy(buffer_ + size_, src, size);
  size_ += size;
  return true;
}

}  // namespace mivlo
