// What both of mivlo-show's fuzz targets need: a check that stops the run where it fails, and
// the file shown both ways into nothing, each view accounting for every byte it was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "show/layout.h"
#include "show/shown_file.h"
#include "show/views.h"

namespace mivlo::show {

inline void require(bool condition) {
  if (!condition) __builtin_trap();
}

class NullStream final : public Stream {
 public:
  bool write(const char*, std::size_t) override { return true; }
};

// The fuzz input behind a signature, in `bytes` of `capacity` bytes, cut to fit: the bytes held.
template <std::size_t N>
std::size_t behind_signature(const Byte (&signature)[N], const std::uint8_t* data, std::size_t size,
                             Byte* bytes, std::size_t capacity) {
  std::memcpy(bytes, signature, N);
  const std::size_t n = size < capacity - N ? size : capacity - N;
  if (n > 0) std::memcpy(bytes + N, data, n);  // data may be null when n is 0
  return N + n;
}

// The stop line, the text view and the JSON view of `file`, whose bytes were `held` long.
inline void show_both_ways(const ShownFile& file, std::size_t held) {
  static NullStream null;
  char line[256];
  require((describe_stop(file, held, line, sizeof line) > 0) == (file.stop != Stop::none));
  Out out(null);
  Rest text_rest(file, nullptr);
  require(write_text(out, file, "fuzz.res", text_rest));
  Rest json_rest(file, nullptr);
  require(write_json(out, file, json_rest));
  require(json_rest.end() == held);
}

}  // namespace mivlo::show
