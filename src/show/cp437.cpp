#include "show/cp437.h"

#include <cstring>

namespace mivlo::show {

namespace {

// Bytes 0x80 to 0xFF. The C library offers no such table that the program can count on: glibc
// converts with modules it loads at run time, which a statically linked program finds only
// where the same glibc is installed, and the Windows runtime has no converter at all.
constexpr char32_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// The UTF-8 form of one byte of a text.
struct Utf8Char {
  std::uint8_t size;  // 1 to 3
  char bytes[3];
};

constexpr Utf8Char encode(char32_t c) {
  if (c < 0x80) return {1, {static_cast<char>(c), 0, 0}};
  if (c < 0x800) {
    return {2, {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F)), 0}};
  }
  return {3,
          {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
           static_cast<char>(0x80 | (c & 0x3F))}};
}

struct Table {
  Utf8Char of[256];
};

constexpr Table make_table() {
  Table t{};
  for (int b = 0; b < 256; ++b) {
    t.of[b] = encode(b < 0x80 ? static_cast<char32_t>(b) : kHigh[b - 0x80]);
  }
  return t;
}

constexpr Table kTable = make_table();

constexpr QuotedChars make_quoted(const char* control, const char* hex) {
  QuotedChars t{};
  for (int b = 0; b < 256; ++b) {
    QuotedChar& q = t.of[b];
    if (b == '"' || b == '\\') {
      q.chars[q.size++] = '\\';
      q.chars[q.size++] = static_cast<char>(b);
    } else if (b < 0x20 || b == 0x7F) {
      for (const char* c = control; *c != '\0'; ++c) q.chars[q.size++] = *c;
      q.chars[q.size++] = hex[b >> 4];
      q.chars[q.size++] = hex[b & 0xF];
    } else {
      const Utf8Char c = kTable.of[b];
      for (int i = 0; i < c.size; ++i) q.chars[q.size++] = c.bytes[i];
    }
  }
  return t;
}

}  // namespace

constexpr QuotedChars kTextQuoted = make_quoted("\\x", "0123456789ABCDEF");
constexpr QuotedChars kJsonQuoted = make_quoted("\\u00", "0123456789abcdef");

}  // namespace mivlo::show
