// Helpers for fixed-width text fields: N characters followed by a NUL.
#pragma once

#include <cstddef>

#include "records/layouts.h"

namespace mivlo {

// Writes `ch` at positions 0 to n-1 and a NUL at position n: n+1 bytes in all.
void fill_field(Byte* field, std::size_t n, Byte ch);

// Copies `text` and its NUL into a field, as a fixed one-character flag value is given.
template <std::size_t M>
void set_text(Byte (&field)[M], const char (&text)[M]) {
  for (std::size_t i = 0; i < M; ++i) field[i] = static_cast<Byte>(text[i]);
}

// Fills a whole field with blanks and its NUL: the empty state of a text.
template <std::size_t M>
void blank_field(Byte (&field)[M]) {
  fill_field(field, M - 1, kBlank);
}

// 1 when one of the first `length` bytes is not a blank (0x20), else 0; a NUL counts as not
// blank. A length of 0 means the length of the NUL-terminated text at `field`.
int is_nonblank(const Byte* field, std::size_t length);

// Copies a field of n characters from `src` to `dst` up to and including its first NUL; the
// bytes of `dst` after that NUL are left as they are. A source without a NUL among its first
// n characters gives those n characters and a NUL at dst[n]. Reads and writes n+1 bytes at most.
void copy_text(Byte* dst, const Byte* src, std::size_t n);

template <std::size_t M>
void copy_text(Byte (&dst)[M], const Byte (&src)[M]) {
  copy_text(dst, src, M - 1);
}

}  // namespace mivlo
