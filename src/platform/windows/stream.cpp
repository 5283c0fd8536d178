#include "platform/windows/stream.h"

#include <cstring>

namespace mivlo {

namespace {

// How many of the last bytes of `text` begin a UTF-8 character that does not end there.
std::size_t unfinished_tail(const char* text, std::size_t size) {
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    const unsigned char b = static_cast<unsigned char>(text[size - back]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

}  // namespace

WindowsStream::WindowsStream(DWORD which, OnConsole on_console) : handle_(::GetStdHandle(which)) {
  DWORD mode = 0;
  utf16_ = on_console == OnConsole::utf16 && ::GetConsoleMode(handle_, &mode) != 0;
}

bool WindowsStream::write(const char* text, std::size_t size) {
  return utf16_ ? write_console(text, size) : write_bytes(text, size);
}

bool WindowsStream::write_bytes(const char* bytes, std::size_t size) {
  while (size > 0) {
    const DWORD chunk = size > 1u << 30 ? 1u << 30 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!::WriteFile(handle_, bytes, chunk, &written, nullptr) || written == 0) return false;
    bytes += written;
    size -= written;
  }
  return true;
}

bool WindowsStream::write_console(const char* text, std::size_t size) {
  // Whole characters only: a character cut between two writes waits for its last bytes.
  char joined[4096 + sizeof pending_];
  wchar_t wide[sizeof joined];
  while (size > 0 || pending_size_ > 0) {
    std::size_t n = pending_size_;
    std::memcpy(joined, pending_, n);
    const std::size_t take = size < 4096 ? size : 4096;
    std::memcpy(joined + n, text, take);
    n += take;
    text += take;
    size -= take;
    pending_size_ = unfinished_tail(joined, n);
    n -= pending_size_;
    std::memcpy(pending_, joined + n, pending_size_);
    const int units = n == 0 ? 0
                             : ::MultiByteToWideChar(CP_UTF8, 0, joined, static_cast<int>(n), wide,
                                                     static_cast<int>(sizeof joined));
    for (int done = 0; done < units;) {
      DWORD written = 0;
      if (!::WriteConsoleW(handle_, wide + done, static_cast<DWORD>(units - done), &written,
                           nullptr) ||
          written == 0) {
        return false;
      }
      done += static_cast<int>(written);
    }
    if (size == 0) break;  // what is pending waits for the next write
  }
  return true;
}

}  // namespace mivlo
