/*
 * Fills, tests and copies fixed-width text fields, each n characters followed by a NUL at n, so
 * every field must hold at least n+1 bytes.
 */
#include "records/fields.h"

#include <cstring>

namespace mivlo {

void fill_field(Byte* field, std::size_t n, Byte ch) {
  std::memset(field, ch, n);
  field[n] = 0;
}

int is_nonblank(const Byte* field, std::size_t length) {
  if (length == 0) length = std::strlen(reinterpret_cast<const char*>(field));
  for (std::size_t i = 0; i < length; ++i) {
    if (field[i] != kBlank) return 1;
  }
  return 0;
}

void copy_text(Byte* dst, const Byte* src, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    dst[i] = src[i];
    // Returning here skips dst[n], since the NUL just copied already ends the text.
    if (src[i] == 0) return;
  }
  dst[n] = 0;
}

}  // namespace mivlo
