#include "platform/dos/dos.h"
#include "platform/dos/host.h"

namespace mivlo {

void DosConsole::print(const char* text, std::size_t size) {
  while (size > 0) {
    const std::ptrdiff_t n = dos::transfer(0x4000, 1, text, size);
    if (n <= 0) return;  // nowhere left to report to
    text += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace mivlo
