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

}  // namespace mivlo::show
