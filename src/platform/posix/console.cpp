/*
 * Writes console text to descriptor 1 until all of it is out.
 */
#include <errno.h>
#include <unistd.h>

#include "host.h"

namespace mivlo {

void PosixConsole::print(const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, text, size);
    // A signal interrupted the write before any byte: retry it.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere left to report to
    text += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace mivlo
