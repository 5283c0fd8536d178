// mivlo's console and mivlo-show's standard output and standard error on Windows: a standard
// handle, written straight (no text-mode translation of the CR LF the texts carry) to a file or
// a pipe. A console is given mivlo's messages as their bytes, and mivlo-show's UTF-8 text as
// UTF-16, so that it shows every character whatever its code page.
#pragma once

#include <windows.h>

#include <cstddef>

#include "main/stream.h"

namespace mivlo {

class WindowsStream final : public Stream {
 public:
  // What a console is given: the bytes as they are, or UTF-8 text as UTF-16.
  enum class OnConsole { bytes, utf16 };

  // `which`: STD_OUTPUT_HANDLE or STD_ERROR_HANDLE.
  WindowsStream(DWORD which, OnConsole on_console);
  bool write(const char* text, std::size_t size) override;

 private:
  bool write_bytes(const char* bytes, std::size_t size);
  bool write_console(const char* text, std::size_t size);

  HANDLE handle_;
  bool utf16_;  // a console that takes UTF-16
  // The first bytes of a character whose last bytes the next write brings.
  char pending_[4] = {};
  std::size_t pending_size_ = 0;
};

}  // namespace mivlo
