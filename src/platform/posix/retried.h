// A read or a write that a signal broke off before it moved a byte is made again: the caller
// sees only what was moved, or a real error.
#pragma once

#include <errno.h>
#include <sys/types.h>

namespace mivlo {

template <class Transfer>
ssize_t retried(Transfer transfer) {
  ssize_t n;
  do {
    n = transfer();
  } while (n < 0 && errno == EINTR);
  return n;
}

}  // namespace mivlo
