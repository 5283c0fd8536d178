/*
 * Out gathers text in a 32768-byte buffer and hands it to its stream in large writes; after the
 * first failed write it writes nothing more. Rest hands out first the bytes already held past the
 * last record, then the file's remainder block by block. It counts them so that end() gives the
 * file's end offset.
 */
#include "show/output.h"

namespace mivlo::show {

void Out::put_long(const char* text, std::size_t size) {
  while (size > 0) {
    if (used_ == sizeof buffer_) flush();
    const std::size_t room = sizeof buffer_ - used_;
    const std::size_t n = size < room ? size : room;
    std::memcpy(buffer_ + used_, text, n);
    used_ += n;
    text += n;
    size -= n;
  }
}

void Out::number(std::uint64_t n) {
  char digits[20];
  int i = 20;
  do {
    // Digits are filled from the right; 20 places hold 18446744073709551615, and the do-while
    // prints 0 as "0".
    digits[--i] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  put(digits + i, static_cast<std::size_t>(20 - i));
}

void Out::number(std::uint64_t n, int width) {
  int digits = 1;
  for (std::uint64_t m = n; m >= 10; m /= 10) ++digits;
  // For n = 42 and width 5, three spaces come first.
  for (; digits < width; ++digits) put(' ');
  number(n);
}

void Out::hex(Byte b, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char* at = room(2);
  at[0] = digits[b >> 4];
  at[1] = digits[b & 0xF];
  advance(at + 2);
}

bool Out::flush() {
  // After a failed write nothing more is tried: the reader has gone.
  if (ok_ && used_ > 0) {
    ok_ = stream_.write(buffer_, used_);
    began_ = began_ || ok_;
  }
  used_ = 0;
  return ok_;
}

const Byte* Rest::next(std::size_t& size) {
  if (!held_given_) {
    held_given_ = true;
    size = file_.held - file_.rest;
    if (size > 0) {
      taken_ += size;
      return file_.bytes + file_.rest;
    }
  }
  size = 0;
  if (more_ == nullptr || failed_) return nullptr;
  const std::ptrdiff_t n = more_->read(block_, sizeof block_);
  if (n <= 0) {
    // A zero read is the file's normal end; only a negative one marks failure.
    failed_ = n < 0;
    more_ = nullptr;
    return nullptr;
  }
  size = static_cast<std::size_t>(n);
  taken_ += size;
  return block_;
}

std::uint64_t little_endian(const Byte* bytes, std::size_t size) {
  std::uint64_t n = 0;
  for (std::size_t i = size; i > 0; --i) n = n << 8 | bytes[i - 1];
  return n;
}

std::size_t text_length(const Byte* field, std::size_t width) {
  std::size_t n = 0;
  while (n < width && field[n] != 0) ++n;
  return n;
}

}  // namespace mivlo::show
