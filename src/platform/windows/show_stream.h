// mivlo-show's standard output and standard error on Windows: UTF-8 text, written as it is to a
// file or a pipe, and as UTF-16 to a console, which shows every character that way whatever its
// code page.
#pragma once

#include <windows.h>

#include <cstddef>

#include "show/output.h"

namespace mivlo {

class WindowsStream final : public show::Stream {
 public:
  // STD_OUTPUT_HANDLE or STD_ERROR_HANDLE.
  explicit WindowsStream(DWORD which);
  bool write(const char* text, std::size_t size) override;

 private:
  bool write_bytes(const char* bytes, std::size_t size);
  bool write_console(const char* text, std::size_t size);

  HANDLE handle_;
  bool console_;
  // The first bytes of a character whose last bytes the next write brings.
  char pending_[4] = {};
  std::size_t pending_size_ = 0;
};

using SystemStream = WindowsStream;

}  // namespace mivlo
