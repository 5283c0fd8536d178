// The names of the temporary files that a replacement makes in the target's directory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mivlo {

// The longest name a directory entry takes on the hosted systems, in bytes.
inline constexpr std::size_t kNameMax = 255;

// The number for the `attempt`-th name tried (from 0), spread from what the system offers as
// entropy (a random word, a clock, a process number), so that the tries of one run, and runs
// started together, rarely meet.
std::uint32_t temporary_number(std::uint32_t entropy, unsigned attempt);

// What one try to create a file under a name that no file holds yet came to.
enum class Made { made, exists, failed };

// How many names a replacement tries before it gives up.
inline constexpr unsigned kTemporaryAttempts = 16;

// Tries the numbers of `seed` in turn, `make(number)` creating a file exclusively under the
// name of each: the next is tried only while the name is taken; any other failure ends the
// tries. Whether a file was made.
template <typename Make>
bool make_under_free_name(std::uint32_t seed, Make make) {
  for (unsigned attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    switch (make(temporary_number(seed, attempt))) {
      case Made::made:
        return true;
      case Made::exists:
        break;
      case Made::failed:
        return false;
    }
  }
  return false;
}

// ".<name>.<8 hex digits>.tmp", NUL-terminated in `out`, at most kNameMax bytes: a long `name`
// is cut to fit, between UTF-8 characters, never inside one. False when `capacity` is too small.
bool temporary_name(const char* name, std::uint32_t number, char* out, std::size_t capacity);

// "MIVxxxxx.TMP", an 8.3 name for DOS: 13 bytes with the NUL.
inline constexpr std::size_t kDosTemporaryNameSize = 13;
void dos_temporary_name(std::uint32_t number, char* out);

}  // namespace mivlo
