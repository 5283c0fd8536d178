#include "show/names.h"

namespace mivlo::show {

namespace {

bool continues(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// How many bytes the valid UTF-8 character at `at` takes, 0 when there is none or it is a
// control character (a byte, or an escape of a terminal such as U+009B).
std::size_t printable_char(const unsigned char* at) {
  const unsigned char b = at[0];
  if (b >= 0x20 && b < 0x7F) return 1;
  if (b >= 0xC2 && b <= 0xDF && continues(at[1])) {
    return b == 0xC2 && at[1] < 0xA0 ? 0 : 2;  // U+0080 to U+009F are controls
  }
  if (b >= 0xE0 && b <= 0xEF && continues(at[1]) && continues(at[2])) {
    if (b == 0xE0 && at[1] < 0xA0) return 0;   // overlong
    if (b == 0xED && at[1] >= 0xA0) return 0;  // a surrogate
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4 && continues(at[1]) && continues(at[2]) && continues(at[3])) {
    if (b == 0xF0 && at[1] < 0x90) return 0;   // overlong
    if (b == 0xF4 && at[1] >= 0x90) return 0;  // beyond U+10FFFF
    return 4;
  }
  return 0;
}

}  // namespace

void put_name(Out& out, const char* name) {
  // A NUL ends the name before any continuation byte is looked at past it.
  const auto* at = reinterpret_cast<const unsigned char*>(name);
  while (*at != 0) {
    const std::size_t n = printable_char(at);
    if (n > 0) {
      out.put(reinterpret_cast<const char*>(at), n);
      at += n;
      continue;
    }
    out.put("\\x", 2);
    out.hex(*at++, true);
  }
}

}  // namespace mivlo::show
