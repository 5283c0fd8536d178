/*
 * Writes a whole buffer to a descriptor, retrying after interrupted or partial writes; any other
 * failure returns false.
 */
#include "platform/posix/stream.h"

#include <errno.h>
#include <unistd.h>

namespace mivlo {

bool PosixStream::write(const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd_, text, size);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure, so that the loop cannot spin forever.
    if (n <= 0) return false;
    text += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace mivlo
