// What the portable code takes from the system's limits.
#pragma once

#include <cstddef>

namespace mivlo {

// What the version-1 reader holds at once: the largest section, 255 employer records of 592
// bytes, so that a section comes in one piece.
inline constexpr std::size_t kReadBufferSize = 255 * 592;

}  // namespace mivlo
