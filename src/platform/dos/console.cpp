#include "platform/dos/dos.h"
#include "platform/dos/host.h"

namespace mivlo {

bool DosConsole::write(const char* text, std::size_t size) {
  // Standard output redirected to a disk that failed may take nothing more: what it does not
  // take goes to standard error, the console, so that the message is still seen.
  int handle = 1;
  while (size > 0) {
    const std::ptrdiff_t n = dos::transfer(0x4000, handle, text, size);
    if (n <= 0) {
      if (handle == 2) break;  // nowhere left to report to
      handle = 2;
      continue;
    }
    text += n;
    size -= static_cast<std::size_t>(n);
  }
  return size == 0;
}

}  // namespace mivlo
