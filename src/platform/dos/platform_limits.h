// What the portable code takes from the system's limits.
#pragma once

#include <cstddef>

namespace mivlo {

// What the version-1 reader holds at once: eight records of the largest kind. The whole
// program, its records and its stack share one 64 KB segment.
inline constexpr std::size_t kReadBufferSize = 8 * 592;

}  // namespace mivlo
