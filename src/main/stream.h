// Where a program's text goes: mivlo's console, mivlo-show's standard output and standard error.
// In src/main because mivlo-show is built on mivlo's core, and mivlo on nothing of src/show.
#pragma once

#include <cstddef>

namespace mivlo {

class Stream {
 public:
  // Writes the bytes as they are, with no translation of line ends; false when they could not
  // all be written.
  virtual bool write(const char* text, std::size_t size) = 0;

 protected:
  ~Stream() = default;
};

// A string literal, its size from the compiler.
template <std::size_t N>
bool write_literal(Stream& stream, const char (&text)[N]) {
  return stream.write(text, N - 1);
}

}  // namespace mivlo
