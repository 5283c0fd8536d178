/*
 * Writes console text to the standard output handle, looping over partial writes.
 */
#include <windows.h>

#include "host.h"

namespace mivlo {

void WindowsConsole::print(const char* text, std::size_t size) {
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  while (size > 0) {
    DWORD written = 0;
    // A write that takes no bytes ends the loop, which would otherwise never finish.
    if (!::WriteFile(out, text, static_cast<DWORD>(size), &written, nullptr) || written == 0) {
      return;  // nowhere left to report to
    }
    text += written;
    size -= written;
  }
}

}  // namespace mivlo
