// What the portable code takes from the system's limits.
#pragma once

#include <limits.h>

#include <cstddef>

namespace mivlo {

// Room for a target's path, NUL included.
inline constexpr std::size_t kTargetPathCapacity = PATH_MAX;

}  // namespace mivlo
