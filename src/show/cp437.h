// Code page 437, the character set of the résumé files, as UTF-8.
#pragma once

#include <cstdint>

#include "records/layouts.h"

namespace mivlo::show {

// The UTF-8 form of one byte of a text.
struct Utf8Char {
  std::uint8_t size;  // 1 to 3
  char bytes[3];
};

// Bytes 0x00 to 0x7F are themselves (a control byte stays a control byte: the caller decides
// how to show it); 0x80 to 0xFF are the accented letters, symbols and box drawings of the code
// page, each one character of its own, so that a text can be turned back into its bytes.
Utf8Char cp437_to_utf8(Byte b);

// Writes byte `b` of a quoted text at `at` and gives the end: '"' and '\\' behind a
// backslash, a control byte as `control` (such as "\\x" or "\\u00") and two digits of `hex`,
// any other byte as its character. At most 6 bytes.
char* put_quoted_char(char* at, Byte b, const char* control, const char* hex);

}  // namespace mivlo::show
