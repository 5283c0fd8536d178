// Code page 437, the character set of the résumé files, as UTF-8.
#pragma once

#include <cstdint>
#include <cstring>

#include "records/layouts.h"

namespace mivlo::show {

// How each byte of a text stands between double quotes: '"' and '\\' behind a backslash, a
// control byte (below 0x20, and 0x7F) as an escape and two hexadecimal digits, any other byte
// as its character: 0x20 to 0x7E are themselves, 0x80 to 0xFF the accented letters, symbols
// and box drawings of the code page, each a character of its own in UTF-8, so that a text can
// be turned back into its bytes. At most 6 bytes each.
struct QuotedChar {
  char chars[6];
  std::uint8_t size;
};
struct QuotedChars {
  QuotedChar of[256];
};
extern const QuotedChars kTextQuoted;  // the text view's: \xHH
extern const QuotedChars kJsonQuoted;  // JSON's: \u00hh

// Writes byte `b` of a quoted text at `at`, which has room for 6 bytes, and gives the end.
inline char* put_quoted_char(char* at, const QuotedChars& quoted, Byte b) {
  const QuotedChar& q = quoted.of[b];
  std::memcpy(at, q.chars, sizeof q.chars);
  return at + q.size;
}

}  // namespace mivlo::show
