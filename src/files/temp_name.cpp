/*
 * Builds the numbers and names of temporary files: temporary_number spreads an entropy word per
 * attempt, put_hex writes a number's low hex digits right to left, and the two name functions
 * place those digits in a long name or an 8.3 one.
 */
#include "files/temp_name.h"

#include <cstring>

namespace mivlo {

namespace {

void put_hex(std::uint32_t number, int digits, const char* alphabet, char* out) {
  for (int i = digits - 1; i >= 0; --i, number >>= 4) out[i] = alphabet[number & 0xF];
}

}  // namespace

std::uint32_t temporary_number(std::uint32_t entropy, unsigned attempt) {
  // Multiplying by the golden ratio's 32-bit fraction spreads neighbouring inputs apart.
  return (entropy + attempt * 0x9E3779B9u) * 2654435761u;
}

bool temporary_name(const char* name, std::uint32_t number, char* out, std::size_t capacity) {
  constexpr std::size_t kExtra = 1 + 1 + 8 + 4;  // ".", ".", 8 hex digits, ".tmp"
  std::size_t length = std::strlen(name);
  if (length + kExtra > kNameMax) {
    length = kNameMax - kExtra;
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
  }
  if (length + kExtra >= capacity) return false;
  out[0] = '.';
  std::memcpy(out + 1, name, length);
  out[1 + length] = '.';
  put_hex(number, 8, "0123456789abcdef", out + 2 + length);
  std::memcpy(out + 10 + length, ".tmp", 5);
  return true;
}

void dos_temporary_name(std::uint32_t number, char* out) {
  std::memcpy(out, "MIV00000.TMP", kDosTemporaryNameSize);
  // Only the low five hex digits fit after "MIV"; the number's higher bits are dropped.
  put_hex(number, 5, "0123456789ABCDEF", out + 3);
}

}  // namespace mivlo
