// The buffer that gathers mivlo-show's text into few large writes to its standard output or
// standard error (streams that take UTF-8 text), and the bytes its views read as they go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "files/file_service.h"
#include "main/stream.h"
#include "records/layouts.h"
#include "show/shown_file.h"

namespace mivlo::show {

class Out {
 public:
  explicit Out(Stream& stream) : stream_(stream) {}

  void put(char c) { *room(1) = c, ++used_; }
  void put(const char* text, std::size_t size) {
    if (size > sizeof buffer_ - used_) return put_long(text, size);
    std::memcpy(buffer_ + used_, text, size);
    used_ += size;
  }
  // A string literal, its size from the compiler: write_literal() into the buffer.
  template <std::size_t N>
  void put(const char (&text)[N]) {
    put(text, N - 1);
  }
  // Any other NUL-terminated string.
  void put_chars(const char* text) { put(text, std::strlen(text)); }
  void number(std::uint64_t n);
  // Right-aligned in `width` columns.
  void number(std::uint64_t n, int width);
  void hex(Byte b, bool upper);

  // Room for `size` bytes (at most kRoom) to be written directly, then committed by advance()
  // with the end of what was written.
  static constexpr std::size_t kRoom = 4096;
  char* room(std::size_t size) {
    if (size > sizeof buffer_ - used_) flush();
    return buffer_ + used_;
  }
  void advance(const char* end) { used_ = static_cast<std::size_t>(end - buffer_); }

  // Writes what is gathered; false once any write has failed.
  bool flush();
  // Forgets what is gathered and not yet written.
  void drop() { used_ = 0; }
  // Whether a write of the text has succeeded: what it wrote can no longer be taken back.
  bool began() const { return began_; }

 private:
  void put_long(const char* text, std::size_t size);

  Stream& stream_;
  bool ok_ = true;
  bool began_ = false;
  std::size_t used_ = 0;
  char buffer_[32768];
};

// The bytes after the last whole record: those held in memory, then what the file still has.
class Rest {
 public:
  // `more`: the file, open where the bytes held end, when it may go on beyond them.
  Rest(const ShownFile& file, OldFile* more) : file_(file), more_(more) {}

  // The next piece, null at the end or on a read error (then failed() is true).
  const Byte* next(std::size_t& size);
  bool failed() const { return failed_; }
  // The offset of the file's end, once next() has given null.
  std::uint64_t end() const { return file_.rest + taken_; }

 private:
  const ShownFile& file_;
  OldFile* more_;
  bool held_given_ = false;
  bool failed_ = false;
  std::uint64_t taken_ = 0;
  Byte block_[16384];
};

// The number an integer field's little-endian bytes make.
std::uint64_t little_endian(const Byte* bytes, std::size_t size);

// How many characters of a text field of `width` characters come before its first NUL.
std::size_t text_length(const Byte* field, std::size_t width);

}  // namespace mivlo::show
